#!/bin/sh
# The kit's CMake package, used as a client uses it: the consumer
# CMakeLists.txt the kit's README shows, with samples/client.cpp beside it,
# configured against the unpacked kit alone (on CMAKE_PREFIX_PATH) for both
# widths with the project's mingw-w64 toolchain files, built, and run in a
# fresh 64-bit Wine prefix: the registration-free program with nothing
# registered, the other one only once the kit's DLLs are registered; with
# the kit's own toolchain files, and with a toolchain that finds packages
# only in its sysroot through TQCExplorerSvcs_DIR. Programs with their own
# application manifest (common controls 6, asInvoker; listed as a source or
# embedded by a resource script) get one manifest with the kit's
# dependencies added. A kit trimmed to the library alone serves a client of
# the library. Wrong requests (another major version, a build that is not
# for Windows or has no C or C++, an old CMake, missing files, a component
# that is not there) end the configuration with the package's whole message.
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
grep -q 'find_package(TQCExplorerSvcs 380.0 CONFIG REQUIRED COMPONENTS StandIns)' "$consumer/CMakeLists.txt" ||
    fail "the README shows no consumer CMakeLists.txt with find_package(TQCExplorerSvcs 380.0 CONFIG REQUIRED COMPONENTS StandIns)"
for toolchain in mingw-i686.cmake mingw-x86_64.cmake; do
    [ -f "$kit/cmake/$toolchain" ] || fail "the kit holds no cmake/$toolchain"
done
sed 's/^/  | /' "$consumer/CMakeLists.txt"
cp "$kit/samples/client.cpp" "$consumer/" || fail "no samples/client.cpp"

configure() { # <build folder> <cmake arguments...>: configures the consumer, its output in <build folder>.log
    folder=$1
    shift
    cmake -S "$consumer" -B "$folder" -G Ninja "-DCMAKE_PREFIX_PATH=$kit" "$@" >"$folder.log" 2>&1
}

echo "wrong requests end the configuration with the package's whole message"
# The text of a configuration log with CMake's line breaks and indents made single blanks.
flat() { tr -d '\r' <"$1" | tr '\n' ' ' | tr -s ' '; }
refused() { # <log> <whole message> <what>: refused with exactly that message, by the package's answer, not an error inside it
    given=$(flat "$1" | sed -n 's/.*Reason given by package: \(.*\) -- Configuring incomplete.*/\1/p' | sed 's/ *$//')
    if [ "$given" != "$2" ] || ! grep -q 'but it set TQCExplorerSvcs_FOUND to FALSE' "$1" ||
       grep -q 'TQCExplorerSvcsConfig.cmake:[0-9]' "$1"; then
        cat "$1"
        fail "$3: refused with \"$given\", expected \"$2\""
    fi
    echo "  $3: refused: $2"
}
stopped() { # <log> <whole message> <what>: the configuration stopped with that error
    flat "$1" | grep -q -F "$2" || { cat "$1"; fail "$3: the configuration did not stop with \"$2\""; }
    echo "  $3: stopped: $2"
}
# A build for Linux, made with the cross compiler: a bare machine has no
# compiler for itself.
configure "$work/host" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_CXX_COMPILER=i686-w64-mingw32-g++-posix &&
    fail "a build for Linux was accepted"
refused "$work/host.log" 'the kit is for Windows programs, and this build is for Linux: configure with a Windows compiler (Visual C++, or mingw-w64 with a toolchain file)' "a build that is not for Windows"
mkdir -p "$work/no-language"
printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(NoLanguage LANGUAGES NONE)' \
    'find_package(TQCExplorerSvcs 380.0 CONFIG REQUIRED)' >"$work/no-language/CMakeLists.txt"
cmake -S "$work/no-language" -B "$work/no-language/build" "-DCMAKE_PREFIX_PATH=$kit" \
    -DCMAKE_TOOLCHAIN_FILE="$kit/cmake/mingw-i686.cmake" >"$work/no-language.log" 2>&1 && fail "a build without C or C++ was accepted"
