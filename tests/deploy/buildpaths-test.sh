#!/bin/sh
# No delivered file names a folder of the build machine: every file of the
# kit archive, the symbols archive (its DWARF files, PDBs and symbol store)
# and the installer packages is searched for the source and the
# build folder, with forward and back slashes, as 8-bit text and as UTF-16
# (the source positions in the DLLs are wide strings) at either byte offset.
# The search is first shown to find such a path in a file made for it.
# Usage: buildpaths-test.sh <kit archive> <folder of the packages> <source folder> <build folder>
set -u
archive=$1 packages=$2 source_dir=$3 build_dir=$4
work=$(mktemp -d /tmp/tq-paths-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# The folders as they may be written: /work/x and \work\x (Z:\work\x under Wine),
# each as a whole path: not the tail of a longer one (a source folder named
# /src is not named by "winpthreads/src/rwlock.c" in the runtime's texts), and
# followed by a separator or the end of the text.
for dir in "$source_dir" "$build_dir"; do
    printf '%s\n' "$dir"
    printf '%s\n' "$dir" | tr '/' '\\'
done | sort -u | sed -e 's/[][\\.*^$+?(){}|]/\\&/g' \
    -e 's/^/(^|[^A-Za-z0-9._\/\\-])/' -e 's/$/([\/\\]|[^A-Za-z0-9._-]|$)/' >"$work/patterns.txt"

# names_a_folder <file>: true when the file holds one of the patterns.
names_a_folder() {
    LC_ALL=C grep -a -q -E -f "$work/patterns.txt" "$1" && return 0
    iconv -c -f UTF-16LE -t UTF-8 <"$1" 2>/dev/null | LC_ALL=C grep -a -q -E -f "$work/patterns.txt" && return 0
    tail -c +2 "$1" | iconv -c -f UTF-16LE -t UTF-8 2>/dev/null | LC_ALL=C grep -a -q -E -f "$work/patterns.txt"
}

# The search finds a wide path with back slashes behind an odd number of bytes.
printf 'MZ\001' >"$work/probe.bin"
printf 'Z:%s\\core\\x.cpp' "$(printf '%s' "$source_dir" | tr '/' '\\')" | iconv -f UTF-8 -t UTF-16LE >>"$work/probe.bin"
names_a_folder "$work/probe.bin" || fail "the search does not find a wide path in $work/probe.bin"
printf 'no path here, nor in %s' "/x$source_dir/y.c" >"$work/clean.bin"
names_a_folder "$work/clean.bin" && fail "the search finds a path where there is none"

mkdir "$work/kit"
(cd "$work/kit" && cmake -E tar xf "$archive") || fail "$archive does not unpack"
symbols=$(ls "$packages"/*-symbols.zip 2>/dev/null | head -n 1)
[ -n "$symbols" ] || fail "no symbols archive in $packages"
mkdir "$work/symbols"
(cd "$work/symbols" && cmake -E tar xf "$symbols") || fail "$symbols does not unpack"
find "$work/kit" "$work/symbols" -type f | sort >"$work/files.txt"
ls "$packages"/*.msi >>"$work/files.txt" 2>/dev/null || fail "no installer packages in $packages"
count=0
found=""
while read -r file; do
    count=$((count + 1))
    if names_a_folder "$file"; then
        found="$found ${file#$work/}"
    fi
done <"$work/files.txt"
[ -z "$found" ] || fail "files naming $source_dir or $build_dir:$found"
echo "BUILD PATHS OK: none of $count delivered files names the source or the build folder"
