#!/bin/sh
# What a client checks a release with. SHA256SUMS beside the archives
# names this build's archives and packages (build/deliverables.sh), each once, with its
# SHA-256 (sha256sum -c passes; a changed byte fails it). The kit's
# THIRD-PARTY-NOTICES names every program and DLL of the kit with the
# runtime libraries linked into it, as the public symbols of each file's PDB
# (in the symbols archive's store) show them, and carries the notice of each
# library named: the GCC Runtime Library Exception, the mingw-w64 runtime's
# licence, winpthreads' licence.
# Usage: release-test.sh <work folder> <build/dist>
set -u
work=$1 dist=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
fail() { echo "FAILED: $*"; exit 1; }

# The checksums.
[ -f "$dist/SHA256SUMS" ] || fail "no SHA256SUMS in $dist (make dist)"
. "$dist/../deliverables.sh"
for suffix in .zip -symbols.zip -x86.msi -x64.msi; do echo "$TQ_DELIVERABLE_NAME$suffix"; done | sort >"$work/delivered.txt"
sed 's/^[0-9a-f]\{64\}  //' "$dist/SHA256SUMS" >"$work/listed.txt"
cmp -s "$work/delivered.txt" "$work/listed.txt" ||
    { diff "$work/delivered.txt" "$work/listed.txt"; fail "SHA256SUMS does not list exactly this build's files (<: delivered, >: listed)"; }
grep -v -q -E '^[0-9a-f]{64}  [^ /]+$' "$dist/SHA256SUMS" && fail "SHA256SUMS has a line that is not '<hash>  <file>'"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails"
# One changed byte in a copy is caught.
mkdir "$work/changed"
(cd "$dist" && cp SHA256SUMS $(cat "$work/delivered.txt") "$work/changed/")
first=$(head -n 1 "$work/delivered.txt")
printf 'X' | dd of="$work/changed/$first" bs=1 seek=100 conv=notrunc 2>/dev/null
(cd "$work/changed" && sha256sum --quiet -c SHA256SUMS) >"$work/changed.log" 2>&1 &&
    fail "sha256sum -c passes with a changed byte in $first"
grep -q "^$first: FAILED" "$work/changed.log" || fail "sha256sum -c names no failure of $first: $(cat "$work/changed.log")"
echo "SHA256SUMS: $(wc -l <"$work/listed.txt") delivered files, each verified; a changed byte in $first fails"

# The notices against what each delivered file links.
kit_archive=$(grep -v -e '-symbols\.zip$' "$work/delivered.txt" | grep '\.zip$' | head -n 1)
symbols_archive=$(grep -e '-symbols\.zip$' "$work/delivered.txt" | head -n 1)
mkdir "$work/kit" "$work/symbols"
(cd "$work/kit" && cmake -E tar xf "$dist/$kit_archive") && (cd "$work/symbols" && cmake -E tar xf "$dist/$symbols_archive") ||
    fail "cannot unpack $kit_archive and $symbols_archive"
kit=$(ls -d "$work/kit"/*/ | head -n 1)
notices="$kit/THIRD-PARTY-NOTICES"
[ -f "$notices" ] || fail "the kit holds no THIRD-PARTY-NOTICES"
symbols=$(ls -d "$work/symbols"/*/ | head -n 1)
# "    <path>, <path>: <library>, <library>" lines, one row a path.
sed -n 's/^    \([a-z][^ :]*\.\(dll\|exe\)\(, [^ :]*\)*\): \(.*\)$/\1|\4/p' "$notices" | while IFS='|' read -r paths libraries; do
    for path in $(printf '%s' "$paths" | tr ',' ' '); do echo "$path|$libraries"; done
done | sort >"$work/named.txt"
problems=0
(cd "$kit" && find . -name '*.dll' -o -name '*.exe' | sed 's|^\./||' | sort) >"$work/programs.txt"
while read -r path; do
    case $path in *x64/*) objdump=x86_64-w64-mingw32-objdump ;; *) objdump=i686-w64-mingw32-objdump ;; esac
    # The linker writes no COFF symbol table beside a PDB: the public
    # symbols are read from the PDB the file names, in the archive's store.
    record=$($objdump -p "$kit/$path" | sed -n 's/.*(format RSDS signature \([0-9a-f]*\) age \([0-9a-f]*\) pdb \([^)]*\)).*/\1\2 \3/p')
    key=$(printf '%s' "${record%% *}" | tr 'abcdef' 'ABCDEF') pdb_name=${record#* }
    pdb="$symbols/symbols/$pdb_name/$key/$pdb_name"
    [ -n "$record" ] && [ -f "$pdb" ] || { echo "NOTICES: no PDB in $symbols_archive for $path ($record)"; problems=$((problems + 1)); continue; }
    /usr/lib/llvm-16/bin/llvm-pdbutil dump --publics "$pdb" 2>/dev/null |
        sed -n 's/.*S_PUB32 .*`\(.*\)`$/0 T \1/p' >"$work/symbols.txt"
    [ -s "$work/symbols.txt" ] || { echo "NOTICES: llvm-pdbutil reads no public symbol from $pdb"; problems=$((problems + 1)); continue; }
    linked=""
    grep -q -E ' [Tt] _?(__gxx_personality_(v0|seh0|sj0)|_Unwind_Resume)$' "$work/symbols.txt" && linked="GCC runtime libraries"
    grep -q -E ' [Tt] _?(__mingw_[a-z_]+|_?mingw_[a-z_]+)$' "$work/symbols.txt" && linked="${linked:+$linked, }mingw-w64 runtime"
    grep -q -E ' [Tt] _?pthread_(mutex_lock|create|once)$' "$work/symbols.txt" && linked="${linked:+$linked, }winpthreads"
    named=$(grep -F "$path|" "$work/named.txt" | cut -d'|' -f2)
    if [ "$named" != "$linked" ]; then
        echo "NOTICES: $path links '$linked', THIRD-PARTY-NOTICES names '$named'"
        problems=$((problems + 1))
    else
        echo "  $path: $linked"
    fi
done <"$work/programs.txt"
cut -d'|' -f1 "$work/named.txt" | comm -23 - "$work/programs.txt" | while read -r path; do
    echo "NOTICES: THIRD-PARTY-NOTICES names $path, which the kit does not hold"
done | tee "$work/extra.txt"
[ -s "$work/extra.txt" ] && problems=$((problems + 1))
# Each library named has its notice.
for notice in "GCC RUNTIME LIBRARY EXCEPTION|GCC runtime libraries" "Zope Public License|mingw-w64 runtime" \
              "Permission is hereby granted, free of charge|winpthreads"; do
    text=${notice%|*} library=${notice#*|}
    if grep -q -F "$library" "$work/named.txt" && ! grep -q -F "$text" "$notices"; then
        echo "NOTICES: $library is linked but THIRD-PARTY-NOTICES lacks its notice ('$text')"
        problems=$((problems + 1))
    fi
done
[ $problems -eq 0 ] || fail "THIRD-PARTY-NOTICES does not match what is linked"
echo "RELEASE OK: $(wc -l <"$work/programs.txt") programs and DLLs, each with the notices of what it links"
rm -rf "$work"
