#!/bin/sh
# The main job: an explorer client session through Wine's script host
# against the stand-in workspace. cscript exits 0 when a script dies of an
# error, so the session's end marker decides as well as its exit code.
# Usage: run-demo.sh [x86|x64]; x86 runs the 32-bit script host (syswow64)
# on the 32-bit registration, x64 the 64-bit one (system32) on the 64-bit.
cd "$TQ_ROOT/demo" || exit 1
case "${1:-x86}" in
    x86) loader=wine host='C:\windows\syswow64\cscript.exe' ;;
    x64) loader=$TQ_WINE64 host='C:\windows\system32\cscript.exe' ;;
    *) echo "ARCH must be x86 or x64, not $1" >&2; exit 2 ;;
esac
# The session answers every dialog from a plan; no dialog may wait for a
# person, whatever display there is.
export TQSTANDINS_NO_WINDOWS=1
output=$("$loader" "$host" //nologo explorer-session.vbs)
rc=$?
printf '%s\n' "$output" | tr -d '\r' | grep -v '^SESSION END$'
if [ $rc -ne 0 ]; then exit $rc; fi
if ! printf '%s\n' "$output" | tr -d '\r' | grep -qx 'SESSION END'; then
    echo "SESSION did not finish (a script error ended it)"
    exit 1
fi
