#!/bin/sh
# Installs what the build needs on Debian 12 (as root or through sudo) and
# creates the private Wine prefix. Says what it does when it does something;
# quiet and quick when all is there.
set -e
root_dir=$(cd "$(dirname "$0")/.." && pwd)
prefix="$root_dir/build/wineprefix"

# need <package>: adds a package to the install list once.
need=""
count=0
need() {
    case " $need " in *" $1 "*) return ;; esac
    need="$need $1"
    count=$((count + 1))
}

command -v make >/dev/null 2>&1 || need make
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need g++-mingw-w64-i686
command -v i686-w64-mingw32-widl >/dev/null 2>&1 || need mingw-w64-tools
command -v i686-w64-mingw32-windres >/dev/null 2>&1 || need binutils-mingw-w64-i686
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need g++-mingw-w64-x86-64
command -v x86_64-w64-mingw32-windres >/dev/null 2>&1 || need binutils-mingw-w64-x86-64
command -v cmake >/dev/null 2>&1 || need cmake
command -v ninja >/dev/null 2>&1 || need ninja-build
[ -f /usr/src/googletest/CMakeLists.txt ] || need googletest
[ -f /usr/include/wine/wine/windows/oaidl.idl ] || need libwine-dev
command -v wine >/dev/null 2>&1 || need wine
dpkg -s wine32:i386 >/dev/null 2>&1 || need wine32:i386
dpkg -s wine64 >/dev/null 2>&1 || need wine64 # 64-bit programs and the 64-bit prefix
command -v xvfb-run >/dev/null 2>&1 || need xvfb # a display for the explorer's window tests
command -v xauth >/dev/null 2>&1 || need xauth # xvfb-run's display authority
[ -x /usr/bin/convert ] || need imagemagick # make screenshots: bitmaps to PNG, colour counts
command -v wixl >/dev/null 2>&1 || need wixl # the installer packages (make dist), from msitools
command -v msibuild >/dev/null 2>&1 || need msitools # sets the packages' codes
command -v faketime >/dev/null 2>&1 || need faketime # dates the packages with the commit's time
command -v zip >/dev/null 2>&1 || need zip # the kit archive (make dist)
command -v osslsigncode >/dev/null 2>&1 || need osslsigncode # signs the deliverables (make dist SIGN_PKCS12=...)
command -v openssl >/dev/null 2>&1 || need openssl # the signing test's throwaway certificates
[ -x /usr/lib/llvm-16/bin/ld.lld ] || need lld-16 # links every program and DLL and writes its PDB
[ -x /usr/lib/llvm-16/bin/llvm-pdbutil ] || need llvm-16 # the symbols test's llvm-symbolizer and llvm-pdbutil
command -v x86_64-w64-mingw32-gdb >/dev/null 2>&1 || need gdb-mingw-w64 # the symbols test's gdb route, both widths

if [ -n "$need" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        sudo=""
    elif command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "setup: missing packages:$need; run as root or through sudo" >&2
        exit 1
    fi
    echo "setup: installing $count packages and what they depend on:$need"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "setup: adding the i386 architecture (32-bit Wine needs it)"
        $sudo dpkg --add-architecture i386
    fi
    echo "setup: reading the package lists"
    $sudo apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $need
    echo "setup: packages installed"
fi

# One 64-bit prefix serves both builds, as 64-bit Windows does: 64-bit
# programs natively, 32-bit ones through WoW64. A 32-bit prefix left by an
# older checkout is made anew.
if [ -f "$prefix/system.reg" ] && ! grep -q '^#arch=win64' "$prefix/system.reg"; then
    echo "setup: replacing the 32-bit Wine prefix in build/wineprefix by a 64-bit one"
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
fi
if [ ! -f "$prefix/system.reg" ]; then
    echo "setup: creating the 64-bit Wine prefix in build/wineprefix (about 20 s)"
    mkdir -p "$prefix"
    WINEARCH=win64 WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        wineboot -i </dev/null >/dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -w
fi
