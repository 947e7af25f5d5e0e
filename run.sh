#!/bin/sh
# Runs a make target on a Debian 12 machine that may have nothing yet, as
# root or through sudo: the set-up installs what is missing (make included)
# and creates the Wine prefix, then make builds and runs the target.
#   sh run.sh demo     the explorer session
#   sh run.sh test     every test
# Any other make target works the same way (sh run.sh bench).
set -e
cd "$(dirname "$0")"
sh cmake/setup.sh
exec make "$@"
