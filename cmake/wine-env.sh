#!/bin/sh
# Runs a command with the private Wine prefix. Usage: wine-env.sh <command...>
root_dir=$(cd "$(dirname "$0")/.." && pwd)
export WINEARCH=win64 WINEPREFIX="$root_dir/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec "$@"
