#!/bin/sh
# Major upgrades of the installer packages, in a fresh prefix: this build's
# packages and those of the next build (the build number one higher, made
# here from the next build's library by the same kit/installer.cmake). For
# one width (32 or 64): install this build, install the next one over it
# (one product left, of the next build, whose DLL is installed, registered
# and reached), install this build again (refused with the package's
# message; nothing changed), remove (nothing left), remove again (nothing
# changed). For both widths ("both"): the same upgrades and downgrades side
# by side, and removing one width leaves the other's registration as its
# own install wrote it.
# Usage: upgrade-test.sh 32|64|both <work folder> <source> <32-bit tree> <64-bit tree> <build/bin>
#            <build/bin64> <64-bit wine loader> <next build's DLL, 32-bit> <next build's DLL, 64-bit>
#            <next build number>
set -u
mode=$1 work=$2 source_dir=$3 build_dir=$4 x64_dir=$5 bin_32=$6 bin_64=$7 wine64=$8 next_32=$9 next_64=${10}
next_number=${11}
. "$(dirname "$0")/deploy-common.sh"
this_number=$((next_number - 1))
# The version and the delivered files' names (cmake/Version.cmake); each
# build's packages are copied here under one name of their own folder.
. "$build_dir/deliverables.sh"
major=${TQ_LIBRARY_VERSION%.*} minor=${TQ_LIBRARY_VERSION#*.}
package_32=TQCExplorerSvcs-x86.msi package_64=TQCExplorerSvcs-x64.msi

# This build's packages and DLLs as delivered, and the next build's packages
# from a build folder that holds what kit/installer.cmake reads: the type
# libraries, the delivered DLLs and the build number.
mkdir -p "$work/$this_number" "$work/$next_number"
# packages <dist folder> <build number> <into>: that build's packages, by the names it delivers them under.
packages() {
    stem=$(tq_deliverable_name $2)
    cp "$1/$stem-x86.msi" "$3/$package_32" && cp "$1/$stem-x64.msi" "$3/$package_64" ||
        fail "no packages $stem-x86.msi and $stem-x64.msi in $1"
}
packages "$build_dir/dist" $this_number "$work/$this_number"
dll_this_32="$build_dir/deliver/$TQ_KIT_FOLDER/x86/TQCExplorerSvcs.dll"
dll_this_64="$build_dir/deliver/$TQ_KIT_FOLDER/x64/TQCExplorerSvcs.dll"
next="$work/nextbuild"
mkdir -p "$next/x64" "$next/deliver/$TQ_KIT_FOLDER/x86" "$next/deliver/$TQ_KIT_FOLDER/x64"
ln -s "$build_dir/generated" "$next/generated" && ln -s "$x64_dir/generated" "$next/x64/generated"
cp "$next_32" "$next/deliver/$TQ_KIT_FOLDER/x86/" && cp "$next_64" "$next/deliver/$TQ_KIT_FOLDER/x64/"
printf 'TQ_BUILD_NUMBER:STRING=%s\n' "$next_number" >"$next/CMakeCache.txt"
cmake -DSOURCE="$source_dir" -DBUILD="$next" -DX64="$next/x64" -P "$source_dir/kit/installer.cmake" >"$work/next.log" 2>&1 ||
    { cat "$work/next.log"; fail "the next build's packages"; }
packages "$next/dist" $next_number "$work/$next_number"

. "$(dirname "$0")/installer-common.sh"

# What each package says of itself.
for number in $this_number $next_number; do
    for width in 32 64; do
        eval package=\$package_$width
        msiinfo export "$work/$number/$package" Property | tr -d '\r' >"$work/property.txt"
        msiinfo export "$work/$number/$package" File | tr -d '\r' >"$work/file.txt"
        version=$(sed -n 's/^ProductVersion\t//p' "$work/property.txt")
        code=$(sed -n 's/^ProductCode\t//p' "$work/property.txt")
        upgrade=$(sed -n 's/^UpgradeCode\t//p' "$work/property.txt")
        file_version=$(awk -F'\t' '$1 == "TQCExplorerSvcs.dll" { print $5 }' "$work/file.txt")
        [ "$version" = "$((major - 256)).$minor.$number" ] || fail "build $number, $width bits: ProductVersion $version"
        [ "$file_version" = "$major.$minor.0.$number" ] || fail "build $number, $width bits: the DLL's file version $file_version"
        # The upgrade code is the same for both builds, the product codes differ.
        if [ $number = $this_number ]; then
            eval "upgrade_$width='$upgrade' code_$width='$code'"
        else
            eval "[ '$upgrade' = \"\$upgrade_$width\" ]" || fail "build $number, $width bits: another upgrade code $upgrade"
            eval "[ '$code' != \"\$code_$width\" ]" || fail "build $number, $width bits: the product code of build $this_number"
            eval "code_next_$width='$code'"
        fi
        echo "build $number, $width-bit package: ProductVersion $version, ProductCode $code, UpgradeCode $upgrade, DLL version $file_version"
    done
done

# products: the products Windows Installer lists, "name version" a line, in
# products.txt (run in this shell, not in a command substitution, so that a
# failing reg export ends the test with its own message).
products() {
    classes "$work/products.all"
    awk '/\\Classes\\Installer\\Products\\[0-9A-F]+\] "ProductName"=/ {
             key = $1; sub(/^[^=]*="/, ""); sub(/"$/, ""); name[key] = $0 }
         /\\Classes\\Installer\\Products\\[0-9A-F]+\] "Version"=dword:/ {
             key = $1; sub(/^.*dword:/, ""); version[key] = $0 }
         END { for (key in name) print name[key] " " version[key] }' "$work/products.all" | sort >"$work/products.txt"
}
arch_of() { # <width>: x86 or x64
    if [ $1 = 64 ]; then echo x64; else echo x86; fi
}
# product <width> <build number>: the line products prints for it.
product() {
    printf 'TQCExplorerSvcs %s (%s) %08x\n' $TQ_LIBRARY_VERSION $(arch_of $1) $((((major - 256) << 24) + (minor << 16) + $2))
}
expect_products() { # <what> <expected lines>
    products
    got=$(cat "$work/products.txt")
    wanted=$(printf '%s\n' "$2" | sort)
    [ "$got" = "$wanted" ] || fail "$1: products listed: '$got', '$wanted' expected"
    echo "  $1: ${got:-no product}" | tr '\n' ';'; echo
}
# product_keys <file>: the keys and values the installed products wrote.
product_keys() {
    classes_of_products "$1.classes"
    comm -13 "$work/empty.txt" "$1.classes" | grep -v '\\Classes\\Installer\\' >"$1"
}
installed_dll() { # <width>
    eval folder=\$folder_$1
    echo "$folder/TQCExplorerSvcs.dll"
}
install() { # <width> <build number>: installed and its exit code 0
    eval package=\$package_$1
    msiexec $1 /i "$2\\$package"
    [ $rc = 0 ] || fail "installing build $2, $1 bits: msiexec $rc"
}
# upgrade <width>: the next build over this one, its DLL in place and reached.
upgrade() {
    install $1 $next_number
    eval next_dll=\$next_$1
    cmp -s "$(installed_dll $1)" "$next_dll" || fail "$1 bits: the installed DLL is not the next build's"
    probe $1
    expect "$1-bit client of build $next_number" "$reached"
}
# downgrade <width>: installing this build again is refused and changes nothing.
downgrade() {
    eval package=\$package_$1
    classes "$work/before.txt"
    cp "$(installed_dll $1)" "$work/before.dll"
    (cd "$work" && "$(loader $1)" "$(system $1)\\msiexec.exe" /i "$this_number\\$package" /qn /l*v downgrade-$1.log \
        </dev/null >/dev/null 2>&1)
    rc=$?
    tq_settle "the refused downgrade ($1 bits)"
    # Windows Installer answers ERROR_INSTALL_FAILURE (1603) for a failed
    # launch condition in a quiet install; a Unix exit status holds its low
    # 8 bits, 67.
    [ $rc = 67 ] || fail "$1 bits: installing build $this_number over $next_number: msiexec $rc, 1603 (67) expected"
    # The package refuses by its launch condition, with its message; Wine's
    # msi logs that the later product was found, not the message.
    eval "next_code=\$code_next_$1"
    tr -d '\r' <"$work/downgrade-$1.log" | grep -q -F "WIX_DOWNGRADE_DETECTED = $next_code" ||
        fail "$1 bits: the log of the refused downgrade does not name $next_code as the later product"
    message="TQCExplorerSvcs $TQ_LIBRARY_VERSION ($(arch_of $1)) of a later build is already installed; remove it first to install build $this_number."
    msiinfo export "$work/$this_number/$package" LaunchCondition | tr -d '\r' |
        grep -q -x -F "NOT WIX_DOWNGRADE_DETECTED	$message" || fail "$1 bits: no launch condition '$message'"
    classes "$work/after.txt"
    same_classes "$work/before.txt" "$work/after.txt" "the refused downgrade, $1 bits,"
    cmp -s "$(installed_dll $1)" "$work/before.dll" || fail "$1 bits: the refused downgrade changed the installed DLL"
    echo "  $1 bits: build $this_number refused over build $next_number (msiexec 1603, seen as $rc; \"$message\"), nothing changed"
}
remove() { # <width> <build number>
    eval package=\$package_$1
    msiexec $1 /x "$2\\$package"
    [ $rc = 0 ] || fail "removing build $2, $1 bits: msiexec $rc"
}

