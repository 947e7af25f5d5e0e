#!/bin/sh
# Runs the benchmarks: one line per figure, ratios measured side by side.
cd "$TQ_ROOT/build" && wine bin/tqc_bench.exe
