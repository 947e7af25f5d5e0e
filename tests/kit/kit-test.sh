#!/bin/sh
# The client kit stands on its own: unpacked into a new folder outside the
# source tree, it builds its C++ sample for both widths from its include/
# folder alone, runs it without registration (built with the kit's
# application manifest, the DLLs beside it), registers its DLLs and
# stand-ins in a fresh 64-bit Wine
# prefix (each width with its own regsvr32), runs the three samples with
# both script hosts and both C++ builds, and unregisters everything without
# leaving a class or ProgID key behind. Its DLLs are the ones the tests ran,
# each type library holds the same members as its DLL's own, its documents
# name only paths it holds, and the imports its README lists are the DLLs'.
# Usage: kit-test.sh <archive> <build/bin> <build/bin64> <64-bit wine loader>
#                    <member dump of the build's type library>
set -u
archive=$1 bin=$2 bin64=$3 wine64=$4 dump=$5
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/tq-kit-XXXXXX)
. "$(cd "$(dirname "$0")/../deploy" && pwd)/prefix-template.sh"
tq_prefix_environment "$work/prefix"
tq_remove_when_passed "$work"
fail() { echo "KIT FAILED: $*"; exit 1; }

cd "$work" && cmake -E tar xf "$archive" || fail "the archive does not unpack"
# The kit's top folder (cmake/Version.cmake), the build's beside its dist/.
. "$(dirname "$archive")/../deliverables.sh"
kit="$work/$TQ_KIT_FOLDER"
[ -d "$kit" ] || fail "the archive holds no $TQ_KIT_FOLDER folder"

echo "the DLLs are the ones the tests ran, stripped of their debug information"
for pair in "x86/TQCExplorerSvcs.dll $bin/TQCExplorerSvcs.dll" "x64/TQCExplorerSvcs.dll $bin64/TQCExplorerSvcs.dll" \
            "standins/x86/TQStandIns.dll $bin/TQStandIns.dll" "standins/x64/TQStandIns.dll $bin64/TQStandIns.dll"; do
    set -- $pair
    case $1 in *x64*) tools=x86_64-w64-mingw32 ;; *) tools=i686-w64-mingw32 ;; esac
    # The kit's copy less its debug link is the built one less everything
    # but what runs. strip and objcopy date the PE header they write with
    # the clock unless SOURCE_DATE_EPOCH gives a time: both get the same.
    SOURCE_DATE_EPOCH=0 $tools-strip --strip-all -o "$work/built.dll" "$2" &&
        SOURCE_DATE_EPOCH=0 $tools-objcopy --remove-section .gnu_debuglink "$kit/$1" "$work/kit.dll" ||
        fail "$1 cannot be compared"
    cmp -s "$work/kit.dll" "$work/built.dll" || fail "$1 differs from $2"
done

echo "the documents name only paths the kit holds"
sh "$here/kit-paths.sh" "$kit" || fail "the documents and the kit's files disagree"

echo "the documents send the client to no build step of the library's own"
grep -n -e 'make dist' -e '`make ' "$kit/README.md" "$kit/CHANGES.md" "$kit/docs/REFERENCE.md" &&
    fail "the documents name a make target, which a client of the kit does not have"

echo "CHANGES.md's release offers each program, manifest folder, package and the CMake package of the kit"
offers=$(awk '/It offers:$/ { inside = 1; next } inside && /^$/ && seen { exit } inside { seen = 1; print }' "$kit/CHANGES.md")
[ -n "$offers" ] || fail "CHANGES.md has no list after \"It offers:\""
for offered in $(cd "$kit" && find . -name '*.exe' -exec basename {} \; | sort -u) samples/regfree/ samples/explorer/ cmake/; do
    printf '%s\n' "$offers" | tr '\n' ' ' | grep -q -F "$offered" || fail "CHANGES.md's \"It offers\" does not name $offered"
done
# The packages by the names of this version's release: its version, a
# build number, the width.
version_pattern=$(printf '%s' "$TQ_LIBRARY_VERSION" | sed 's/\./\\./g')
for width in x86 x64; do
    printf '%s\n' "$offers" | tr '\n' ' ' | grep -q -E "TQCExplorerSvcs-$version_pattern\.[0-9]+-$width\.msi" ||
        fail "CHANGES.md's \"It offers\" does not name the package TQCExplorerSvcs-$TQ_LIBRARY_VERSION.<build>-$width.msi"
