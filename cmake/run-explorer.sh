#!/bin/sh
# Starts TQExplorer, the kit's reference explorer, on the user's display
# with the stand-ins registered in the private prefix.
# Usage: run-explorer.sh [x86|x64] [explorer arguments...]
case "${1:-x86}" in
    x86) loader=wine program="$TQ_ROOT/build/bin/TQExplorer.exe" ;;
    x64) loader=$TQ_WINE64 program="$TQ_ROOT/build/bin64/TQExplorer.exe" ;;
    *) echo "ARCH must be x86 or x64, not $1" >&2; exit 2 ;;
esac
[ $# -gt 0 ] && shift
if [ -z "${DISPLAY:-}" ]; then
    echo "explorer: no display (DISPLAY is not set); the explorer needs one" >&2
    exit 1
fi
echo "explorer: starting $program"
"$loader" "$program" "$@"
