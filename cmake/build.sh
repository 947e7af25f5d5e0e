#!/bin/sh
# Builds quietly: shows compiler messages, hides progress lines; keeps the exit code.
cd "$(dirname "$0")/.."
output=$(cmake --build build "$@" 2>&1)
rc=$?
printf '%s\n' "$output" | grep -v -E '^\[[0-9]+/[0-9]+\] |^ninja: no work to do|^-- |^$' || true
exit $rc