done

echo "the C runtime functions the README names as imported from msvcrt.dll are imported by both DLLs"
named=$(awk '/^statically: /,/^other system DLLs/' "$kit/README.md" | tr '\n' ' ' | sed 's/.*Imported: //; s/and the Windows API.*//' |
    grep -o '`[A-Za-z_]*`' | tr -d '`' | grep -v '^msvcrt$')
[ -n "$named" ] || fail "the README names no C runtime function it imports"
for width in x86 x64; do
    imported=$(x86_64-w64-mingw32-objdump -p "$kit/$width/TQCExplorerSvcs.dll" |
        awk '/DLL Name: msvcrt.dll/ { inside = 1; next } /DLL Name:/ { inside = 0 } inside && NF == 3 { print $3 }')
    for function in $named; do
        printf '%s\n' "$imported" | grep -q -x -F "$function" || fail "$width/TQCExplorerSvcs.dll imports no $function from msvcrt.dll"
    done
done

echo "the explorer's usage and request log line are the program's own texts"
for text in "$(grep -o 'TQExplorer \[--workspace[^`]*' "$kit/README.md" | head -n 1)" "references left: "; do
    for width in x86 x64; do
        x86_64-w64-mingw32-strings -e l "$kit/standins/$width/TQExplorer.exe" | grep -q -F "$text" ||
            fail "standins/$width/TQExplorer.exe holds no text \"$text\""
    done
done
grep -q '`references left: <n>`' "$kit/README.md" || fail "the README does not say what the request log's last line is"

echo "the explorer teaches the GUI thread's habits: OLE initialised, run as the invoker"
for width in x86 x64; do
    explorer="$kit/standins/$width/TQExplorer.exe"
    imports=$(x86_64-w64-mingw32-objdump -p "$explorer" | awk '$NF ~ /^[A-Za-z]/ && NF == 3 { print $3 }')
    printf '%s\n' "$imports" | grep -q -x OleInitialize || fail "$width TQExplorer.exe does not call OleInitialize"
    printf '%s\n' "$imports" | grep -q -x CoInitializeEx && fail "$width TQExplorer.exe initialises COM with CoInitializeEx"
    grep -a -q 'requestedExecutionLevel level="asInvoker"' "$explorer" || fail "$width TQExplorer.exe's manifest asks for no asInvoker level"
done

echo "the imports the README lists are the DLLs' own"
listed=$(grep '^| `TQCExplorerSvcs.dll` |' "$kit/README.md" | cut -d'|' -f3 | tr -d '` ' | tr ',' '\n' | sort -f)
for width in x86 x64; do
    held=$(x86_64-w64-mingw32-objdump -p "$kit/$width/TQCExplorerSvcs.dll" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f)
    [ -n "$listed" ] && [ "$listed" = "$held" ] || fail "$width/TQCExplorerSvcs.dll imports $(echo $held), the README lists $(echo $listed)"
done

echo "the C++ sample builds from the kit's include folders alone"
cd "$kit/samples" || fail "no samples folder"
for pair in "i686-w64-mingw32-g++ client32.exe" "x86_64-w64-mingw32-g++ client64.exe"; do
    set -- $pair
    $1 -municode -Wall -Wextra -Werror -O2 -I../include -I../standins/include client.cpp ../include/TQCExplorerSvcs_i.c \
        ../standins/include/TQStandIns_i.c -lole32 -loleaut32 -luuid -static -o "$2" || fail "$1 cannot build the sample"
done

echo "the reference explorer builds from its folder and the kit's include folder alone"
cd "$kit/samples/explorer" || fail "no samples/explorer folder"
build_explorer() { # <target>: one width, beside the other (the longest step of this test)
    $1-w64-mingw32-windres explorer.rc -O coff -o "explorer-$1.res" || fail "$1 windres cannot compile explorer.rc"
    $1-w64-mingw32-g++ -std=c++17 -municode -mwindows -DUNICODE -D_UNICODE -Wall -Wextra -Werror -O2 -I../../include \
        *.cpp ../../include/TQCExplorerSvcs_i.c "explorer-$1.res" -lcomctl32 -lole32 -loleaut32 -luuid -static \
        -o "TQExplorer-$1.exe" || fail "$1 cannot build the explorer"
}
build_explorer i686 & first=$!
build_explorer x86_64 & second=$!
wait $first; first=$?
wait $second; second=$?
[ $first -eq 0 ] && [ $second -eq 0 ] || fail "the explorer does not build from the kit"
cd "$kit/samples" || fail "no samples folder"

