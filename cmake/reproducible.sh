#!/bin/sh
# Builds the current commit a second time, in a scratch folder of another
# name, and compares what it delivers with this tree's build: both widths'
# DLLs, the stand-ins and their two programs (the datasheet client and the
# explorer), the type libraries, the include files, the kit archive, the
# symbols archive and the installer packages. Prints the SHA-256 of
# each file in both builds; exits 1 when any differs. The working tree must
# hold no uncommitted change, since the second build is of the commit.
set -u
root_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$root_dir" || exit 1
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "reproducible: the working tree has uncommitted changes; commit them first" >&2
    exit 1
fi
commit=$(git rev-parse HEAD)
scratch=$(mktemp -d /tmp/tq-second-build-XXXXXX)
copy="$scratch/second-copy"
differ=0
cleanup() {
    WINEPREFIX="$copy/build/wineprefix" wineserver -k >/dev/null 2>&1
    # A second build that differs is kept for a look at the differences.
    if [ $differ = 0 ]; then rm -rf "$scratch"; else echo "reproducible: the second build stays in $copy"; fi
}
trap cleanup EXIT INT TERM
echo "reproducible: building commit $commit again in $copy"
git clone -q --no-hardlinks "$root_dir" "$copy" && git -C "$copy" checkout -q "$commit" || { differ=1; exit 1; }
make -C "$copy" dist || { differ=1; exit 1; }

# The delivered files' names (cmake/Version.cmake).
. build/deliverables.sh
files="bin/TQCExplorerSvcs.dll bin64/TQCExplorerSvcs.dll bin/TQStandIns.dll bin64/TQStandIns.dll
       bin/TQDatasheetClient.exe bin64/TQDatasheetClient.exe bin/TQExplorer.exe bin64/TQExplorer.exe
       generated/TQCExplorerSvcs.tlb x64/generated/TQCExplorerSvcs.tlb
       kit-include/TQCExplorerSvcs.h kit-include/TQCExplorerSvcs_i.c
       kit-include/OutsideContract.h kit-include/OutsideContract_i.c
       kit-include/standins/TQStandIns.h kit-include/standins/TQStandIns_i.c
       dist/$TQ_DELIVERABLE_NAME.zip dist/$TQ_DELIVERABLE_NAME-x86.msi dist/$TQ_DELIVERABLE_NAME-x64.msi
       dist/$TQ_DELIVERABLE_NAME-symbols.zip"
for file in $files; do
    first=$(sha256sum <"build/$file" | cut -c1-64)
    second=$(sha256sum <"$copy/build/$file" | cut -c1-64)
    if [ "$first" = "$second" ]; then
        echo "same     $first  $file"
    else
        echo "DIFFERS  $first  $file"
        echo "         $second  (second build)"
        differ=1
    fi
done
[ $differ = 0 ] && echo "reproducible: both builds of $commit deliver the same files"
exit $differ
