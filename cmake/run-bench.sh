#!/bin/sh
# Runs the benchmarks of both widths: one line per figure, ratios measured
# side by side; the 64-bit figures carry the suffix -x64.
cd "$TQ_ROOT/build" && wine bin/tqc_bench.exe && "$TQ_WINE64" bin64/tqc_bench.exe || exit 1
# The stand-ins and the explorer at real project sizes (bench/scale), under Xvfb.
sh "$TQ_ROOT/bench/scale/run-scale-bench.sh" wine bin/tqc_scale_bench.exe &&
    sh "$TQ_ROOT/bench/scale/run-scale-bench.sh" "$TQ_WINE64" bin64/tqc_scale_bench.exe
