#!/bin/sh
# Runs the scale benchmark of one width under Xvfb, on a Wine desktop of its
# own as the explorer tests run (the explorer needs a display).
# Usage: run-scale-bench.sh <wine loader> <tqc_scale_bench.exe> [arguments...]
set -u
wine=$1 program=$2
shift 2
xvfb-run -a -s '-screen 0 1280x800x24' sh -c '
    "$1" explorer /desktop=TQScaleBench,1100x700 "$2" "$@"
' sh "$wine" "$program" "$@"
