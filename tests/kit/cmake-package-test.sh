#!/bin/sh
# The kit's CMake package, used as a client uses it: the consumer
# CMakeLists.txt the kit's README shows, with samples/client.cpp beside it,
# configured against the unpacked kit alone (on CMAKE_PREFIX_PATH) for both
# widths with the project's mingw-w64 toolchain files, built, and run in a
# fresh 64-bit Wine prefix: the registration-free program with nothing
# registered, the other one only once the kit's DLLs are registered. Wrong
# requests (another major version, a build that is not for Windows) end the
# configuration with the package's own message.
# Usage: cmake-package-test.sh <archive> <source folder> <64-bit wine loader>
set -u
archive=$1 source=$2 wine64=$3
work=$(mktemp -d /tmp/tq-cmake-package-XXXXXX)
. "$(cd "$(dirname "$0")/../deploy" && pwd)/prefix-template.sh"
tq_prefix_environment "$work/prefix"
tq_remove_when_passed "$work"
fail() { echo "CMAKE PACKAGE FAILED: $*"; exit 1; }

cd "$work" && cmake -E tar xf "$archive" || fail "the archive does not unpack"
# The kit's top folder and version (cmake/Version.cmake), the build's beside its dist/.
. "$(dirname "$archive")/../deliverables.sh"
major=${TQ_LIBRARY_VERSION%.*}
kit="$work/$TQ_KIT_FOLDER"
[ -f "$kit/cmake/TQCExplorerSvcsConfig.cmake" ] || fail "the kit holds no cmake/TQCExplorerSvcsConfig.cmake"

echo "the consumer: the README's CMakeLists.txt and the kit's samples/client.cpp"
consumer="$work/consumer"
mkdir -p "$consumer"
# The indented block that begins with cmake_minimum_required, up to the next
# line that is not indented.
awk '/^    cmake_minimum_required\(/ { inside = 1 }
     inside && /^[^ ]/ { exit }
     inside { sub(/^    /, ""); print }' "$kit/README.md" >"$consumer/CMakeLists.txt"
grep -q 'find_package(TQCExplorerSvcs 380.0 CONFIG REQUIRED)' "$consumer/CMakeLists.txt" ||
    fail "the README shows no consumer CMakeLists.txt with find_package(TQCExplorerSvcs 380.0 CONFIG REQUIRED)"
sed 's/^/  | /' "$consumer/CMakeLists.txt"
cp "$kit/samples/client.cpp" "$consumer/" || fail "no samples/client.cpp"

configure() { # <build folder> <cmake arguments...>: configures the consumer, its output in <build folder>.log
    folder=$1
    shift
    cmake -S "$consumer" -B "$folder" -G Ninja "-DCMAKE_PREFIX_PATH=$kit" "$@" >"$folder.log" 2>&1
}

echo "wrong requests end the configuration with the package's message"
refused() { # <log> <message> <what>: refused with that message, and by the package's answer, not an error inside it
    grep -q "$2" "$1" && grep -q 'but it set TQCExplorerSvcs_FOUND to FALSE' "$1" && ! grep -q 'TQCExplorerSvcsConfig.cmake:[0-9]' "$1" ||
        { cat "$1"; fail "$3 is not refused with the package's message"; }
    echo "  $3: refused"
}
# A build for Linux, made with the cross compiler: a bare machine has no
# compiler for itself.
configure "$work/host" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_CXX_COMPILER=i686-w64-mingw32-g++-posix &&
    fail "a build for Linux was accepted"
refused "$work/host.log" 'the kit is for Windows programs, and this build is for Linux' "a build that is not for Windows"
mkdir -p "$work/no-language"
printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(NoLanguage LANGUAGES NONE)' \
    'find_package(TQCExplorerSvcs 380.0 CONFIG REQUIRED)' >"$work/no-language/CMakeLists.txt"
