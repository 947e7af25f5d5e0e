#!/bin/sh
# Runs a link command with SOURCE_DATE_EPOCH set, so that the linker writes
# the time of the sources, not the time of the build, into the PE header:
# the value given in the environment, else the time of the source tree's
# last commit, else 0 (a tree without its history).
# Usage: source-date.sh <source folder> <command...>
source_dir=$1
shift
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 0)
    [ -n "$SOURCE_DATE_EPOCH" ] || SOURCE_DATE_EPOCH=0
fi
export SOURCE_DATE_EPOCH
exec "$@"
