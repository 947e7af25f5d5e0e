#!/bin/sh
# Runs every test under Wine through CTest, one at a time. Each test declares
# what it needs of the shared private prefix (tests/CMakeLists.txt), so
# `ctest -j` is safe as well.
cd "$TQ_ROOT/build" && ctest --output-on-failure --timeout 300