refused "$work/no-language.log" 'chooses the 32-bit or the 64-bit build by the pointer size of the client'"'"'s build, which is "": call find_package after project() or enable_language() has enabled C or C++' "a Windows build without C or C++"
mkdir -p "$work/old-cmake"
printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(OldCMake LANGUAGES CXX)' \
    '# What the package sees under CMake 3.18.' 'set(CMAKE_VERSION 3.18.4)' \
    'find_package(TQCExplorerSvcs 380.0 CONFIG REQUIRED)' >"$work/old-cmake/CMakeLists.txt"
cmake -S "$work/old-cmake" -B "$work/old-cmake/build" "-DCMAKE_PREFIX_PATH=$kit" \
    -DCMAKE_TOOLCHAIN_FILE="$kit/cmake/mingw-i686.cmake" >"$work/old-cmake.log" 2>&1 && fail "CMake 3.18 was accepted"
refused "$work/old-cmake.log" 'needs CMake 3.19 or later, this is 3.18.4' "CMake 3.18"
for version in $((major - 1)).0 $((major + 1)).0; do
    sed "s/find_package(TQCExplorerSvcs 380.0 /find_package(TQCExplorerSvcs $version /" "$consumer/CMakeLists.txt" \
        >"$work/CMakeLists.$version"
    cp "$consumer/CMakeLists.txt" "$work/CMakeLists.380"
    cp "$work/CMakeLists.$version" "$consumer/CMakeLists.txt"
    configure "$work/host-$version" -DCMAKE_TOOLCHAIN_FILE="$kit/cmake/mingw-i686.cmake" && fail "version $version was accepted"
    cp "$work/CMakeLists.380" "$consumer/CMakeLists.txt"
    grep -q "compatible with requested version \"$version\"" "$work/host-$version.log" ||
        { cat "$work/host-$version.log"; fail "version $version is not refused as incompatible"; }
    grep -q "TQCExplorerSvcsConfig.cmake, version: $TQ_LIBRARY_VERSION" "$work/host-$version.log" ||
        { cat "$work/host-$version.log"; fail "the refusal of $version does not name the kit's $TQ_LIBRARY_VERSION"; }
    echo "  version $version: refused, the kit's $TQ_LIBRARY_VERSION named"
done

echo "a kit trimmed to the library alone (cmake/, include/, x86/, x64/)"
trimmed="$work/trimmed/$(basename "$kit")"
mkdir -p "$trimmed" && cp -r "$kit/cmake" "$kit/include" "$kit/x86" "$kit/x64" "$trimmed/" || fail "the trimmed kit"
alone="$work/alone"
mkdir -p "$alone"
cat >"$alone/library_client.cpp" <<'SOURCE'
// Reaches the class through the kit's header and identifiers alone.
#include "TQCExplorerSvcs.h"
#include <cstdio>
int main()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    ITQCExplorerServices* service = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_ITQCExplorerServices, reinterpret_cast<void**>(&service));
    std::printf("CLASS 0x%08lX\n", static_cast<unsigned long>(hr));
    if (service) service->Release();
    CoUninitialize();
    return FAILED(hr) ? 1 : 0;
}
SOURCE
alone_lists() { # <find_package arguments> [<more lines>]: the library client's CMakeLists.txt
    printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(LibraryAlone LANGUAGES CXX)' \
        "find_package(TQCExplorerSvcs 380.0 CONFIG REQUIRED $1)" \
        'add_executable(library_client library_client.cpp)' \
        'target_link_libraries(library_client PRIVATE TQCExplorerSvcs::TQCExplorerSvcs)' \
        'target_link_options(library_client PRIVATE -static)' \
        'tqcexplorersvcs_deploy(library_client REGISTRATION_FREE)' \
        'if(TARGET TQCExplorerSvcs::StandIns)' '  set(tq_target yes)' 'else()' '  set(tq_target no)' 'endif()' \
        'file(WRITE "${CMAKE_BINARY_DIR}/standins.txt" "target ${tq_target}, found ${TQCExplorerSvcs_StandIns_FOUND}\n")' \
        "${2:-}" >"$alone/CMakeLists.txt"
}
configure_alone() { # <build folder> <kit> <cmake arguments...>
    folder=$1 from=$2
    shift 2
    cmake -S "$alone" -B "$folder" -G Ninja "-DCMAKE_PREFIX_PATH=$from" "$@" >"$folder.log" 2>&1
}
for width in "x86 i686 4" "x64 x86_64 8"; do
    set -- $width
    alone_lists ""
    configure_alone "$work/alone-$1" "$trimmed" -DCMAKE_TOOLCHAIN_FILE="$kit/cmake/mingw-$2.cmake" ||
        { cat "$work/alone-$1.log"; fail "$1: the trimmed kit does not serve a client of the library"; }
    [ "$(cat "$work/alone-$1/standins.txt")" = "target no, found FALSE" ] ||
        fail "$1: without the stand-ins the package says: $(cat "$work/alone-$1/standins.txt")"
    cmake --build "$work/alone-$1" >"$work/alone-$1.build.log" 2>&1 ||
        { cat "$work/alone-$1.build.log"; fail "$1: the library client does not build from the trimmed kit"; }
    echo "  $1: configured and built from the trimmed kit, no TQCExplorerSvcs::StandIns"
