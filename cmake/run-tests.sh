#!/bin/sh
# Runs every test under Wine through CTest, across the machine's cores (the
# cores this process may use: `taskset -c 0,1 make test` runs on two).
# Each test declares what it needs of the shared private prefix
# (tests/CMakeLists.txt): the tests that rewrite the registration run
# alone, the others side by side. CTEST_PARALLEL_LEVEL chooses another number
# of tests at once (1: one at a time).
#
# run-tests.sh --stress <rounds> (make test-stress): the whole suite that
# many times in a row on two cores (0 and 1) while a loop compiling one
# library file loads the same two cores, as a small, busy machine runs it;
# every failure is listed at the end with its round, its test and the lines
# its output ended with. Each round's log is build/stress/round-<n>.log.
# Exits 1 when any round had a failure.
run_suite() {
    jobs=${CTEST_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 1)}
    cd "$TQ_ROOT/build" && exec ctest --output-on-failure --timeout 300 -j "$jobs"
}
[ "${1:-}" = --stress ] || { run_suite; exit; }

rounds=${2:-10}
stress="$TQ_ROOT/build/stress"
rm -rf "$stress" && mkdir -p "$stress" || exit 1

# The load: one library source compiled again and again, its object thrown away.
compile=$(cd "$TQ_ROOT/build" && ninja -t commands tqcexplorersvcs_core 2>/dev/null |
    grep -m 1 -F 'attributes/unitsets.cpp')
[ -n "$compile" ] || { echo "stress: no compile command for attributes/unitsets.cpp in build/ (make build first)"; exit 1; }
load_object="$stress/load.o"
compile=$(printf '%s\n' "$compile" | sed "s| -o [^ ]*| -o $load_object|; s| -MF [^ ]*| -MF $stress/load.d|")
(cd "$TQ_ROOT/build" && while :; do taskset -c 0,1 sh -c "$compile" >/dev/null 2>&1; done) &
load=$!
round_pid=""
trap 'kill $load $round_pid 2>/dev/null' EXIT
trap 'exit 143' INT TERM

# failures <log>: "<test>: <last lines of its output>" for every test the log
# reports failed, timed out or crashed.
failures() {
    awk '
        function flush() {
            if (name != "") {
                text = ""
                for (i = (n > 6 ? n - 5 : 1); i <= n; i++) text = text (text == "" ? "" : " | ") lines[i]
                print name " (" status "): " text
            }
            name = ""; n = 0
        }
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
            flush()
            if ($0 ~ /\*\*\*|Failed|Not Run/) {
                name = $4; status = $0; sub(/^.*\*\*\*/, "", status)
            }
            next
        }
        /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { flush(); next }
        name != "" && NF > 0 { lines[++n] = $0 }
        END { flush() }' "$1"
}

failed=0
for round in $(seq 1 "$rounds"); do
    log="$stress/round-$round.log"
    start=$(date +%s)
    CTEST_PARALLEL_LEVEL=2 taskset -c 0,1 sh "$0" >"$log" 2>&1 &
    round_pid=$!
    wait $round_pid
    status=$?
    round_pid=""
    summary=$(grep -E '^[0-9]+% tests passed' "$log")
    echo "stress round $round of $rounds: ${summary:-no CTest summary} ($(($(date +%s) - start)) s, exit $status)"
    if [ $status != 0 ]; then
        failed=$((failed + 1))
        failures "$log" | sed "s/^/  round $round: /" | tee -a "$stress/failures.txt"
        [ -n "$(failures "$log")" ] || echo "  round $round: exit $status, no failed test named (see $log)" | tee -a "$stress/failures.txt"
    fi
done
if [ $failed = 0 ]; then
    echo "stress: $rounds rounds on two loaded cores, no failure"
    exit 0
fi
echo "stress: $failed of $rounds rounds failed:"
cat "$stress/failures.txt"
exit 1
