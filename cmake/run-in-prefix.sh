#!/bin/sh
# Runs a command with the private Wine prefix: starts wineserver and Wine's
# services detached from our output first (so CTest does not wait on their
# pipes), registers the built DLLs of both widths, each with the regsvr32 of
# its own width (for the demo and the benchmarks; each test declares the
# registration it needs as a CTest fixture, tests/CMakeLists.txt), and stops
# that wineserver afterwards.
root_dir=$(cd "$(dirname "$0")/.." && pwd)
export WINEARCH=win64 WINEPREFIX="$root_dir/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export TQ_ROOT="$root_dir"
(wineserver -p; wine cmd /c exit) </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1' EXIT INT TERM
# Wine's 32-bit loader sees system32 through the WoW64 redirection, so
# 64-bit programs start with the 64-bit loader.
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
export TQ_WINE64="$wine64"
sh "$root_dir/cmake/register-dlls.sh" wine 'C:\windows\syswow64\regsvr32.exe' "$root_dir"/build/bin/*.dll || exit 1
sh "$root_dir/cmake/register-dlls.sh" "$wine64" 'C:\windows\system32\regsvr32.exe' "$root_dir"/build/bin64/*.dll || exit 1
"$@"
