#!/bin/sh
# Runs one program of the build under Wine in the private prefix as a build
# step: wine-build-step.sh <wine loader> <program> <arguments...>.
# Wine's first process starts wineserver and Wine's services, which outlive
# it and keep whatever output they inherited open; a build tool reading the
# step's output through a pipe (ninja) would then wait for them. So no Wine
# process gets this script's input or output: they write to a scratch file,
# shown once the program has ended. The first run in a new prefix creates it.
# When no wineserver runs in the prefix, the step starts its own, which ends
# as soon as its last process has (-p0), and waits for it: a test run, the
# demo or the explorer started next starts a server of its own, detached and
# with its display. A server already running (such a session) is used and
# left alone.
root_dir=$(cd "$(dirname "$0")/.." && pwd)
in_prefix() { sh "$root_dir/cmake/wine-env.sh" "$@" </dev/null; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
in_prefix sh -c 'mkdir -p "$WINEPREFIX"'
own_server=false
if in_prefix wineserver -p0 >/dev/null 2>&1; then
    own_server=true
fi
in_prefix "$@" >"$log" 2>&1
rc=$?
tr -d '\r' <"$log"
if [ $rc -ne 0 ]; then
    echo "wine-build-step: $* ended with $rc" >&2
fi
if $own_server; then
    timeout 60 sh "$root_dir/cmake/wine-env.sh" wineserver -w </dev/null >/dev/null 2>&1
fi
exit $rc
