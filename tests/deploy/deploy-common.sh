# Sourced by the deployment tests: a fresh 64-bit Wine prefix in the given
# folder, copied on every run from the run's template prefix
# ($TQ_PREFIX_TEMPLATE, prefix-template.sh), with Wine's services started
# detached (so that CTest does not wait on them) and stopped on exit; the
# folder and its prefix removed when the test passes and kept, the prefix's
# path printed, when it fails; helpers that run a program of either width and read what the
# registry holds; and what the activation probe prints when it reaches the
# class and when it does not.
# Usage: work=<folder> wine64=<64-bit wine loader>; . deploy-common.sh
. "$(dirname "$0")/prefix-template.sh"
tq_prefix_environment "$work/prefix"
rm -rf "$work" && mkdir -p "$work" || exit 1
tq_remove_when_passed "$work"
fail() { echo "FAILED: $*"; exit 1; }
fresh_prefix "${TQ_PREFIX_TEMPLATE:-}" "$WINEPREFIX" || fail "no fresh prefix in $WINEPREFIX"
(wineserver -p; wine cmd /c exit) </dev/null >/dev/null 2>&1

# loader_<width>, system_<width>: what belongs to each width (32 or 64).
loader_32=wine loader_64=$wine64
system_32='C:\windows\syswow64' system_64='C:\windows\system32'
unix_system_32="$WINEPREFIX/drive_c/windows/syswow64" unix_system_64="$WINEPREFIX/drive_c/windows/system32"
loader() { eval echo "\$loader_$1"; }
system() { eval echo "\$system_$1"; }

# classes <file>: every key and value under the machine's classes, both
# views, one line each ("[key] value"), sorted, as the 64-bit reg sees them.
# Each export goes to a file of its own name: the Wine server closes a
# process's handles only after the shell has seen it end, so a reg export
# overwriting the file the last one wrote can still find it open there
# (reg's exclusive open then fails). Its messages go to a file, not a pipe,
# which a Wine process it started would hold open.
classes() {
    export_file=$(mktemp --suffix=.reg "$work/export-XXXXXX") || fail "no file for reg export in $work"
    (cd "$work" && "$wine64" reg export 'HKLM\Software\Classes' "$(basename "$export_file")" /y </dev/null >"$export_file.log" 2>&1) ||
        fail "reg export of the machine's classes: exit $?, its output: '$(tr -d '\r' <"$export_file.log" | tr '\n' ' ')'"
    iconv -f UTF-16LE -t UTF-8 "$export_file" | tr -d '\r' | sed '1s/^\xEF\xBB\xBF//' | awk '
        /^\[/ { key = $0; print key; next }
        /^$/ || /^Windows Registry Editor/ { next }
        { print key " " $0 }' | sort >"$1"
    rm -f "$export_file" "$export_file.log"
}

# same_classes <before> <after> <what>: the registry is as it was.
same_classes() {
    if ! cmp -s "$1" "$2"; then
        diff "$1" "$2" | head -n 40
        fail "$3 changed the registry"
    fi
}

# run <width> <folder> <program> [arguments]: its output, CR removed, in
# $output; its exit code in $rc.
run() {
    width=$1 folder=$2
    shift 2
    output=$(cd "$folder" && { "$(loader "$width")" "$@" </dev/null 2>&1; echo "$?" >"$work/rc"; } | tr -d '\r')
    rc=$(cat "$work/rc")
}
# expect <label> <expected text>: $output equals the text.
expect() {
    if [ "$output" != "$2" ]; then
        printf 'expected:\n%s\ngot (exit %s):\n%s\n' "$2" "$rc" "$output"
        fail "$1"
    fi
    echo "  $1: as expected"
}

unit_sets='<UnitSets><UnitSet Name="SI"/><UnitSet Name="US"/></UnitSets>'
reached="CLASS 0x00000000
PROGID TQCExplorerSvcs.TQCExplorerServices 0x00000000
PROGID TQCExplorerSvcs.TQCExplorerServices.380 0x00000000
WORKSPACE 0x00000000
VTABLE GetUnitSets 0x00000000 $unit_sets
BYNAME GetUnitSets 0x00000000 $unit_sets
ERROR GetSubFolders 0x80040204 TQCExplorerServices::GetSubFolders
ERROR DESCRIPTION names folder 999
PROBE END"
# With the argument "apartments": the same, and the vtable call through the
# dual interface's proxy from a multithreaded apartment and from another
# thread through the global interface table.
reached_apartments="${reached%PROBE END}MTA VTABLE GetUnitSets 0x00000000 $unit_sets
GIT VTABLE GetUnitSets 0x00000000 $unit_sets
PROBE END"
# REGDB_E_CLASSNOTREG for the class, CO_E_CLASSSTRING for the ProgIDs.
unreached="CLASS 0x80040154
PROGID TQCExplorerSvcs.TQCExplorerServices 0x800401F3
PROGID TQCExplorerSvcs.TQCExplorerServices.380 0x800401F3
WORKSPACE 0x800401F3
PROBE END"
