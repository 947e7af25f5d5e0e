#!/bin/sh
# A crash address resolved as a developer resolves one a customer reports:
# with only the delivered, stripped files of the kit and the symbols archive.
#   Every delivered program and DLL carries no debug section and no symbol
#   table, a CodeView record naming its PDB (no folder) with the GUID and age
#   that PDB has (llvm-pdbutil), a debug link to its DWARF file beside it,
#   and is filed with its PDB in the archive's symbol store under its keys.
#   The platform route: the symbol API (dbghelp, through tqc_symbolprobe)
#   with the symbol path srv*<store> names a few members and an export of
#   each width's DLL from the PDB; llvm-symbolizer with that PDB names the
#   same; without the archive neither names a member.
#   The GNU route: addr2line names the same functions and their source
#   files from the DWARF file.
#   A client that faults inside the library (tqc_crashclient) is named by
#   function from its crash address both ways.
#   The crash-address section of the kit's README: its example addresses
#   name the functions it says.
# Member addresses come from the linker's map of the build (build/bin*/<file>.map).
# Usage: symbols-test.sh <kit archive> <symbols archive> <build/bin> <build/bin64> <64-bit wine loader>
set -u
kit=$1 symbols=$2 bin_32=$3 bin_64=$4 wine64=$5
work=$(mktemp -d /tmp/tq-symbols-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
(cd "$work" && cmake -E tar xf "$kit" && cmake -E tar xf "$symbols") || fail "the archives do not unpack"
# The kit's top folder (cmake/Version.cmake), the build's beside its dist/.
. "$(dirname "$kit")/../deliverables.sh"
root="$work/$TQ_KIT_FOLDER"
store="$root/symbols"
[ -d "$store" ] || fail "the symbols archive has no symbol store $TQ_KIT_FOLDER/symbols/"
llvm=/usr/lib/llvm-16/bin
[ -x $llvm/llvm-pdbutil ] && [ -x $llvm/llvm-symbolizer ] || fail "llvm-16 is missing (make setup installs it)"
command -v i686-w64-mingw32-gdb >/dev/null && command -v x86_64-w64-mingw32-gdb >/dev/null ||
    fail "the mingw-w64 gdb is missing (make setup installs gdb-mingw-w64)"

# dword <file> <offset>: the little-endian 32-bit word there, as a number.
dword() { od -A n -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }
# coff_symbols <file>: NumberOfSymbols of the PE file's COFF header (at
# e_lfanew + 16), read from the bytes themselves. (PointerToSymbolTable
# stays set: the string table of the long section names such as
# .gnu_debuglink lies there.)
coff_symbols() { dword "$1" $(($(dword "$1" 60) + 16)); }

# Every delivered PE file: stripped, its PDB and its debug file named, both
# filed in the store under the keys a debugger computes.
for file in x86/TQCExplorerSvcs.dll x64/TQCExplorerSvcs.dll \
            standins/x86/TQStandIns.dll standins/x86/TQDatasheetClient.exe standins/x86/TQExplorer.exe \
            standins/x64/TQStandIns.dll standins/x64/TQDatasheetClient.exe standins/x64/TQExplorer.exe; do
    case $file in *x64*) tools=x86_64-w64-mingw32 ;; *) tools=i686-w64-mingw32 ;; esac
    name=$(basename "$file")
    stem=${name%.*}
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
    [ -n "$id" ] && [ "$id" = "$debug_id" ] || fail "$file: CodeView record '$id', its debug file's '$debug_id'"
    guid=$(echo "$id" | sed -n 's/.*signature \([0-9a-f]\{32\}\) age \([0-9]*\) pdb \([^)]*\)).*/\1/p' | tr a-f A-F)
    age=$(echo "$id" | sed -n 's/.*signature [0-9a-f]* age \([0-9]*\) pdb .*/\1/p')
    pdb=$(echo "$id" | sed -n 's/.*pdb \([^)]*\)).*/\1/p')
    [ "$pdb" = "$stem.pdb" ] || fail "$file: the CodeView record names the PDB '$pdb', $stem.pdb expected"
    key=$guid$(printf '%X' "$age")
    stored_pdb="$store/$pdb/$key/$pdb"
    [ -f "$stored_pdb" ] || fail "$file: no $pdb/$key/$pdb in the symbol store"
    summary=$($llvm/llvm-pdbutil dump --summary "$stored_pdb") || fail "llvm-pdbutil cannot read $stored_pdb"
    pdb_guid=$(echo "$summary" | sed -n 's/^ *GUID: {\(.*\)}$/\1/p' | tr -d '-')
    pdb_age=$(echo "$summary" | sed -n 's/^ *Age: \([0-9]*\)$/\1/p')
    [ "$pdb_guid" = "$guid" ] && [ "$pdb_age" = "$age" ] ||
        fail "$file: CodeView record $guid age $age, its PDB's GUID $pdb_guid age $pdb_age"
    header=$(dword "$root/$file" 60)
    image_key=$(printf '%08X%x' "$(dword "$root/$file" $((header + 8)))" "$(dword "$root/$file" $((header + 80)))")
    cmp -s "$root/$file" "$store/$name/$image_key/$name" || fail "$file: not in the symbol store as $name/$image_key/$name"
    echo "$file: stripped, $(wc -c <"$root/$file") bytes, $pdb {$guid} age $age, store keys $pdb/$key, $name/$image_key"
