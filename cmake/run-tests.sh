#!/bin/sh
# Runs every test under Wine through CTest, across the machine's cores (the
# cores this process may use: `taskset -c 0,1 make test` runs on two).
# Each test declares what it needs of the shared private prefix
# (tests/CMakeLists.txt): the tests that rewrite the registration run
# alone, the others side by side. CTEST_PARALLEL_LEVEL chooses another number
# of tests at once (1: one at a time).
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 1)}
cd "$TQ_ROOT/build" && ctest --output-on-failure --timeout 300 -j "$jobs"
