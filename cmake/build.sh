#!/bin/sh
# Builds with ninja: compiler messages pass through as they come; progress
# shows as one "[n/N]" line every few seconds, so a long build is seen to
# move; nothing at all when everything is up to date. Keeps the exit code.
cd "$(dirname "$0")/.."
rc_file=$(mktemp)
trap 'rm -f "$rc_file"' EXIT
{ cmake --build build "$@" 2>&1; echo $? >"$rc_file"; } | awk '
    # srand() answers the previous seed, and without an argument seeds from
    # the clock: a POSIX way to read the time in seconds.
    function now() { srand(); return srand() }
    /^\[[0-9]+\/[0-9]+\] / {
        step = $1
        if (!started) { started = 1; total = step; sub(/^.*\//, "", total); sub(/\]$/, "", total)
                        print "build: " total " steps"; last = now() }
        else if (now() - last >= 3) { print "build: " step; last = now() }
        fflush(); next
    }
    /^ninja: no work to do/ || /^$/ { next }
    { print; fflush() }
    END { if (started) { print "build: done"; fflush() } }'
exit "$(cat "$rc_file")"