done

# to_wine <unix path>: the path as Wine's programs see it.
to_wine() { printf 'Z:%s' "$1" | tr '/' '\\'; }
# symbol_name <width> <name>: the function a symbol names, as a person
# reads it: the 32-bit decoration dropped (the underscore before every
# name, the stdcall suffix) and the name demangled.
symbol_name() {
    case $1 in
    x86) s_tools=i686-w64-mingw32
         s_name=$(printf '%s' "$2" | sed 's/@[0-9]*$//; s/^__Z/_Z/; s/^_\([A-Za-z]\)/\1/; s/^Z/_Z/') ;;
    *) s_tools=x86_64-w64-mingw32 s_name=$2 ;;
    esac
    printf '%s\n' "$s_name" | $s_tools-c++filt -n
}
# probe <width> <symbol path> <dll> <rva>...: tqc_symbolprobe's lines, with
# carriage returns dropped.
probe() {
    case $1 in x64) p_loader=$wine64 p_bin=$bin_64 ;; *) p_loader=wine p_bin=$bin_32 ;; esac
    p_path=$2 p_file=$3
    shift 3
    "$p_loader" "$p_bin/tqc_symbolprobe.exe" "$p_path" "$(to_wine "$p_file")" "$@" </dev/null 2>"$work/probe.err" | tr -d '\r'
}
# probe_names <width> <probe output>: "<rva> <function>+0x<displacement>[ nearest]"
# per address.
probe_names() {
    sed -n 's/^\([0-9a-f]*\) \(.*\)+\(0x[0-9a-f]*\)\( nearest\)*$/\1 \2 \3\4/p' "$2" |
        while read -r rva symbol displacement nearest; do
            echo "$rva $(symbol_name "$1" "$symbol")+$displacement${nearest:+ $nearest}"
        done
}
# symbolize <width> <dll> <address>: the function llvm-symbolizer names.
symbolize() {
    $llvm/llvm-symbolizer --no-demangle --obj="$2" "$3" | head -n 1 >"$work/symbolized" || fail "llvm-symbolizer $2 $3"
    symbol_name "$1" "$(cat "$work/symbolized")"
}
# resolve <tools> <dll> <address>: "function|source file" from the debug
# information the DLL's debug link leads to (the source file relative to
# the source tree).
resolve() {
    $1-addr2line -f -e "$2" "$3" >"$work/resolved" || fail "addr2line $2 $3"
    case $1 in i686*) r_width=x86 ;; *) r_width=x64 ;; esac
    r_function=$(symbol_name $r_width "$(sed -n 1p "$work/resolved")")
    r_source=$(sed -n 2p "$work/resolved" | sed 's/:[0-9?]*\( (discriminator [0-9]*)\)*$//; s,^.*\(userservices/\),\1,')
    echo "$r_function|$r_source"
}

