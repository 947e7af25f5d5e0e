#!/bin/sh
# The installer packages, in a fresh prefix, each width installed and
# removed with its own msiexec. Each package writes the registration the
# library's registration table holds (its shape written out in
# installer-common.sh, its identities read from the type library and the
# registry script) and what regsvr32 of its width writes (compared as registry
# exports), and its client reaches the installed copy; removing it leaves no
# key and no file. Both installed side by side, removing either leaves the
# other working and its keys exactly as its own install wrote them, in both
# orders.
# Installing a package a second time and removing one that is not installed
# leave the registry as it was.
# Each package's ProductVersion is the DLL's file version 380.0.0.<build>
# mapped into what Windows Installer can hold, 124.0.<build>, and the
# installed product records that version.
# Usage: installer-test.sh <work folder> <build/bin> <build/bin64> <64-bit wine loader> <build/dist> <build number>
set -u
work=$1 bin_32=$2 bin_64=$3 wine64=$4 dist=$5 build_number=$6
. "$(dirname "$0")/deploy-common.sh"

# The version and the delivered files' names (cmake/Version.cmake).
. "$dist/../deliverables.sh"
major=${TQ_LIBRARY_VERSION%.*} minor=${TQ_LIBRARY_VERSION#*.}
package_32=$(tq_deliverable_name $build_number)-x86.msi package_64=$(tq_deliverable_name $build_number)-x64.msi
cp "$dist/$package_32" "$dist/$package_64" "$work/" || fail "no packages in $dist (make dist)"
. "$(dirname "$0")/installer-common.sh"

# Both widths of the stand-ins stay registered for the whole run, before the
# first look at the registry, so that every comparison sees only what the
# packages change.
for width in 32 64; do
    regsvr $width "$work/probe$width/TQStandIns.dll"
done
classes_of_products "$work/empty.txt"
for width in 32 64; do
    eval package=\$package_$width
    eval windows_folder=\$windows_folder_$width
    arch=x86
    [ $width = 64 ] && arch=x64
    echo "$arch package"
    # Windows Installer's major field is at most 255: 380 - 256.
    expected=$((major - 256)).$minor.$build_number
    version=$(msiinfo export "$work/$package" Property | tr -d '\r' | sed -n 's/^ProductVersion\t//p')
    [ "$version" = "$expected" ] || fail "$arch: ProductVersion '$version', $expected expected"
    msiexec $width /i $package
    [ $rc = 0 ] || fail "msiexec /i $package: $rc"
    # The installed product's version as Windows Installer packs it: major
    # in the top byte, minor in the next, the build in the low 16 bits.
    recorded=$(printf 'dword:%08x' $((((major - 256) << 24) + (minor << 16) + build_number)))
    classes_of_products "$work/product.txt"
    grep -q -E '\\Classes\\Installer\\Products\\[0-9A-F]+\] "Version"='"$recorded"'$' "$work/product.txt" ||
        fail "$arch: the installed product does not record version $recorded: $(grep '"Version"=' "$work/product.txt")"
    echo "  $arch package: ProductVersion $version, recorded as $recorded"
    # Apps and Features shows the maker's contact and help link and offers
    # no Change button: the package's properties, as the installed product
    # records them for it.
    msiinfo export "$work/$package" Property | tr -d '\r' >"$work/properties$width.txt"
    product_code=$(sed -n 's/^ProductCode\t//p' "$work/properties$width.txt")
    (cd "$work" && "$(loader $width)" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code" \
        </dev/null 2>&1) | tr -d '\r' >"$work/uninstall$width.txt"
    for entry in "ARPCONTACT|Contact|TQC Engineering Data" "ARPHELPLINK|HelpLink|https://" "ARPNOMODIFY|NoModify|1"; do
        property=${entry%%|*} rest=${entry#*|}
        value_name=${rest%%|*} wanted=${rest#*|}
        value=$(sed -n "s/^$property\t//p" "$work/properties$width.txt")
        case $value in "$wanted"*) ;; *) fail "$arch: $property '$value', '$wanted...' expected" ;; esac
        grep -q -E "^ +$value_name +REG_[A-Z]+ +(0x)?$value\$" "$work/uninstall$width.txt" ||
            fail "$arch: the installed product records no $value_name $value: $(cat "$work/uninstall$width.txt")"
    done
    echo "  $arch package: Apps and Features shows Contact, HelpLink and NoModify"
    [ "$(installed_files $width)" = "TQCExplorerSvcs.dll TQCExplorerSvcs.tlb " ] ||
        fail "$arch: installed files: $(installed_files $width)"
    classes_of_products "$work/installed$width.txt"
    comm -23 "$work/empty.txt" "$work/installed$width.txt" | grep -q . && fail "installing $package removed keys"
    comm -13 "$work/empty.txt" "$work/installed$width.txt" | grep -v '\\Classes\\Installer\\' >"$work/package$width.txt"
    probe $width apartments
    expect "$arch client of the installed copy" "$reached_apartments"
    expected_registration $width "$work/empty.txt" "$work/expected$width.txt"
    same_registration "$work/expected$width.txt" "$work/package$width.txt" "the $arch package writes another registration"
    echo "  $arch package: the $(grep -c '\] .' "$work/expected$width.txt") values of the registration table"

    # Installed a second time, the product is kept as it is; Wine's msi adds
    # the package's folder to the product's source list once more, which is
    # Windows Installer's record, not a key of the product.
    msiexec $width /i $package
    classes_of_products "$work/again.txt"
    grep -v '\\Classes\\Installer\\' "$work/installed$width.txt" >"$work/installed.keys"
    grep -v '\\Classes\\Installer\\' "$work/again.txt" >"$work/again.keys"
    same_classes "$work/installed.keys" "$work/again.keys" "installing $package a second time"
    echo "  $arch package installed a second time: msiexec $rc, the product's keys unchanged"

    msiexec $width /x $package
    [ $rc = 0 ] || fail "msiexec /x $package: $rc"
    [ -z "$(installed_files $width)" ] || fail "$arch: files left: $(installed_files $width)"
    classes_of_products "$work/removed.txt"
    same_classes "$work/empty.txt" "$work/removed.txt" "installing and removing $package"
    echo "  $arch package removed: no key and no file left"

    # Windows answers ERROR_UNKNOWN_PRODUCT (1605, 69 in a Unix exit
    # status); Wine 8's msi answers 0.
    msiexec $width /x $package
    [ $rc = 69 ] || [ $rc = 0 ] || fail "removing $package when it is not installed: $rc"
    classes_of_products "$work/again.txt"
    same_classes "$work/empty.txt" "$work/again.txt" "removing $package when it is not installed"
    echo "  $arch package removed when not installed: msiexec $rc, registry unchanged"

    # What regsvr32 of this width writes for the same file in the same place.
    eval folder=\$folder_$width
    eval bin=\$bin_$width
    mkdir -p "$folder" && cp "$bin/TQCExplorerSvcs.dll" "$folder/"
    regsvr $width "$windows_folder\\TQCExplorerSvcs.dll"
    classes_of_products "$work/registered.txt"
    comm -13 "$work/empty.txt" "$work/registered.txt" >"$work/regsvr$width.all"
    # The 32-bit RegisterTypeLib writes the interface keys into the 64-bit
    # view as well, as copies of those in its own view; a 32-bit package
    # cannot write the 64-bit view. Those copies, and only they, are left out.
    interface_64='^\[HKEY_LOCAL_MACHINE\\Software\\Classes\\Interface\\'
    if [ $width = 32 ]; then
        grep -v "$interface_64" "$work/regsvr32.all" >"$work/regsvr32.txt"
        grep "$interface_64" "$work/regsvr32.all" | sed 's/\\Classes\\Interface\\/\\Classes\\Wow6432Node\\Interface\\/' |
            sort | comm -23 - "$work/regsvr32.txt" | grep . && fail "64-bit interface keys that are no copies"
    else
        cp "$work/regsvr64.all" "$work/regsvr64.txt"
    fi
    regsvr $width /u "$windows_folder\\TQCExplorerSvcs.dll"
    rm -rf "$folder"
    # RegisterTypeLib names the library's folder as its help folder; the
    # packages, which share that key between the widths, write it without a
    # value (the library has no help file).
    grep -v '\\HELPDIR\] @=' "$work/regsvr$width.txt" >"$work/regsvr$width.cmp"
    # The x64 package's ProgIDs under Wow6432Node are Wine's msiexec's copies
    # of the shared 32-bit rows (expected_registration); regsvr32 writes none.
    grep -v '^\[HKEY_LOCAL_MACHINE\\Software\\Classes\\Wow6432Node\\TQCExplorerSvcs\.' "$work/package$width.txt" >"$work/package$width.cmp"
    if ! cmp -s "$work/regsvr$width.cmp" "$work/package$width.cmp"; then
        diff "$work/regsvr$width.cmp" "$work/package$width.cmp"
        fail "the $arch package writes other keys than regsvr32 (<: regsvr32, >: package)"
    fi
    echo "  $arch package: the same $(grep -c '\] .' "$work/regsvr$width.cmp") values as regsvr32 writes (its help folder aside)"
done

for order in "32 64" "64 32"; do
    set -- $order
    first=$1 second=$2
    echo "both packages installed, the $first-bit one removed first"
    msiexec 32 /i $package_32
    [ $rc = 0 ] || fail "msiexec /i $package_32: $rc"
    msiexec 64 /i $package_64
    [ $rc = 0 ] || fail "msiexec /i $package_64: $rc"
    for width in 32 64; do
        probe $width apartments
        expect "$width-bit client beside the other package" "$reached_apartments"
    done
    eval package=\$package_$first
    msiexec $first /x $package
    [ $rc = 0 ] || fail "msiexec /x $package: $rc"
    probe $second apartments
    expect "$second-bit client after removing the $first-bit package" "$reached_apartments"
    classes_of_products "$work/remaining.txt"
    comm -13 "$work/empty.txt" "$work/remaining.txt" | grep -v '\\Classes\\Installer\\' >"$work/remaining.keys"
    # The shared keys stay as the x64 package's msiexec last wrote them: after
    # the x64 package is removed, the ProgIDs are its copies under Wow6432Node
    # (where the 32-bit view reads them), its component for Wine gone.
    cp "$work/package$second.txt" "$work/kept$second.txt"
    [ $first = 64 ] && progids_under_wow "$work/package32.txt" "$work/kept32.txt"
    same_registration "$work/kept$second.txt" "$work/remaining.keys" \
        "removing the $first-bit package changed the $second-bit one's registration"
    echo "  the $second-bit registration as its own install wrote it"
    probe $first
    [ "$(printf '%s\n' "$output" | head -n 1)" = "CLASS 0x80040154" ] ||
        fail "the $first-bit class is still reachable after its package was removed: $output"
    eval package=\$package_$second
    msiexec $second /x $package
    [ $rc = 0 ] || fail "msiexec /x $package: $rc"
    classes_of_products "$work/removed.txt"
    same_classes "$work/empty.txt" "$work/removed.txt" "installing both packages and removing them"
    [ -z "$(installed_files 32)$(installed_files 64)" ] || fail "files left: $(installed_files 32) $(installed_files 64)"
    echo "  both removed: no key and no file left"
done
echo "INSTALLER OK"