echo "a fresh 64-bit prefix"
fresh_prefix "${TQ_PREFIX_TEMPLATE:-}" "$WINEPREFIX" || fail "no fresh prefix in $WINEPREFIX"
# Wine's services are started detached, so that CTest does not wait on them.
(wineserver -p; wine cmd /c exit) </dev/null >/dev/null 2>&1
classes() { # every class and top-level key of both registry views, sorted
    for key in 'HKLM\Software\Classes' 'HKLM\Software\Classes\CLSID' 'HKLM\Software\Classes\Wow6432Node\CLSID' \
               'HKLM\Software\Classes\TypeLib'; do
        "$wine64" reg query "$key" 2>/dev/null | tr -d '\r' | grep '^HKEY'
    done | sort
}
classes >"$work/before.txt"

echo "TQDatasheetClient's usage is the README's"
for width in "x86 wine" "x64 $wine64"; do
    set -- $width
    usage=$($2 "$kit/standins/$1/TQDatasheetClient.exe" </dev/null 2>&1 | tr -d '\r' | sed -e 's/^usage: *//' -e 's/^ *//')
    [ -n "$usage" ] || fail "$1 TQDatasheetClient.exe prints no usage"
    printf '%s\n' "$usage" | while read -r line; do
        grep -q -x -F "    $line" "$kit/README.md" || { echo "  $line"; exit 1; }
    done || fail "$1 TQDatasheetClient.exe's usage lines (above) are not the README's"
done

echo "the C++ sample without registration: built with its application manifest, the DLLs beside it"
for width in "x86 i686 wine" "x64 x86_64 $wine64"; do
    set -- $width
    regfree="$work/regfree-$1"
    mkdir -p "$regfree"
    cp "$kit/$1/TQCExplorerSvcs.dll" "$kit/standins/$1/TQStandIns.dll" "$kit/standins/$1/TQSampleProject.xml" "$regfree/"
    $2-w64-mingw32-windres -I"$kit/samples/regfree" "$kit/samples/regfree/client.rc" -O coff -o "$regfree/client.res" &&
        $2-w64-mingw32-g++ -municode -O2 -I"$kit/include" -I"$kit/standins/include" "$kit/samples/client.cpp" \
            "$kit/include/TQCExplorerSvcs_i.c" "$kit/standins/include/TQStandIns_i.c" "$regfree/client.res" -lole32 -loleaut32 -luuid -static -o "$regfree/client.exe" ||
        fail "the $1 sample does not build with its application manifest"
    output=$(cd "$regfree" && TQSTANDINS_NO_WINDOWS=1 $3 ./client.exe </dev/null 2>&1)
    rc=$?
    last=$(printf '%s\n' "$output" | tr -d '\r' | grep -v '^$' | tail -n 1)
    [ $rc -eq 0 ] && [ "$last" = "SAMPLE END" ] || { printf '%s\n' "$output"; fail "registration-free $1 sample: $rc, $last"; }
    echo "  client.cpp, $1, registration-free: SAMPLE END"
done
echo "the documents' registration-free threading blocks are what a client gives with nothing registered"
probe="$work/regfree-x86"
cp "$bin/tqc_failureprobe.exe" "$probe/" && cp "$kit/samples/regfree/client-x86.manifest" "$probe/tqc_failureprobe.exe.manifest" ||
    fail "the failure probe cannot be put beside the x86 DLLs"
(cd "$probe" && cmake -DWINE=wine -DPROBE=./tqc_failureprobe.exe -DREGISTRATION_FREE=ON -DDLL="$kit/x86/TQCExplorerSvcs.dll" \
    -DSTANDINS="$kit/standins/x86/TQStandIns.dll" -DREADME="$kit/README.md" -DDOCUMENTS="$kit/README.md" \
    -P "$here/check-quoted.cmake" </dev/null 2>&1) || fail "the README's registration-free blocks and the calls disagree"