for width in 32 64; do
    regsvr $width "$work/probe$width/TQStandIns.dll"
done
classes_of_products "$work/empty.txt"

if [ "$mode" != both ]; then
    width=$mode
    echo "$width-bit package, build $this_number, then $next_number"
    install $width $this_number
    expect_products "build $this_number installed" "$(product $width $this_number)"
    product_keys "$work/keys.this"
    upgrade $width
    expect_products "build $next_number installed over it" "$(product $width $next_number)"
    product_keys "$work/keys.next"
    same_registration "$work/keys.this" "$work/keys.next" "build $next_number registers otherwise than build $this_number"
    expected_registration $width "$work/empty.txt" "$work/expected.txt"
    same_registration "$work/expected.txt" "$work/keys.next" "build $next_number's registration"
    echo "  build $next_number's registration: the $(grep -c '\] .' "$work/expected.txt") values of the registration table"
    downgrade $width
    expect_products "after the refused downgrade" "$(product $width $next_number)"
    remove $width $next_number
    classes_of_products "$work/removed.txt"
    same_classes "$work/empty.txt" "$work/removed.txt" "installing, upgrading and removing"
    [ -z "$(installed_files $width)" ] || fail "files left: $(installed_files $width)"
    expect_products "removed" ""
    echo "  removed: no key and no file left"
    # Windows answers ERROR_UNKNOWN_PRODUCT (1605, 69 in a Unix exit
    # status); Wine 8's msi answers 0.
    eval package=\$package_$width
    msiexec $width /x "$next_number\\$package"
    [ $rc = 69 ] || [ $rc = 0 ] || fail "removing build $next_number when it is not installed: msiexec $rc"
    classes_of_products "$work/again.txt"
    same_classes "$work/empty.txt" "$work/again.txt" "removing a package that is not installed"
    echo "  removed when not installed: msiexec $rc, registry unchanged"
    echo "UPGRADE OK"
    exit 0
