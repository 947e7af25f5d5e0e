#!/bin/sh
# Windows Installer's component rules across packages: a component
# identifier that appears in more than one of the given packages has the
# same attributes (32- or 64-bit, registry key path), the same folder
# (resolved to TARGETDIR, the standard folders by name) and the same
# resources (its files by name, its registry rows with their values) in
# each. Prints one line per component identifier the packages share.
# Usage: component-rules.sh <package.msi>...
set -u
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
index=0
for package in "$@"; do
    index=$((index + 1))
    for table in Component Directory Registry File; do
        # Tables a package lacks read as empty; the first three lines are headers.
        msiinfo export "$package" $table 2>/dev/null | tr -d '\r' | tail -n +4 >"$work/$index.$table"
    done
    # <component identifier>|<attributes>|<folder>|<files>|<registry rows>
    awk -F'\t' -v dir="$work/$index.Directory" -v reg="$work/$index.Registry" -v files="$work/$index.File" '
        BEGIN {
            while ((getline line < dir) > 0) {
                split(line, d, "\t"); parent[d[1]] = d[2]
                name = d[3]; sub(/^[^|]*\|/, "", name); named[d[1]] = (name == "." ? d[1] : name)
            }
            while ((getline line < reg) > 0) {
                split(line, r, "\t"); rows[r[6]] = rows[r[6]] " " r[2] ":" r[3] ":" r[4] "=" r[5]
            }
            while ((getline line < files) > 0) {
                split(line, f, "\t"); name = f[3]; sub(/^[^|]*\|/, "", name); held[f[2]] = held[f[2]] " " name
            }
        }
        function folder(id) { return id == "TARGETDIR" || id == "" ? "TARGETDIR" : folder(parent[id]) "/" named[id] }
        { print $2 "|" $4 "|" folder($3) "|" held[$1] "|" rows[$1] }' "$work/$index.Component" |
        sort >"$work/$index.components"
done
cat "$work"/*.components | cut -d'|' -f1 | sort | uniq -d >"$work/shared"
[ -s "$work/shared" ] || { echo "COMPONENT RULES: the packages share no component"; exit 1; }
problems=0
while read -r id; do
    grep -h -F "$id|" "$work"/*.components | sort -u >"$work/forms"
    if [ "$(wc -l <"$work/forms")" -ne 1 ]; then
        echo "COMPONENT RULES: $id differs between the packages:"
        cut -c1-400 "$work/forms" | sed 's/^/    /'
        problems=$((problems + 1))
    else
        echo "  $id: $(grep -l -F "$id|" "$work"/*.components | wc -l) packages, attributes $(cut -d'|' -f2 "$work/forms"), $(cut -d'|' -f3 "$work/forms")"
    fi
done <"$work/shared"
[ $problems -eq 0 ] || exit 1
echo "COMPONENT RULES OK: $(wc -l <"$work/shared") shared components"
