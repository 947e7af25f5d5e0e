#!/bin/sh
# Runs one program of the build under Wine in the private prefix as a build
# step: wine-build-step.sh <wine loader> <program> <arguments...>.
# Wine's first process starts wineserver and Wine's services, which outlive
# it and keep whatever output they inherited open; a build tool reading the
# step's output through a pipe (ninja) would then wait for them. So no Wine
# process gets this script's input or output: they write to a scratch file,
# shown once the program has ended. The first run in a new prefix creates it.
root_dir=$(cd "$(dirname "$0")/.." && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
sh "$root_dir/cmake/wine-env.sh" "$@" </dev/null >"$log" 2>&1
rc=$?
tr -d '\r' <"$log"
if [ $rc -ne 0 ]; then
    echo "wine-build-step: $* ended with $rc" >&2
fi
exit $rc