cmake -S "$work/no-language" -B "$work/no-language/build" "-DCMAKE_PREFIX_PATH=$kit" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake" >"$work/no-language.log" 2>&1 && fail "a build without C or C++ was accepted"
refused "$work/no-language.log" 'chooses the 32-bit or the 64-bit build by the pointer size' "a Windows build without C or C++"
for version in $((major - 1)).0 $((major + 1)).0; do
    sed "s/find_package(TQCExplorerSvcs 380.0 /find_package(TQCExplorerSvcs $version /" "$consumer/CMakeLists.txt" \
        >"$work/CMakeLists.$version"
    cp "$consumer/CMakeLists.txt" "$work/CMakeLists.380"
    cp "$work/CMakeLists.$version" "$consumer/CMakeLists.txt"
    configure "$work/host-$version" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake" && fail "version $version was accepted"
    cp "$work/CMakeLists.380" "$consumer/CMakeLists.txt"
    grep -q "compatible with requested version \"$version\"" "$work/host-$version.log" ||
        { cat "$work/host-$version.log"; fail "version $version is not refused as incompatible"; }
    grep -q "TQCExplorerSvcsConfig.cmake, version: $TQ_LIBRARY_VERSION" "$work/host-$version.log" ||
        { cat "$work/host-$version.log"; fail "the refusal of $version does not name the kit's $TQ_LIBRARY_VERSION"; }
    echo "  version $version: refused, the kit's $TQ_LIBRARY_VERSION named"
done

# Beyond the README's lines: what the package tells a client that installs
# the width's files, and an install of them.
cat >>"$consumer/CMakeLists.txt" <<'LINES'
get_target_property(tq_dll TQCExplorerSvcs::TQCExplorerSvcs TQCEXPLORERSVCS_DLL)
get_target_property(tq_tlb TQCExplorerSvcs::TQCExplorerSvcs TQCEXPLORERSVCS_TLB)
get_target_property(tq_standins TQCExplorerSvcs::StandIns TQCEXPLORERSVCS_DLL)
get_target_property(tq_project TQCExplorerSvcs::StandIns TQCEXPLORERSVCS_PROJECT)
file(WRITE "${CMAKE_BINARY_DIR}/package.txt"
     "${TQCExplorerSvcs_WIDTH}\n${tq_dll}\n${tq_tlb}\n${tq_standins}\n${tq_project}\n${TQCExplorerSvcs_DLL}\n${TQCExplorerSvcs_TLB}\n")
install(TARGETS client)
install(FILES "$<TARGET_PROPERTY:TQCExplorerSvcs::TQCExplorerSvcs,TQCEXPLORERSVCS_DLL>"
              "$<TARGET_PROPERTY:TQCExplorerSvcs::TQCExplorerSvcs,TQCEXPLORERSVCS_TLB>" TYPE BIN)
LINES

for width in "x86 i686 4" "x64 x86_64 8"; do
    set -- $width
    build="$work/build-$1"
    configure "$build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-$2.cmake" ||
        { cat "$build.log"; fail "the consumer does not configure for $1"; }
    cmake --build "$build" >"$build.build.log" 2>&1 || { cat "$build.build.log"; fail "the consumer does not build for $1"; }
    # The width's DLLs beside the registration-free program, and its manifest
    # naming the assemblies the kit's sample manifest names.
    for pair in "TQCExplorerSvcs.dll $1/TQCExplorerSvcs.dll" "TQStandIns.dll standins/$1/TQStandIns.dll" \
                "TQSampleProject.xml standins/$1/TQSampleProject.xml"; do
        set -- $pair
        cmp -s "$build/$1" "$kit/$2" || fail "$(basename "$build"): $1 beside the program is not the kit's $2"
    done
    set -- $width
    expected=$(grep '<assemblyIdentity' "$kit/samples/regfree/client-$1.manifest" | grep -v 'TQCExplorerSvcs.Client' | tr -d ' ')
    given=$(grep '<assemblyIdentity' "$build/client_regfree.tqcexplorersvcs.manifest" | tr -d ' ')
    [ -n "$expected" ] && [ "$expected" = "$given" ] ||
        fail "$1: the manifest names $given, the kit's sample manifest $expected"
    grep -a -q 'name="TQStandIns"' "$build/client_regfree.exe" || fail "$1: client_regfree.exe holds no manifest"
    grep -a -q 'name="TQStandIns"' "$build/client.exe" && fail "$1: client.exe holds the registration-free manifest"
    expected=$(printf '%s\n' $1 "$kit/$1/TQCExplorerSvcs.dll" "$kit/$1/TQCExplorerSvcs.tlb" "$kit/standins/$1/TQStandIns.dll" \
        "$kit/standins/$1/TQSampleProject.xml" "$kit/$1/TQCExplorerSvcs.dll" "$kit/$1/TQCExplorerSvcs.tlb")
    [ "$(cat "$build/package.txt")" = "$expected" ] || { cat "$build/package.txt"; fail "$1: the package names other files than the width's"; }
    cmake --install "$build" --prefix "$work/installed-$1" >/dev/null 2>&1 || fail "$1: the consumer does not install"
    for file in TQCExplorerSvcs.dll TQCExplorerSvcs.tlb; do
        cmp -s "$work/installed-$1/bin/$file" "$kit/$1/$file" || fail "$1: the installed $file is not the kit's $1/$file"
    done
    echo "  $1: configured and built with cmake/mingw-$2.cmake; its DLLs beside client_regfree.exe; the width's files installed"
