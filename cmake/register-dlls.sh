#!/bin/sh
# Registers DLLs in the private Wine prefix with one width's regsvr32 (the
# 32-bit one in syswow64 writes the 32-bit registry view, the one in system32
# the 64-bit view). Wine's server and services are started detached from our
# output first, so that a caller reading it (CTest) does not wait on their
# pipes; started here, the server stays a minute after its last client, so
# that the tests after this one find it running too.
# Usage: register-dlls.sh <wine loader> <regsvr32 path> <dll>...
loader=$1 regsvr32=$2
shift 2
(wineserver -p60; wine cmd /c exit) </dev/null >/dev/null 2>&1
for dll in "$@"; do
    [ -f "$dll" ] || continue
    if ! "$loader" "$regsvr32" /s "$dll" </dev/null >/dev/null 2>&1; then
        echo "registration of $dll failed" >&2
        exit 1
    fi
done
