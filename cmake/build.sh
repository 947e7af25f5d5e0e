#!/bin/sh
# Builds both trees with ninja (arguments go to both, e.g. --target X):
# compiler messages pass through as they come; progress shows as one "[n/N]"
# line every few seconds, so a long build is seen to move; nothing at all
# when everything is up to date. Stops at the first tree that fails.
cd "$(dirname "$0")/.."
rc_file=$(mktemp)
trap 'rm -f "$rc_file"' EXIT
build_tree() { # <tree> <label> [cmake --build arguments]
    tree=$1 label=$2
    shift 2
    { cmake --build "$tree" "$@" 2>&1; echo $? >"$rc_file"; } | awk -v label="$label" '
        # srand() answers the previous seed, and without an argument seeds
        # from the clock: a POSIX way to read the time in seconds.
        function now() { srand(); return srand() }
        # The check of the source globs runs every time: no work in itself.
        /^\[[0-9]+\/[0-9]+\] Re-checking globbed directories/ { next }
        /^\[[0-9]+\/[0-9]+\] / {
            step = $1
            if (!started) {
                started = 1; total = step; sub(/^.*\//, "", total); sub(/\]$/, "", total)
                print "build: building the " label " (" total " steps)"; last = now()
            } else if (now() - last >= 3) { print "build: " label " " step; last = now() }
            fflush(); next
        }
        /^ninja: no work to do/ || /^-- / || /^$/ { next }
        { print; fflush() }
        END { if (started) { print "build: " label " ended"; fflush() } }'
    return "$(cat "$rc_file")"
}
build_tree build "32-bit build" "$@" && build_tree build/x64 "64-bit build" "$@"
