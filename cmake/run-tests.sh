#!/bin/sh
# Runs every test under Wine through CTest, one at a time: several of them
# rewrite or read the registration in the shared private prefix.
cd "$TQ_ROOT/build" && ctest --output-on-failure --timeout 300
