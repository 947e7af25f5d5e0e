#!/bin/sh
# Link launcher: runs the link command with its output (-o) named relative
# to the working folder. The linker keeps its command line and the output's
# path in the PDB; the 64-bit tree's programs land outside that tree
# (build/bin64), where CMake names them by their absolute path, which would
# put the build machine's folder into every 64-bit PDB.
#   link-relative.sh <link command...>
output=""
for argument; do
    shift
    if [ "$output" = next ]; then
        case $argument in /*) argument=$(realpath -m --relative-to=. "$argument") ;; esac
        output=done
    fi
    [ "$argument" = -o ] && [ -z "$output" ] && output=next
    set -- "$@" "$argument"
done
exec "$@"