done
alone_lists "COMPONENTS StandIns"
configure_alone "$work/alone-standins" "$trimmed" -DCMAKE_TOOLCHAIN_FILE="$kit/cmake/mingw-x86_64.cmake" &&
    fail "the component StandIns was given by a kit without the stand-ins"
refused "$work/alone-standins.log" "was asked for its component StandIns, and the kit in $trimmed lacks standins/x64/TQStandIns.dll, standins/x64/TQSampleProject.xml, standins/include/TQStandIns.h, standins/include/TQStandIns_i.c, standins/include/standincodes.h, which the stand-ins of a x64 build need" "the component StandIns from the trimmed kit"
alone_lists "COMPONENTS Viewer"
configure_alone "$work/alone-viewer" "$kit" -DCMAKE_TOOLCHAIN_FILE="$kit/cmake/mingw-i686.cmake" && fail "the component Viewer was accepted"
refused "$work/alone-viewer.log" "has no component Viewer: the one component it has is StandIns, the stand-in workspace for development" "a component the kit does not have"
alone_lists "" "tqcexplorersvcs_deploy(library_client STANDINS)"
configure_alone "$work/alone-deploy" "$trimmed" -DCMAKE_TOOLCHAIN_FILE="$kit/cmake/mingw-i686.cmake" &&
    fail "STANDINS was accepted from a kit without the stand-ins"
stopped "$work/alone-deploy.log" "tqcexplorersvcs_deploy(library_client STANDINS): this kit holds no stand-ins (TQCExplorerSvcs_StandIns_FOUND is FALSE); leave out STANDINS, or use the whole kit" "STANDINS from the trimmed kit"
no_x64="$work/no-x64/$(basename "$kit")"
mkdir -p "$no_x64" && cp -r "$trimmed/cmake" "$trimmed/include" "$trimmed/x86" "$trimmed/x64" "$no_x64/" &&
    rm "$no_x64/x64/TQCExplorerSvcs.dll" || fail "the kit without x64/TQCExplorerSvcs.dll"
alone_lists ""
configure_alone "$work/alone-no-x64" "$no_x64" -DCMAKE_TOOLCHAIN_FILE="$kit/cmake/mingw-x86_64.cmake" &&
    fail "a kit without x64/TQCExplorerSvcs.dll served a 64-bit build"
refused "$work/alone-no-x64.log" "the kit in $no_x64 lacks x64/TQCExplorerSvcs.dll, which a 8-byte-pointer (x64) build needs" "a 64-bit build from a kit without x64/TQCExplorerSvcs.dll"

echo "a toolchain that finds packages only in its sysroot"
sed 's/^set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)$/set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)/' "$kit/cmake/mingw-i686.cmake" \
    >"$work/sysroot-only.cmake"
grep -q 'MODE_PACKAGE ONLY' "$work/sysroot-only.cmake" || fail "the kit's toolchain sets no CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH"
configure_alone "$work/alone-only-prefix" "$kit" -DCMAKE_TOOLCHAIN_FILE="$work/sysroot-only.cmake" &&
    fail "with CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY the kit was found through CMAKE_PREFIX_PATH"
