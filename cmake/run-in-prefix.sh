#!/bin/sh
# Runs a command with the private Wine prefix: starts wineserver and Wine's
# services detached from our output first (so CTest does not wait on their
# pipes), registers the built DLLs of both widths, each with the regsvr32 of
# its own width (for the demo and the benchmarks; each test declares the
# registration it needs as a CTest fixture, tests/CMakeLists.txt), stopping
# with a message that names the DLL and the exit code when one fails, and
# stops that wineserver afterwards.
root_dir=$(cd "$(dirname "$0")/.." && pwd)
export WINEARCH=win64 WINEPREFIX="$root_dir/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export TQ_ROOT="$root_dir"
(wineserver -p; wine cmd /c exit) </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1' EXIT INT TERM
# Wine's 32-bit loader sees system32 through the WoW64 redirection, so
# 64-bit programs start with the 64-bit loader.
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
export TQ_WINE64="$wine64"
# register <width> <loader> <regsvr32> <dll>...: each DLL registered, or a
# message naming the DLL, the regsvr32 and its exit code (a crash ends it
# with the exception's code), and the run stopped before anything else.
register() {
    width=$1 loader=$2 regsvr32=$3
    shift 3
    for dll in "$@"; do
        [ -f "$dll" ] || continue
        output=$("$loader" "$regsvr32" /s "$dll" </dev/null 2>&1)
        rc=$?
        [ $rc = 0 ] && continue
        printf '%s\n' "REGISTRATION FAILED: the $width regsvr32 ($regsvr32) exited with code $rc for $dll;" \
            "  no test ran (in build/, ctest -R register_in_prefix repeats the step)" >&2
        [ -n "$output" ] && printf '%s\n' "$output" | tail -n 5 | sed 's/^/  regsvr32: /' >&2
        exit 1
    done
}
register 32-bit wine 'C:\windows\syswow64\regsvr32.exe' "$root_dir"/build/bin/*.dll
register 64-bit "$wine64" 'C:\windows\system32\regsvr32.exe' "$root_dir"/build/bin64/*.dll
"$@"
