#!/bin/sh
# The kit's documents name only what the kit holds: the file tree of its
# README lists exactly the files of the unpacked kit, and every kit path the
# documents name in backticks or links (x86/..., standins\x64\..., ../include/...,
# <width> standing for x86 and x64) exists.
# Usage: kit-paths.sh <unpacked kit folder>
set -u
kit=$1
problems=0
missing() { echo "KIT PATHS: $*"; problems=$((problems + 1)); }

# The tree under "    <the kit's top folder>/" (TQCExplorerSvcs-380.0/) in
# the README: one entry a line, four blanks deeper per folder level, names
# before the description column; a line of "a, b, c" names several files.
awk -v top="    $(basename "$kit")/" '
    $0 == top { inside = 1; next }
    inside && /^$/ { exit }
    inside {
        match($0, /^ */); depth = RLENGTH / 4 - 2
        if (RLENGTH >= 30) next                    # a description continued
        rest = substr($0, RLENGTH + 1)
        while (match(rest, /^[^ ,]+,  ?/)) {       # "a, b, c   description"
            names[++n] = substr(rest, 1, RLENGTH); sub(/, *$/, "", names[n])
            rest = substr(rest, RLENGTH + 1)
        }
        split(rest, words, " "); names[++n] = words[1]
        for (i = 1; i <= n; i++) {
            name = names[i]
            if (name ~ /\/$/) { folder[depth] = name; continue }
            path = ""
            for (d = 0; d < depth; d++) path = path folder[d]
            print path name
        }
        n = 0
    }
' "$kit/README.md" | sort >"$kit/../listed.txt"
[ -s "$kit/../listed.txt" ] || missing "README.md shows no file tree under \"    $(basename "$kit")/\", the kit's top folder"
(cd "$kit" && find . -type f | sed 's|^\./||' | sort) >"$kit/../held.txt"
comm -23 "$kit/../listed.txt" "$kit/../held.txt" | while read -r path; do echo "KIT PATHS: README.md lists $path, which the kit does not hold"; done
comm -13 "$kit/../listed.txt" "$kit/../held.txt" | while read -r path; do echo "KIT PATHS: the kit holds $path, which README.md does not list"; done
[ "$(comm -3 "$kit/../listed.txt" "$kit/../held.txt" | wc -l)" -eq 0 ] || problems=$((problems + 1))

# Paths named in backticks or as link targets, in every document of the kit.
for document in README.md CHANGES.md docs/REFERENCE.md; do
    grep -o -e '`[^`]*`' -e '](\([^)]*\))' "$kit/$document" | tr -d '`()]' | tr ' ' '\n' |
        sed -e 's/^-I//' -e 's|\\|/|g' -e 's|^\.\./||' -e 's/[,.;:]$//' |
        grep -E '^(x86|x64|include|standins|samples|docs)/' | sort -u |
        while read -r path; do
            for width in x86 x64; do
                expanded=$(printf '%s' "$path" | sed "s/<width>/$width/g")
                [ -e "$kit/$expanded" ] || echo "KIT PATHS: $document names $path, which the kit does not hold"
            done
        done
done >"$kit/../named.txt"
if [ -s "$kit/../named.txt" ]; then
    sort -u "$kit/../named.txt"
    problems=$((problems + 1))
fi
# Source files named in the kit's own texts and comments ("the plan's form
# is in x.h") are files the kit holds; names in angle brackets (<windows.h>)
# and import lines are the platform's.
(cd "$kit" && find . -type f \( -name '*.idl' -o -name '*.h' -o -name '*.c' -o -name '*.cpp' -o -name '*.rc' -o -name '*.md' \
        -o -name '*.manifest' -o -name '*.vbs' -o -name '*.js' -o -name '*.cmake' \) | sort |
    while read -r file; do
        grep -v '^[[:space:]]*import[[:space:]]' "$file" | grep -oE '(^|[^<A-Za-z0-9_./])[A-Za-z][A-Za-z0-9_]*\.(h|idl|c|cpp)\b' |
            sed -E 's/^[^A-Za-z]//' | sort -u | while read -r name; do
                [ -n "$(find . -name "$name" | head -n 1)" ] || echo "KIT PATHS: ${file#./} names $name, which the kit does not hold"
            done
    done) >"$kit/../sources.txt"
if [ -s "$kit/../sources.txt" ]; then
    cat "$kit/../sources.txt"
    problems=$((problems + 1))
fi
[ "$problems" -eq 0 ] || exit 1
echo "KIT PATHS OK: $(wc -l <"$kit/../held.txt") files listed and held"