# The probe's calls from other apartments build the dual interface's proxy,
# and Wine's marshaler registers the type library on the way (the README's
# Threading section says so): nothing else may change.
classes | grep -v -F 'Classes\TypeLib\{832190E3-A8E0-402A-AEE2-93C25806E97B}' | cmp -s "$work/before.txt" - ||
    fail "the registration-free runs changed the registry"

regsvr() { # <u or empty> : registers or unregisters all four DLLs
    for dll in x86/TQCExplorerSvcs.dll standins/x86/TQStandIns.dll; do
        wine 'C:\windows\syswow64\regsvr32.exe' /s $1 "$kit/$dll" </dev/null >/dev/null 2>&1 || fail "regsvr32 $1 $dll"
    done
    for dll in x64/TQCExplorerSvcs.dll standins/x64/TQStandIns.dll; do
        "$wine64" 'C:\windows\system32\regsvr32.exe' /s $1 "$kit/$dll" </dev/null >/dev/null 2>&1 || fail "regsvr32 $1 $dll"
    done
    tq_settle "regsvr32 $1"
}
echo "registering both widths from the unpacked kit"
regsvr ""
# The kit's keys: what registration added (the script hosts register
# libraries of their own later on, which are not the kit's).
classes | comm -13 "$work/before.txt" - >"$work/kit.txt"
[ -s "$work/kit.txt" ] || fail "registration added no keys"

echo "each type library holds the same members as its DLL: the published interface's 44, as the build's member dump lists them"
# The published interface never changes: its table part holds 44 functions,
# counted by the platform's type information. The member dump and the
# comparison's listing come from one reader, so both must give that number
# too (a new interface of the class adds its own count here).
published=44
members=$(grep -c '^member' "$dump")
[ "$members" = $published ] || fail "$dump lists $members members, the published interface's $published expected"
for width in "x86 wine $bin" "x64 $wine64 $bin64"; do
    set -- $width
    got=$($2 "$3/tqc_tlbcompare.exe" "$kit/$1/TQCExplorerSvcs.tlb" "$kit/$1/TQCExplorerSvcs.dll" </dev/null 2>&1 | tr -d '\r')
    [ "$got" = "TLB SAME $members TABLE $published" ] ||
        fail "$1/TQCExplorerSvcs.tlb: '$got', 'TLB SAME $members TABLE $published' expected"
done

run() { # <label> <width> <command...>: the sample must print its pointer width first, its end marker last, and exit 0
    label=$1 width=$2
    shift 2
    output=$("$@" </dev/null 2>&1)
    rc=$?
    first=$(printf '%s\n' "$output" | tr -d '\r' | grep -v '^$' | head -n 1)
    last=$(printf '%s\n' "$output" | tr -d '\r' | grep -v '^$' | tail -n 1)
    if [ $rc -ne 0 ] || [ "$last" != "SAMPLE END" ] || [ "${first#pointer width: $width bits}" = "$first" ]; then
        printf '%s\n' "$output"
        fail "$label ended with $rc, its first line: $first, its last line: $last"
    fi
    echo "  $label: $first ... SAMPLE END"
}
echo "the samples, with both script hosts and both C++ builds"
export TQSTANDINS_NO_WINDOWS=1
# The hosts as the README's table for Wine gives them: the 32-bit loader runs
# 32-bit programs only, also from system32.
for script in session.vbs session.js; do
    run "$script, 32-bit host" 32 wine 'C:\windows\syswow64\cscript.exe' //nologo $script
    run "$script, system32 host through the 32-bit loader" 32 wine 'C:\windows\system32\cscript.exe' //nologo $script
    run "$script, 64-bit host" 64 "$wine64" 'C:\windows\system32\cscript.exe' //nologo $script
done
run "client.cpp, 32-bit" 32 wine ./client32.exe
run "client.cpp, 64-bit" 64 "$wine64" ./client64.exe

echo "unregistering everything leaves no key of the kit"
regsvr /u
classes | comm -12 "$work/kit.txt" - >"$work/left.txt"
if [ -s "$work/left.txt" ]; then
    cat "$work/left.txt"
    fail "keys of the kit are left after unregistering"
fi
echo "KIT OK: $(wc -l <"$work/kit.txt") keys registered and removed again"
