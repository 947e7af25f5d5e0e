#!/bin/sh
# One fresh 64-bit Wine prefix per test run, copied for each test that needs
# a prefix of its own: making a prefix takes 10-20 s and 1.4 GB, a copy a
# second and about 30 MB.
#
# The copy shares, as hard links, only the files Wine reads and never writes
# in a test: the system folders' programs and libraries (system32, syswow64,
# winsxs, about 1.2 GB). Everything else (the registry files, the .ini files,
# Program Files, the users' folders) is copied whole, so that a test writing
# there changes its own copy only. A file written in place through a hard
# link would change the template and every copy: the run's last step
# (`check`) compares the template with the checksums taken when it was made.
#
#   prefix-template.sh make <template>      a new template (its old one removed)
#   prefix-template.sh check <template>     its shared files unchanged; then removed
#   . prefix-template.sh; fresh_prefix <template> <prefix>
#                                           a copy of it (a full one when the
#                                           template is missing or on another
#                                           file system: then a prefix is made)
#   . prefix-template.sh; tq_remove_when_passed <folder>
#                                           on exit: the prefix's programs
#                                           stopped; the test's folder removed
#                                           when it passed, kept when it failed

# The folders whose files a copy shares with the template.
tq_shared_folders="drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs"

# tq_remove_when_passed <folder>: on the test's exit, stops every program of
# its prefix and waits for them (nothing may run while it is removed); then
# removes the folder when the test passed and keeps it, its path printed,
# when the test failed.
tq_remove_when_passed() {
    tq_test_folder=$1
    trap tq_end_of_test EXIT
}
tq_end_of_test() {
    status=$?
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    if [ $status = 0 ]; then rm -rf "$tq_test_folder"; else echo "the test's folder and Wine prefix are kept: $tq_test_folder"; fi
    exit $status
}

tq_prefix_environment() { # <prefix> (Wine takes only a whole path)
    case $1 in /*) set -- "$1" ;; *) set -- "$PWD/$1" ;; esac
    export WINEPREFIX="$1" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

# shared_checksums <prefix>: the checksum of every shared file, sorted by path.
tq_shared_checksums() {
    (cd "$1" && for folder in $tq_shared_folders; do find "$folder" -type f; done | LC_ALL=C sort |
        tr '\n' '\0' | xargs -0 sha256sum)
}

# tq_programs: the Windows programs of this prefix that run now, one a line,
# less Wine's own services, which stay while the server lives.
tq_programs() {
    for process in /proc/[0-9]*; do
        grep -q -z -x -F "WINEPREFIX=$WINEPREFIX" "$process/environ" 2>/dev/null || continue
        command=$(tr '\0' ' ' <"$process/cmdline" 2>/dev/null)
        case ${command%% *} in
            *wineserver* | *\\services.exe | *\\winedevice.exe | *\\plugplay.exe | *\\svchost.exe | *\\rpcss.exe | \
                *\\explorer.exe | *\\conhost.exe) ;;
            *.exe | *.EXE | [A-Za-z]:\\* | */wine | */wine64 | */wine-preloader | */wine64-preloader) printf "%s\n" "$command" ;;
        esac
    done
}
# tq_settle <what>: waits until no program of this prefix runs any more (a
# program's loader can come back before every process it started has ended:
# what such a process still writes would otherwise be read half-done);
# after 60 s, fails naming what still runs.
tq_settle() {
    waited=0
    while programs=$(tq_programs) && [ -n "$programs" ]; do
        if [ $waited -ge 600 ]; then
            echo "FAILED: $1: still running after 60 s: $(printf '%s\n' "$programs" | tr '\n' ';')"
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

fresh_prefix() { # <template> <prefix>: the prefix made or copied; 1 when neither worked
    template=$1 prefix=$2
    rm -rf "$prefix"
    if [ -f "$template/.tq-complete" ] && cp -al "$template" "$prefix" 2>/dev/null; then
        rm -f "$prefix/.tq-complete" "$prefix/.tq-shared.sha256"
        # Every file outside the shared folders becomes a file of its own.
        (cd "$prefix" && find . -type f | while IFS= read -r file; do
            case $file in ./drive_c/windows/system32/* | ./drive_c/windows/syswow64/* | ./drive_c/windows/winsxs/*) continue ;; esac
            cp -p "$file" "$file.tq-own" && mv -f "$file.tq-own" "$file" || exit 1
        done) && return 0
        echo "copying the template prefix $template failed"
        return 1
    fi
    echo "no template prefix at $template (or on another file system): making a prefix"
    rm -rf "$prefix"
    (tq_prefix_environment "$prefix" && wineboot -i </dev/null >/dev/null 2>&1 && wineserver -w)
}

# Run as a script (not sourced): make or check.
case $0 in *prefix-template.sh) ;; *) return 0 ;; esac
case ${1:-} in
make)
    template=$2
    rm -rf "$template"
    tq_prefix_environment "$template"
    template=$WINEPREFIX
    wineboot -i </dev/null >/dev/null 2>&1 || { echo "wineboot -i failed for the template prefix $template"; exit 1; }
    # Wine writes its registry files when the server ends.
    wineserver -w
    [ -f "$template/system.reg" ] && [ -d "$template/drive_c/windows/syswow64" ] ||
        { echo "wineboot made no complete prefix in $template"; exit 1; }
    tq_shared_checksums "$template" >"$template/.tq-shared.sha256" || { echo "no checksums of $template"; exit 1; }
    touch "$template/.tq-complete"
    echo "template prefix $template: $(wc -l <"$template/.tq-shared.sha256") shared files"
    ;;
check)
    template=$2
    [ -f "$template/.tq-shared.sha256" ] || { echo "no template prefix at $template"; exit 0; }
    tq_shared_checksums "$template" >"$template/.tq-now.sha256"
    if ! cmp -s "$template/.tq-shared.sha256" "$template/.tq-now.sha256"; then
        diff "$template/.tq-shared.sha256" "$template/.tq-now.sha256" | head -n 20
        echo "FAILED: a test wrote into a file it shares with the template prefix $template (kept)"
        exit 1
    fi
    count=$(wc -l <"$template/.tq-now.sha256")
    rm -rf "$template"
    echo "template prefix: its $count shared files unchanged; removed"
    ;;
*)
    echo "usage: prefix-template.sh make|check <template>"
    exit 2
    ;;
esac
