#!/bin/sh
# A crash address resolved as a developer resolves one a customer reports:
# with only the delivered, stripped DLL of the kit and the symbols archive.
# For each width the address of an exported function (read from the stripped
# DLL's own export table) and one inside a member function (from the build's
# symbol table, as a crash report would give it) resolve to the function's
# name and its source file; without the debug file they do not. Each
# delivered program and DLL carries no debug section, a debug link naming
# its debug file beside it, and the same build identifier as that file.
# Usage: symbols-test.sh <kit archive> <symbols archive> <build/bin> <build/bin64>
set -u
kit=$1 symbols=$2 bin_32=$3 bin_64=$4
work=$(mktemp -d /tmp/tq-symbols-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
(cd "$work" && cmake -E tar xf "$kit" && cmake -E tar xf "$symbols") || fail "the archives do not unpack"
# The kit's top folder (cmake/Version.cmake), the build's beside its dist/.
. "$(dirname "$kit")/../deliverables.sh"
root="$work/$TQ_KIT_FOLDER"

# coff_symbols <file>: NumberOfSymbols of the PE file's COFF header (at
# e_lfanew + 16), read from the bytes themselves. (PointerToSymbolTable
# stays set: the string table of the long section names such as
# .gnu_debuglink lies there.)
coff_symbols() {
    header=$(od -A n -t u4 -j 60 -N 4 "$1" | tr -d ' ')
    od -A n -t u4 -j $((header + 16)) -N 4 "$1" | tr -d ' '
}

# Every delivered PE file: stripped (no debug section, no COFF symbol
# table), linked to its debug file, same build id.
for file in x86/TQCExplorerSvcs.dll x64/TQCExplorerSvcs.dll \
            standins/x86/TQStandIns.dll standins/x86/TQDatasheetClient.exe standins/x86/TQExplorer.exe \
            standins/x64/TQStandIns.dll standins/x64/TQDatasheetClient.exe standins/x64/TQExplorer.exe; do
    case $file in *x64*) tools=x86_64-w64-mingw32 ;; *) tools=i686-w64-mingw32 ;; esac
    name=$(basename "$file")
    [ -f "$root/$file.debug" ] || fail "$file: no $file.debug in the symbols archive"
    $tools-objdump -h "$root/$file" | grep -q ' \.debug_' && fail "$file: debug sections left"
    symbols=$(coff_symbols "$root/$file")
    [ "$symbols" = 0 ] || fail "$file: a COFF symbol table of $symbols symbols is left"
    $tools-objdump -t "$root/$file" | grep -q -x 'no symbols' || fail "$file: objdump lists symbols"
    $tools-objdump -h "$root/$file.debug" | grep -q ' \.debug_info ' || fail "$file.debug: no debug information"
    link=$($tools-objdump -s -j .gnu_debuglink "$root/$file" | sed -n 's/^ [0-9a-f]* [0-9a-f ]*  //p' | tr -d '\n')
    case $link in "$name.debug."*) ;; *) fail "$file: debug link '$link', $name.debug expected" ;; esac
    id=$($tools-objdump -p "$root/$file" | grep 'format RSDS')
    debug_id=$($tools-objdump -p "$root/$file.debug" | grep 'format RSDS')
    [ -n "$id" ] && [ "$id" = "$debug_id" ] || fail "$file: build id '$id', its debug file's '$debug_id'"
    echo "$file: stripped, no symbol table, $(wc -c <"$root/$file") bytes, linked to $name.debug ($(echo "$id" | sed 's/.*signature \([0-9a-f]*\).*/\1/'))"
done

# resolve <tools> <dll> <address>: "function|source file" from the debug
# information the DLL's debug link leads to (stdcall suffixes dropped, names
# demangled, the source file relative to the source tree).
resolve() {
    $1-addr2line -f -e "$2" "$3" >"$work/resolved" || fail "addr2line $2 $3"
    function=$(sed -n 1p "$work/resolved" | sed 's/@[0-9]*$//' | $1-c++filt -n)
    source=$(sed -n 2p "$work/resolved" | sed 's/:[0-9?]*\( (discriminator [0-9]*)\)*$//; s,^.*\(userservices/\),\1,')
    echo "$function|$source"
}
for width in x86 x64; do
    case $width in x64) tools=x86_64-w64-mingw32 bin=$bin_64 ;; *) tools=i686-w64-mingw32 bin=$bin_32 ;; esac
    dll="$root/$width/TQCExplorerSvcs.dll"
    base=$($tools-objdump -p "$dll" | sed -n 's/^ImageBase[[:space:]]*//p')
    # The export table lists DllGetClassObject second (ordinal 2).
    $tools-objdump -p "$dll" | grep -q '^	\[   1\] DllGetClassObject' || fail "$width: DllGetClassObject is not the second export"
    rva=$($tools-objdump -p "$dll" | sed -n 's/^	\[   1\] +base\[   2\] \([0-9a-f]*\) Export RVA$/\1/p')
    [ -n "$base" ] && [ -n "$rva" ] || fail "$width: no image base or export address"
    exported=$(printf '0x%x' $((0x$base + 0x$rva + 4)))
    # The member's address from the build's own symbol table.
    start=$($tools-nm "$bin/TQCExplorerSvcs.dll" | sed -n 's/^\([0-9a-f]*\) T _*ZN19TQCExplorerServices11GetUnitSetsEP9IDispatchPPw\(@12\)*$/\1/p')
    [ -n "$start" ] || fail "$width: GetUnitSets is not in the build's symbol table"
    member=$(printf '0x%x' $((0x$start + 1)))
    for case in "$exported|DllGetClassObject|userservices/tqcexplorersvcs/server/exports.cpp" \
                "$member|TQCExplorerServices::GetUnitSets(IDispatch*, wchar_t**)|userservices/tqcexplorersvcs/attributes/unitsets.cpp"; do
        address=${case%%|*} expected=${case#*|}
        got=$(resolve $tools "$dll" "$address")
        [ "$got" = "$expected" ] || fail "$width: $address resolves to '$got', '$expected' expected"
        echo "$width: $address -> $(cat "$work/resolved" | tr '\n' ' ')"
    done
    # Without the symbols archive the same address stays unresolved.
    mv "$dll.debug" "$work/aside.debug"
    got=$(resolve $tools "$dll" "$member")
    [ "$got" = "??|??" ] || fail "$width: $member resolves without the debug file: '$got'"
    mv "$work/aside.debug" "$dll.debug"
    echo "$width: without the debug file, $member -> ??"
done
echo "SYMBOLS OK"