fi

# Each width's next build alone, for what its own install writes.
for width in 32 64; do
    install $width $next_number
    product_keys "$work/alone$width.txt"
    remove $width $next_number
done
classes_of_products "$work/removed.txt"
same_classes "$work/empty.txt" "$work/removed.txt" "installing and removing each width alone"

echo "both widths, build $this_number, then $next_number"
install 32 $this_number
install 64 $this_number
expect_products "build $this_number of both" "$(product 32 $this_number; product 64 $this_number)"
upgrade 32
cmp -s "$(installed_dll 64)" "$dll_this_64" || fail "upgrading the 32-bit package changed the 64-bit DLL"
probe 64
expect "64-bit client of build $this_number beside it" "$reached"
expect_products "the 32-bit one upgraded" "$(product 32 $next_number; product 64 $this_number)"
upgrade 64
probe 32
expect "32-bit client of build $next_number beside it" "$reached"
expect_products "both upgraded" "$(product 32 $next_number; product 64 $next_number)"
downgrade 32
downgrade 64
expect_products "after the refused downgrades" "$(product 32 $next_number; product 64 $next_number)"
remove 32 $next_number
product_keys "$work/remaining.txt"
same_registration "$work/alone64.txt" "$work/remaining.txt" "removing the 32-bit package changed the 64-bit registration"
probe 64
expect "64-bit client after removing the 32-bit package" "$reached"
expect_products "the 32-bit one removed" "$(product 64 $next_number)"
echo "  the 64-bit registration as its own install wrote it"
remove 64 $next_number
classes_of_products "$work/removed.txt"
same_classes "$work/empty.txt" "$work/removed.txt" "installing, upgrading and removing both"
[ -z "$(installed_files 32)$(installed_files 64)" ] || fail "files left: $(installed_files 32) $(installed_files 64)"
expect_products "both removed" ""
echo "  both removed: no key and no file left"
echo "UPGRADE OK"
