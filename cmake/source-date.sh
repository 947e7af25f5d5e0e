#!/bin/sh
# The time of the sources, so that the linker writes it, not the time of
# the build, into the PE headers: SOURCE_DATE_EPOCH as given in the
# environment, else the time of the source tree's last commit, else 0 (a
# tree without its history).
#   source-date.sh <source folder> <command...>    runs the command with it set
#   source-date.sh <source folder> --stamp <file>   writes it into the file when
#       it changed, so that what is linked with it is linked again
#   source-date.sh <source folder> --frozen <command...>   runs a tool that
#       writes the clock's time and has no option for another (widl) with
#       the clock stopped at it, through faketime
source_dir=$1
shift
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null)
    [ -n "$SOURCE_DATE_EPOCH" ] || SOURCE_DATE_EPOCH=0
fi
export SOURCE_DATE_EPOCH
case $1 in
--stamp)
    [ "$(cat "$2" 2>/dev/null)" = "$SOURCE_DATE_EPOCH" ] || echo "$SOURCE_DATE_EPOCH" >"$2"
    exit 0 ;;
--frozen)
    shift
    TZ=UTC exec faketime -f "$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')" "$@" ;;
esac
exec "$@"
