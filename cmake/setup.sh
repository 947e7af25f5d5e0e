#!/bin/sh
# Installs what the build needs on Debian 12 (as root or through sudo) and
# creates the private 32-bit Wine prefix. Quiet and quick when all is there.
set -e
root_dir=$(cd "$(dirname "$0")/.." && pwd)
prefix="$root_dir/build/wineprefix"

need=""
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need="$need g++-mingw-w64-i686"
command -v i686-w64-mingw32-widl >/dev/null 2>&1 || need="$need mingw-w64-tools"
command -v i686-w64-mingw32-windres >/dev/null 2>&1 || need="$need binutils-mingw-w64-i686"
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v ninja >/dev/null 2>&1 || need="$need ninja-build"
[ -f /usr/src/googletest/CMakeLists.txt ] || need="$need googletest"
[ -f /usr/include/wine/wine/windows/oaidl.idl ] || need="$need libwine-dev"
[ -d /usr/lib/wine/i386-windows ] || [ -d /usr/lib/i386-linux-gnu/wine/i386-windows ] || need="$need wine32:i386"
dpkg -s wine32:i386 >/dev/null 2>&1 || need="$need wine wine32:i386 wine64"

if [ -n "$need" ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    echo "setup: installing$need"
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
    $sudo apt-get update -q >/dev/null
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        g++-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686 wine wine32:i386 wine64 \
        libwine-dev googletest cmake ninja-build >/dev/null
fi

if [ ! -f "$prefix/system.reg" ]; then
    echo "setup: creating the 32-bit Wine prefix in build/wineprefix"
    mkdir -p "$prefix"
    WINEARCH=win32 WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        wineboot -i </dev/null >/dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -w
fi
