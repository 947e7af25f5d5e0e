#!/bin/sh
# Runs the benchmarks of both widths: one line per figure, ratios measured
# side by side; the 64-bit figures carry the suffix -x64.
cd "$TQ_ROOT/build" && wine bin/tqc_bench.exe && "$TQ_WINE64" bin64/tqc_bench.exe
