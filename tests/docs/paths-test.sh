#!/bin/sh
# The maintainers' documents name only paths that exist: every `quoted` text
# without spaces that contains a slash or ends in a file extension must be a
# file or folder of the source tree (or of its build folder `build/`, made
# before the tests run), from the root or, for the library's own folders,
# from userservices/tqcexplorersvcs/. A `*` in a path must match something.
# Usage: paths-test.sh <source root> <document>...
set -u
root=$1
shift
status=0
for document in "$@"; do
    [ -f "$root/$document" ] || { echo "DOC PATHS: $document does not exist"; status=1; continue; }
    for token in $(grep -o '`[^`]*`' "$root/$document" | tr -d '`' | grep -v '[[:space:]<>]' |
                   grep -E '/|[A-Za-z0-9_]\.[a-z]{1,5}$' | sort -u); do
        found=no
        for base in "$root" "$root/userservices/tqcexplorersvcs"; do
            # Unquoted on purpose: a `*` in the token expands here.
            for candidate in $base/$token; do
                [ -e "$candidate" ] && found=yes
            done
        done
        if [ $found = no ]; then
            echo "DOC PATHS: $document names $token, which does not exist"
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "DOC PATHS: every path named in $* exists"
exit $status
