#!/bin/sh
# Configures the two build trees once: build/ for 32 bits (DLLs and programs
# in build/bin) and build/x64 for 64 bits (in build/bin64), from the same
# sources. The 32-bit tree's CTest runs the 64-bit tree's tests as well.
# configure.sh [<build number>]: the file version's last field (the
# release's, TQ_RELEASE_BUILD_NUMBER in cmake/Version.cmake, unless given);
# a tree built with another number is configured again with it.
set -e
cd "$(dirname "$0")/.."
build_number=${1:-$(sed -n 's/^set(TQ_RELEASE_BUILD_NUMBER \([0-9][0-9]*\))$/\1/p' cmake/Version.cmake)}
if [ -z "$build_number" ]; then
    echo "configure: cmake/Version.cmake sets no TQ_RELEASE_BUILD_NUMBER" >&2
    exit 1
fi
root_dir=$(pwd)
if [ ! -f build/build.ninja ]; then
    echo "configure: configuring the 32-bit build in build/"
    cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
        -DTQ_X64_TREE="$root_dir/build/x64" -DTQ_X64_BIN_DIR="$root_dir/build/bin64" >/dev/null
fi
if [ ! -f build/x64/build.ninja ]; then
    echo "configure: configuring the 64-bit build in build/x64"
    cmake -S . -B build/x64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
        -DTQ_BIN_DIR="$root_dir/build/bin64" >/dev/null
fi
for tree in build build/x64; do
    if ! grep -qx "TQ_BUILD_NUMBER:STRING=$build_number" "$tree/CMakeCache.txt"; then
        echo "configure: build number $build_number in $tree"
        cmake "$tree" -DTQ_BUILD_NUMBER="$build_number" >/dev/null
    fi
done
