#!/bin/sh
# The long form of the fuzzing and the soak for both widths (make test runs
# short forms).
cd "$TQ_ROOT/build" &&
    wine bin/tqc_fuzz.exe 1000000 && wine bin/tqc_soak.exe 1000000 &&
    "$TQ_WINE64" bin64/tqc_fuzz.exe 1000000 && "$TQ_WINE64" bin64/tqc_soak.exe 1000000