done

echo "a fresh 64-bit prefix"
fresh_prefix "${TQ_PREFIX_TEMPLATE:-}" "$WINEPREFIX" || fail "no fresh prefix in $WINEPREFIX"
(wineserver -p; wine cmd /c exit) </dev/null >/dev/null 2>&1

run() { # <label> <width> <expect: ends or fails> <command...>
    label=$1 width=$2 expect=$3
    shift 3
    output=$(TQSTANDINS_NO_WINDOWS=1 "$@" </dev/null 2>&1)
    rc=$?
    first=$(printf '%s\n' "$output" | tr -d '\r' | grep -v '^$' | head -n 1)
    last=$(printf '%s\n' "$output" | tr -d '\r' | grep -v '^$' | tail -n 1)
    if [ "$expect" = ends ]; then
        if [ $rc -ne 0 ] || [ "$last" != "SAMPLE END" ] || [ "$first" != "pointer width: $width bits" ]; then
            printf '%s\n' "$output"
            fail "$label ended with $rc, its first line: $first, its last line: $last"
        fi
        echo "  $label: $first ... $last (exit $rc)"
    else
        [ $rc -ne 0 ] && [ "$last" != "SAMPLE END" ] || { printf '%s\n' "$output"; fail "$label ran without registration"; }
        echo "  $label: exit $rc before registration, as it should"
    fi
}
echo "registration-free, nothing registered"
run "x86 client_regfree.exe" 32 ends sh -c "cd '$work/build-x86' && wine ./client_regfree.exe"
run "x64 client_regfree.exe" 64 ends sh -c "cd '$work/build-x64' && '$wine64' ./client_regfree.exe"
run "x86 client.exe" 32 fails sh -c "cd '$work/build-x86' && wine ./client.exe"
run "x64 client.exe" 64 fails sh -c "cd '$work/build-x64' && '$wine64' ./client.exe"

echo "registered: the kit's DLLs, each width with its own regsvr32"
for dll in x86/TQCExplorerSvcs.dll standins/x86/TQStandIns.dll; do
    wine 'C:\windows\syswow64\regsvr32.exe' /s "$kit/$dll" </dev/null >/dev/null 2>&1 || fail "regsvr32 $dll"
done
for dll in x64/TQCExplorerSvcs.dll standins/x64/TQStandIns.dll; do
    "$wine64" 'C:\windows\system32\regsvr32.exe' /s "$kit/$dll" </dev/null >/dev/null 2>&1 || fail "regsvr32 $dll"
done
tq_settle "registering the kit's DLLs"
run "x86 client.exe" 32 ends sh -c "cd '$work/build-x86' && wine ./client.exe"
run "x64 client.exe" 64 ends sh -c "cd '$work/build-x64' && '$wine64' ./client.exe"
echo "CMAKE PACKAGE OK"
