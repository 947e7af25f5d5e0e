#!/bin/sh
# The main job: an explorer client session through Wine's script host
# against the stand-in workspace. cscript exits 0 when a script dies of an
# error, so the session's end marker decides as well as its exit code.
cd "$TQ_ROOT/demo" || exit 1
# The session answers every dialog from a plan; no dialog may wait for a
# person, whatever display there is.
export TQSTANDINS_NO_WINDOWS=1
output=$(wine cscript //nologo explorer-session.vbs)
rc=$?
printf '%s\n' "$output" | tr -d '\r' | grep -v '^SESSION END$'
if [ $rc -ne 0 ]; then exit $rc; fi
if ! printf '%s\n' "$output" | tr -d '\r' | grep -qx 'SESSION END'; then
    echo "SESSION did not finish (a script error ended it)"
    exit 1
fi