# The members named, each with its mangled name (looked up in the linker's
# map) and source file.
members="_ZN19TQCExplorerServices11GetUnitSetsEP9IDispatchPPw|TQCExplorerServices::GetUnitSets(IDispatch*, wchar_t**)|userservices/tqcexplorersvcs/attributes/unitsets.cpp
_ZN19TQCExplorerServices13GetSubFoldersEP9IDispatchllPPw|TQCExplorerServices::GetSubFolders(IDispatch*, long, long, wchar_t**)|userservices/tqcexplorersvcs/folders/folderqueries.cpp
_ZN19TQCExplorerServices20ListObjectDatasheetsEP9IDispatchlPPw|TQCExplorerServices::ListObjectDatasheets(IDispatch*, long, wchar_t**)|userservices/tqcexplorersvcs/datasheets/listing.cpp
_Z17DirectServiceCallR9CActivityP9IDispatchPKwS4_|DirectServiceCall(CActivity&, IDispatch*, wchar_t const*, wchar_t const*)|userservices/tqcexplorersvcs/core/dataservicecall.cpp"
for width in x86 x64; do
    case $width in x64) tools=x86_64-w64-mingw32 bin=$bin_64 ;; *) tools=i686-w64-mingw32 bin=$bin_32 ;; esac
    dll="$root/$width/TQCExplorerSvcs.dll"
    map="$bin/TQCExplorerSvcs.map"
    [ -f "$map" ] || fail "$width: no linker map $map"
    base=$((0x$($tools-objdump -p "$dll" | sed -n 's/^ImageBase[[:space:]]*//p')))
    # The export table lists DllGetClassObject second (ordinal 2).
    $tools-objdump -p "$dll" | grep -q '^	\[   1\] DllGetClassObject' || fail "$width: DllGetClassObject is not the second export"
    export_rva=$($tools-objdump -p "$dll" | sed -n 's/^	\[   1\] +base\[   2\] \([0-9a-f]*\) Export RVA$/\1/p')
    [ -n "$export_rva" ] || fail "$width: no export address"
    # <rva>|<function>|<source file>, each address its function's first
    # byte (the crash below is an address inside one).
    printf '%x|DllGetClassObject|userservices/tqcexplorersvcs/server/exports.cpp\n' $((0x$export_rva)) >"$work/cases"
    while IFS='|' read -r mangled function source; do
        start=$(awk -v name="$mangled" -v width=$width '{ symbol = $2; if (width == "x86") sub(/^_/, "", symbol); sub(/@[0-9]+$/, "", symbol)
                                          if (symbol == name) { print $3; exit } }' "$map")
        [ -n "$start" ] || fail "$width: $mangled is not in $map"
        printf '%x|%s|%s\n' $((0x$start - base)) "$function" "$source" >>"$work/cases"
    done <<EOF
