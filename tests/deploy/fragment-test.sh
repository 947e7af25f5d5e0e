#!/bin/sh
# The kit's WiX fragment of one width in client packages of their own, in a
# fresh prefix: two client packages, each a small client program (the
# activation probe) plus the fragment, built with wixl from the unpacked
# kit alone. The fragment's components obey the component rules across
# both client packages and the kit's own packages. The first installed
# writes the library's whole registration (the installer test's table, with
# the library in the common files folder) and its client reaches the class;
# the second installed beside it shares the library's components; removing
# the first keeps the library, its registration and the second's client
# working; removing the second leaves no key and no file.
# Usage: fragment-test.sh <32|64> <work folder> <build/bin> <build/bin64> <64-bit wine loader> <build/dist>
set -u
bits=$1 work=$2 bin_32=$3 bin_64=$4 wine64=$5 dist=$6
# (bits, not width: the helpers sourced below use width for themselves)
. "$(dirname "$0")/deploy-common.sh"
. "$(dirname "$0")/installer-common.sh"
arch=x86 program_files=ProgramFilesFolder common_files='C:\Program Files (x86)\Common Files'
[ $bits = 64 ] && arch=x64 program_files=ProgramFiles64Folder common_files='C:\Program Files\Common Files'
unix_common="$WINEPREFIX/drive_c/$( [ $bits = 64 ] && echo 'Program Files' || echo 'Program Files (x86)')/Common Files/TQCExplorerSvcs"

# The kit as a client developer unpacks it, and the kit's own packages.
. "$dist/../deliverables.sh"
kit_archive="$dist/$TQ_DELIVERABLE_NAME.zip"
(cd "$work" && cmake -E tar xf "$kit_archive") || fail "cannot unpack $kit_archive"
kit=$(cd "$work" && ls -d */wix/ 2>/dev/null | head -n 1 | sed 's|/wix/$||')
[ -n "$kit" ] || fail "the kit in $kit_archive has no wix/ folder"
fragment="$kit/wix/TQCExplorerSvcs-$arch.wxs"
[ -f "$work/$fragment" ] || fail "the kit holds no $fragment"

# client <name> <upgrade code>: a client package of its own folder and product.
mkdir -p "$work/client"
eval bin=\$bin_$bits
cp "$bin/tqc_activationprobe_plain.exe" "$work/client/" || fail "no activation probe in $bin"
wine_group=""
# Wine's 64-bit msiexec writes the shared 32-bit ProgIDs under Wow6432Node
# only; the fragment's group for Wine writes them where 64-bit clients look.
[ $bits = 64 ] && wine_group='<ComponentGroupRef Id="TQCExplorerSvcsUnderWine"/>'
client() {
    cat >"$work/$1.wxs" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" UpgradeCode="$2" Name="$1" Version="1.0.0" Manufacturer="Client maker" Language="1033">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
    <Media Id="1" Cabinet="$1.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="$program_files">
        <Directory Id="CLIENTDIR" Name="$1">
          <Component Id="Client" Guid="*"$( [ $bits = 64 ] && echo ' Win64="yes"')>
            <File Id="client.exe" Name="tqc_activationprobe_plain.exe" Source="client/tqc_activationprobe_plain.exe" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Complete" Level="1">
      <ComponentRef Id="Client"/>
      <ComponentGroupRef Id="TQCExplorerSvcs"/>
      $wine_group
    </Feature>
  </Product>
</Wix>
EOF
    (cd "$work" && wixl -a $arch -D TQCExplorerSvcsKit="$kit" -o "$1.msi" "$1.wxs" "$fragment") >"$work/$1.wixl.log" 2>&1 ||
        { cat "$work/$1.wixl.log"; fail "wixl could not build $1.msi from the kit's fragment"; }
}
client ClientOne 3D1E7A40-0B5C-4F29-8A63-C4E2F1D09A01
client ClientTwo 3D1E7A40-0B5C-4F29-8A63-C4E2F1D09A02
echo "$arch: two client packages built with wixl from the kit's fragment"
sh "$(dirname "$0")/component-rules.sh" "$work/ClientOne.msi" "$work/ClientTwo.msi" "$dist/$TQ_DELIVERABLE_NAME-x86.msi" "$dist/$TQ_DELIVERABLE_NAME-x64.msi" ||
    fail "the fragment's components break the component rules"

for w in 32 64; do regsvr $w "$work/probe$w/TQStandIns.dll"; done
classes_of_products "$work/empty.txt"
# What the kit's package of this width writes, with the library in the
# common files folder instead.
expected_registration $bits "$work/empty.txt" "$work/kitpackage.txt"
sed 's|\\\\TQCExplorerSvcs\\\\TQCExplorerSvcs\.dll"|\\\\Common Files\\\\TQCExplorerSvcs\\\\TQCExplorerSvcs.dll"|' "$work/kitpackage.txt" >"$work/expected.txt"
client_output() { # <client>: what the probe installed in the client's folder prints
    eval program_folder=\$folder_$bits
    run $bits "$(dirname "$program_folder")/$1" ./tqc_activationprobe_plain.exe
}
registration() { # <out>: the keys the products wrote, Windows Installer's records left out
    classes_of_products "$work/now.txt"
    comm -13 "$work/empty.txt" "$work/now.txt" | grep -v '\\Classes\\Installer\\' >"$1"
}

msiexec $bits /i ClientOne.msi
[ $rc = 0 ] || fail "msiexec /i ClientOne.msi: $rc"
client_output ClientOne
expect "$arch ClientOne reaches the class" "$reached"
registration "$work/one.txt"
same_registration "$work/expected.txt" "$work/one.txt" "ClientOne's package writes another registration than the library's"
echo "  ClientOne: the $(grep -c '\] .' "$work/expected.txt") values of the library's registration, the library in $common_files\\TQCExplorerSvcs"

msiexec $bits /i ClientTwo.msi
[ $rc = 0 ] || fail "msiexec /i ClientTwo.msi: $rc"
client_output ClientTwo
expect "$arch ClientTwo beside ClientOne" "$reached"

msiexec $bits /x ClientOne.msi
[ $rc = 0 ] || fail "msiexec /x ClientOne.msi: $rc"
[ "$(ls "$unix_common" 2>/dev/null | tr '\n' ' ')" = "TQCExplorerSvcs.dll TQCExplorerSvcs.tlb " ] ||
    fail "removing ClientOne took the shared library: $(ls "$unix_common" 2>&1)"
client_output ClientTwo
expect "$arch ClientTwo after removing ClientOne" "$reached"
registration "$work/two.txt"
same_registration "$work/one.txt" "$work/two.txt" "removing ClientOne changed the library's registration"
echo "  ClientOne removed: the library, its registration and ClientTwo's client kept"

msiexec $bits /x ClientTwo.msi
[ $rc = 0 ] || fail "msiexec /x ClientTwo.msi: $rc"
classes_of_products "$work/removed.txt"
same_classes "$work/empty.txt" "$work/removed.txt" "installing both client packages and removing them"
[ ! -e "$unix_common" ] || fail "files left in $unix_common: $(ls "$unix_common")"
echo "  ClientTwo removed: no key and no file left"
echo "FRAGMENT OK"