flat "$work/alone-only-prefix.log" | grep -q 'Could not find a package configuration file provided by "TQCExplorerSvcs"' ||
    { cat "$work/alone-only-prefix.log"; fail "with MODE_PACKAGE ONLY the search did not end as expected"; }
cmake -S "$alone" -B "$work/alone-only-dir" -G Ninja "-DTQCExplorerSvcs_DIR=$kit/cmake" \
    -DCMAKE_TOOLCHAIN_FILE="$work/sysroot-only.cmake" >"$work/alone-only-dir.log" 2>&1 ||
    { cat "$work/alone-only-dir.log"; fail "with MODE_PACKAGE ONLY the kit is not found through TQCExplorerSvcs_DIR"; }
echo "  CMAKE_PREFIX_PATH: not found, as the README says; TQCExplorerSvcs_DIR: found"

# Programs with an application manifest of their own: one listing it among
# its sources, one embedding it from its resource script.
cat >"$consumer/app.manifest" <<'MANIFEST'
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
</assembly>
MANIFEST
printf '%s\n' '// The program'"'"'s resources: its manifest and a string.' '1 24 "app.manifest"' \
    'STRINGTABLE' 'BEGIN' '    1 "own resources kept"' 'END' >"$consumer/app.rc"
cat >>"$consumer/CMakeLists.txt" <<'LINES'
foreach(client gui_listed gui_script)
    add_executable(${client} client.cpp)
    target_link_libraries(${client} PRIVATE TQCExplorerSvcs::TQCExplorerSvcs TQCExplorerSvcs::StandIns)
    target_link_options(${client} PRIVATE -municode -static)
    tqcexplorersvcs_deploy(${client} REGISTRATION_FREE STANDINS)
endforeach()
target_sources(gui_listed PRIVATE app.manifest)
target_sources(gui_script PRIVATE app.rc)
LINES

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
    configure "$build" -DCMAKE_TOOLCHAIN_FILE="$kit/cmake/mingw-$2.cmake" ||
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
    # One manifest in each program with one of its own: its own lines and the kit's dependencies.
    grep -q 'multiple non-default manifests' "$build.build.log" && { cat "$build.build.log"; fail "$1: the linker merged two manifests"; }
    for program in gui_listed gui_script; do
        for text in 'name="Microsoft.Windows.Common-Controls"' 'level="asInvoker"' 'name="TQCExplorerSvcs"' 'name="TQStandIns"'; do
            grep -a -q "$text" "$build/$program.exe" || fail "$1: $program.exe holds no manifest with $text"
        done
    done
    tr -d '\000' <"$build/gui_script.exe" | grep -a -q "own resources kept" || fail "$1: gui_script.exe lost its own string table"
    cmake --install "$build" --prefix "$work/installed-$1" >/dev/null 2>&1 || fail "$1: the consumer does not install"
    for file in TQCExplorerSvcs.dll TQCExplorerSvcs.tlb; do
        cmp -s "$work/installed-$1/bin/$file" "$kit/$1/$file" || fail "$1: the installed $file is not the kit's $1/$file"
    done
    echo "  $1: configured and built with the kit's cmake/mingw-$2.cmake; its DLLs beside client_regfree.exe; one manifest each in gui_listed.exe and gui_script.exe; the width's files installed"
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
for program in gui_listed gui_script; do
    run "x86 $program.exe" 32 ends sh -c "cd '$work/build-x86' && wine ./$program.exe"
    run "x64 $program.exe" 64 ends sh -c "cd '$work/build-x64' && '$wine64' ./$program.exe"
done
for width in x86 x64; do
    loader=wine
    [ $width = x64 ] && loader=$wine64
    output=$(cd "$work/alone-$width" && "$loader" ./library_client.exe </dev/null 2>&1 | tr -d '\r')
    [ "$output" = "CLASS 0x00000000" ] || fail "$width library_client.exe from the trimmed kit: $output"
    echo "  $width library_client.exe (trimmed kit): $output"
done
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
