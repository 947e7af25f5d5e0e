#!/bin/sh
# Runs a command with the private Wine prefix: starts wineserver and Wine's
# services detached from our output first (so CTest does not wait on their
# pipes), registers the built DLLs of both widths, each with the regsvr32 of
# its own width (the 32-bit one in syswow64 writes the 32-bit registry view,
# the one in system32 the 64-bit view), and stops that wineserver afterwards.
root_dir=$(cd "$(dirname "$0")/.." && pwd)
export WINEARCH=win64 WINEPREFIX="$root_dir/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export TQ_ROOT="$root_dir"
(wineserver -p; wine cmd /c exit) </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1' EXIT INT TERM
# Wine's 32-bit loader sees system32 through the WoW64 redirection, so
# 64-bit programs start with the 64-bit loader.
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
export TQ_WINE64="$wine64"
register() { # <folder> <loader> <regsvr32>
    for dll in "$1"/*.dll; do
        [ -f "$dll" ] || continue
        if ! "$2" "$3" /s "$dll" </dev/null >/dev/null 2>&1; then
            echo "registration of $dll failed" >&2
            exit 1
        fi
    done
}
register "$root_dir/build/bin" wine 'C:\windows\syswow64\regsvr32.exe'
register "$root_dir/build/bin64" "$wine64" 'C:\windows\system32\regsvr32.exe'
"$@"
