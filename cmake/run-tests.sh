#!/bin/sh
# Runs every test under Wine through CTest.
cd "$TQ_ROOT/build" && ctest --output-on-failure --timeout 300 -j "$(nproc)"