$members
EOF
    rvas=$(cut -d'|' -f1 "$work/cases" | tr '\n' ' ')

    # The platform's symbol API: the DLL alone in a folder, the store as
    # the symbol path.
    mkdir -p "$work/alone-$width" "$work/empty"
    cp "$dll" "$work/alone-$width/"
    alone="$work/alone-$width/TQCExplorerSvcs.dll"
    probe $width "srv*$(to_wine "$store")" "$alone" $rvas >"$work/with.txt"
    id=$($tools-objdump -p "$dll" | sed -n 's/.*signature \([0-9a-f]*\) age \([0-9]*\) .*/\1 \2/p' | tr a-f A-F)
    expected_module="module pdb $(echo "$id" | sed 's/ .*//')$(printf '%X' "$(echo "$id" | cut -d' ' -f2)") TQCExplorerSvcs.pdb"
    [ "$(grep '^module ' "$work/with.txt")" = "$expected_module" ] ||
        { cat "$work/with.txt" "$work/probe.err"; fail "$width: dbghelp did not load the PDB from the store: '$expected_module' expected"; }
    probe_names $width "$work/with.txt" >"$work/with-names.txt"
    # Without the archive: the module has no PDB and no member is named.
    probe $width "srv*$(to_wine "$work/empty")" "$alone" $rvas >"$work/without.txt"
    grep -q '^module pdb ' "$work/without.txt" && fail "$width: dbghelp found a PDB without the archive"
    # llvm-symbolizer with the PDB from the store beside the DLL, and without.
    mkdir -p "$work/pdb-$width"
    cp "$dll" "$work/pdb-$width/"
    cp "$store/TQCExplorerSvcs.pdb/$(grep '^module ' "$work/with.txt" | cut -d' ' -f3)/TQCExplorerSvcs.pdb" "$work/pdb-$width/"
    while IFS='|' read -r rva function source; do
        line=$(grep "^$rva " "$work/with-names.txt")
        [ "$line" = "$rva $function+0x0" ] || fail "$width: dbghelp names 0x$rva '$line', '$function+0x0' expected"
        address=$(printf '0x%x' $((base + 0x$rva)))
        symbolized=$(symbolize $width "$work/pdb-$width/TQCExplorerSvcs.dll" "$address")
        [ "$symbolized" = "$function" ] || fail "$width: llvm-symbolizer names $address '$symbolized', dbghelp '$function'"
        # addr2line one byte in: the line table may start a function's lines after its first byte.
        inside=$(printf '0x%x' $((base + 0x$rva + 1)))
        got=$(resolve $tools "$dll" "$inside")
        [ "$got" = "$function|$source" ] || fail "$width: addr2line names $inside '$got', '$function|$source' expected"
        echo "$width: +0x$rva ($address) -> $function: dbghelp from the store, llvm-symbolizer, addr2line ($source)"
        case $function in DllGetClassObject) continue ;; esac
        grep -q "^$rva none$" "$work/without.txt" || grep "^$rva " "$work/without.txt" | grep -v -q -F "$function" ||
            fail "$width: without the archive dbghelp names 0x$rva: $(grep "^$rva " "$work/without.txt")"
        without=$($llvm/llvm-symbolizer --obj="$alone" "$address" 2>/dev/null | head -n 1)
        [ "$without" = "??" ] || fail "$width: without the PDB llvm-symbolizer names $address '$without'"
        mv "$dll.debug" "$work/aside.debug"
        got=$(resolve $tools "$dll" "$inside")
        mv "$work/aside.debug" "$dll.debug"
        [ "$got" = "??|??" ] || fail "$width: $address resolves without the debug file: '$got'"
    done <"$work/cases"
    echo "$width: without the archive: $(grep '^module ' "$work/without.txt"); no member named by dbghelp, llvm-symbolizer or addr2line"

    # A client that faults inside the library: its crash address, module
    # and offset as a crash report gives them, named from the archive.
    case $width in x64) loader=$wine64 ;; *) loader=wine ;; esac
    "$loader" "$bin/tqc_crashclient.exe" "$(to_wine "$dll")" </dev/null >"$work/crash.txt" 2>"$work/crash.err"
    rc=$?
    crash=$(tr -d '\r' <"$work/crash.txt")
    [ $rc = 3 ] || { cat "$work/crash.err"; fail "$width: the crash client exited with $rc: $crash"; }
    rva=$(echo "$crash" | sed -n 's/^crash C0000005 TQCExplorerSvcs\.dll+0x\([0-9a-f]*\)$/\1/p')
    [ -n "$rva" ] || fail "$width: no access violation in the library reported: '$crash'"
    probe $width "srv*$(to_wine "$store")" "$alone" "$rva" >"$work/crash-with.txt"
    named=$(probe_names $width "$work/crash-with.txt" | sed "s/^$rva //; s/+0x[0-9a-f]*\( nearest\)*$//")
    expected="DirectServiceCall(CActivity&, IDispatch*, wchar_t const*, wchar_t const*)"
    [ "$named" = "$expected" ] || { cat "$work/crash-with.txt"; fail "$width: the crash at +0x$rva is named '$named', '$expected' expected"; }
    address=$(printf '0x%x' $((base + 0x$rva)))
    symbolized=$(symbolize $width "$work/pdb-$width/TQCExplorerSvcs.dll" "$address")
    got=$(resolve $tools "$dll" "$address")
    [ "$symbolized" = "$expected" ] && [ "$got" = "$expected|userservices/tqcexplorersvcs/core/dataservicecall.cpp" ] ||
        fail "$width: the crash at $address: llvm-symbolizer '$symbolized', addr2line '$got'"
    echo "$width: $crash -> $(grep "^$rva " "$work/crash-with.txt" | cut -d' ' -f2-) = $named (dbghelp, llvm-symbolizer, addr2line)"
    cp "$work/cases" "$work/cases-$width"
