#!/bin/sh
# Runs a command with the private Wine prefix: starts wineserver and Wine's
# services detached from our output first (so CTest does not wait on their
# pipes), registers the built DLLs, and stops that wineserver afterwards.
root_dir=$(cd "$(dirname "$0")/.." && pwd)
export WINEARCH=win32 WINEPREFIX="$root_dir/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export TQ_ROOT="$root_dir"
(wineserver -p; wine cmd /c exit) </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1' EXIT INT TERM
for dll in "$root_dir"/build/bin/*.dll; do
    [ -f "$dll" ] || continue
    if ! wine regsvr32 /s "$dll" </dev/null >/dev/null 2>&1; then
        echo "registration of $(basename "$dll") failed" >&2
        exit 1
    fi
done
"$@"
