#!/bin/sh
# Runs the explorer test program under Xvfb on a Wine desktop of its own and
# answers its exit code (Wine's desktop program does not pass it on).
# Usage: run-explorer-test.sh <wine loader> <test program> [gtest arguments...]
set -u
wine=$1 program=$2
shift 2
result=$(mktemp /tmp/tq-explorer-XXXXXX)
trap 'rm -f "$result"' EXIT
# The desktop's name is this run's own: runs in the one prefix (both widths
# under ctest -j) would otherwise share one desktop, on whichever run's
# display created it first.
xvfb-run -a -s '-screen 0 1280x800x24' sh -c '
    wine=$1 program=$2 run=$3
    shift 3
    "$wine" explorer /desktop="TQExplorerTest$run,1100x700" "$program" "$@"
' sh "$wine" "$program" $$ --gtest_output=xml:"$(winepath -w "$result.xml" 2>/dev/null)" "$@"
# gtest writes its report; a run that passed names no failure in it.
if [ ! -s "$result.xml" ]; then
    echo "the explorer test wrote no report"
    exit 1
fi
grep -q 'failures="0"' "$result.xml" && ! grep -q '<failure' "$result.xml"
status=$?
# Each failure named with its case, for CTest's output (the program's own
# output does not reach it through the desktop program).
if [ $status -ne 0 ]; then
    awk '/<testcase / { match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7)
                        match($0, /classname="[^"]*"/); suite = substr($0, RSTART + 11, RLENGTH - 12) }
         /<failure message="/ { match($0, /message="[^"]*"/)
                                print "FAILED " suite "." name ": " substr($0, RSTART + 9, RLENGTH - 10) }' "$result.xml" |
        sed -e 's/&#x0A;/ | /g' -e 's/&quot;/"/g' -e "s/&apos;/'/g" -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g'
fi
rm -f "$result.xml"
exit $status