done

# The README's examples: every addr2line command of the crash-address
# section, run as written in the unpacked kit with the symbols archive over
# it, ends with the function and the source file the section names, and every
# module offset it gives for the platform route is that function in
# dbghelp from the store.
# The kit's copy holds this build's addresses (kit/crashexamples.cmake).
readme="$root/README.md"
section=$(awk '/^## Resolving a crash address$/ { inside = 1; next } inside && /^## / { exit } inside' "$readme")
[ -n "$section" ] || fail "$readme has no section 'Resolving a crash address'"
expected="TQCExplorerServices::GetUnitSets(IDispatch*, wchar_t**)"
examples=0
for width in x86 x64; do
    case $width in x64) tools=x86_64-w64-mingw32 ;; *) tools=i686-w64-mingw32 ;; esac
    rva=$(grep -F "|$expected|" "$work/cases-$width" | cut -d'|' -f1)
    base=$((0x$($tools-objdump -p "$root/$width/TQCExplorerSvcs.dll" | sed -n 's/^ImageBase[[:space:]]*//p')))
    right="$(printf '0x%x' $((base + 0x$rva + 16))) (+0x$(printf '%x' $((0x$rva + 16))))"
    echo "$section" | grep "^    $tools-addr2line .* -e $width/TQCExplorerSvcs\.dll " >"$work/commands" || true
    while read -r command; do
        (cd "$root" && sh -c "$command") >"$work/example.txt" 2>&1
        # The last pair of lines: the function the address lies in (the
        # pairs before it are what was inlined there).
        function=$(tail -n 2 "$work/example.txt" | sed -n 1p)
        source=$(tail -n 1 "$work/example.txt")
        [ "$function" = "$expected" ] && case $source in */userservices/tqcexplorersvcs/attributes/unitsets.cpp:*) true ;; *) false ;; esac ||
            fail "$readme: '$command' prints '$function' '$source'; GetUnitSets+0x10 is $right in this build (kit/crashexamples.cmake writes it into the kit's README)"
        echo "$readme: $command -> $function, $source"
        examples=$((examples + 1))
    done <"$work/commands"
    echo "$section" | grep "^    $tools-gdb -batch .* $width/TQCExplorerSvcs\.dll$" >"$work/commands" || true
    while read -r command; do
        (cd "$root" && sh -c "$command" </dev/null) >"$work/example.txt" 2>&1
        first=$(sed -n 1p "$work/example.txt")
        case $first in "0x"*" is in $expected"*" (userservices/tqcexplorersvcs/"*) ;;
        *) fail "$readme: '$command' prints '$first'; GetUnitSets+0x10 is $right in this build (kit/crashexamples.cmake writes it into the kit's README)" ;; esac
        echo "$readme: $command -> $first"
        examples=$((examples + 1))
    done <"$work/commands"
    for offset in $(echo "$section" | sed -n "s/.*TQCExplorerSvcs+0x\([0-9a-f]*\)\` ($width).*/\1/p"); do
        probe $width "srv*$(to_wine "$store")" "$work/alone-$width/TQCExplorerSvcs.dll" "$offset" >"$work/example.txt"
        named=$(probe_names $width "$work/example.txt" | sed "s/^$offset //; s/+0x[0-9a-f]*\( nearest\)*$//")
        [ "$named" = "$expected" ] ||
            fail "$readme: the $width example TQCExplorerSvcs+0x$offset is '$named'; GetUnitSets+0x10 is $right in this build (kit/crashexamples.cmake writes it into the kit's README)"
        echo "$readme: TQCExplorerSvcs+0x$offset ($width) -> $named"
        examples=$((examples + 1))
    done
done
[ $examples -ge 6 ] || fail "$readme: $examples example addresses checked, 6 expected (addr2line, gdb and the symbol path, both widths)"
echo "$readme: $examples examples name GetUnitSets"
echo "SYMBOLS OK"
