#!/bin/sh
# Registration-free activation, both widths, in a fresh prefix where nothing
# is registered: the DLLs lie beside the client, whose application manifest
# names their assemblies. The probe with the manifest reaches the class by
# identifier and by both ProgIDs, calls it through the vtable and by name and
# reads the error object of a failing call; the same probe without the
# manifest reaches nothing. The kit's script sample runs through a copy of
# the width's script host with its own manifest. A manifest naming a wrong
# version, the DLLs of the other width and a DLL without its assembly
# manifest reach nothing. The registry is the same at the end.
# Usage: regfree-test.sh <work folder> <build/bin> <build/bin64> <64-bit wine loader> <kit/samples>
#                        <32-bit and 64-bit DLL built without its assembly manifest>
set -u
work=$1 bin_32=$2 bin_64=$3 wine64=$4 samples=$5 nomanifest_32=$6 nomanifest_64=$7
. "$(dirname "$0")/deploy-common.sh"
# The script hosts register libraries of their own when first run: run
# each once, with the regular expressions the sample uses, before the
# registry is read.
printf 'Set expression = New RegExp\r\nWScript.Quit 0\r\n' >"$work/nothing.vbs"
for width in 32 64; do
    (cd "$work" && "$(loader $width)" "$(system $width)\\cscript.exe" //nologo nothing.vbs </dev/null >/dev/null 2>&1)
done
classes "$work/before.txt"

# The DLLs of the other width beside the client: found through the
# manifest, but not loaded (E_ACCESSDENIED from Wine).
unloadable="CLASS 0x80070005
PROGID TQCExplorerSvcs.TQCExplorerServices 0x80070005
PROGID TQCExplorerSvcs.TQCExplorerServices.380 0x80070005
WORKSPACE 0x80070005
PROBE END"

for width in 32 64; do
    eval bin=\$bin_$width
    eval unix_system=\$unix_system_$width
    arch=x86
    [ $width = 64 ] && arch=x64
    app="$work/app$width"
    mkdir -p "$app"
    cp "$bin/TQCExplorerSvcs.dll" "$bin/TQStandIns.dll" "$bin/TQSampleProject.xml" \
       "$bin/tqc_activationprobe_regfree.exe" "$bin/tqc_activationprobe_plain.exe" "$samples/session.vbs" "$app/" ||
        fail "copying the $arch files"
    echo "$arch, with the application manifest"
    run $width "$app" ./tqc_activationprobe_regfree.exe
    expect "$arch probe" "$reached"
    [ "$rc" = 0 ] || fail "$arch probe ended with $rc"

    echo "$arch, the same probe without the manifest"
    run $width "$app" ./tqc_activationprobe_plain.exe
    expect "$arch probe without manifest" "$unreached"

    echo "$arch, the script sample through a script host with its own manifest"
    cp "$unix_system/cscript.exe" "$app/cscript.exe" || fail "no $arch cscript.exe"
    cp "$samples/regfree/client-$arch.manifest" "$app/cscript.exe.manifest"
    run $width "$app" ./cscript.exe //nologo session.vbs
    last=$(printf '%s\n' "$output" | grep -v '^$' | tail -n 1)
    [ "$rc" = 0 ] && [ "$last" = "SAMPLE END" ] || { printf '%s\n' "$output"; fail "$arch session.vbs: $rc, $last"; }
    echo "  $arch session.vbs: SAMPLE END"

    # The bad cases: each reaches nothing and leaves the registry as it was.
    bad="$work/bad$width"
    mkdir -p "$bad"
    cp "$bin/tqc_activationprobe_plain.exe" "$bad/probe.exe"
    # A manifest naming a version that is not there: no activation context.
    # (The version the sample names with another build number: one more digit.)
    sed -E 's/(name="TQCExplorerSvcs" version="[0-9.]+)"/\19"/' "$samples/regfree/client-$arch.manifest" >"$bad/probe.exe.manifest"
    wrong=$(sed -n -E 's/.*name="TQCExplorerSvcs" version="([0-9.]+)".*/\1/p' "$bad/probe.exe.manifest")
    cmp -s "$samples/regfree/client-$arch.manifest" "$bad/probe.exe.manifest" && fail "$arch: no version changed in the manifest"
    cp "$bin/TQCExplorerSvcs.dll" "$bin/TQStandIns.dll" "$bad/"
    run $width "$bad" ./probe.exe
    expect "$arch manifest naming version $wrong" "$unreached"
    eval other_bin=\$bin_$((96 - width))
    cp "$samples/regfree/client-$arch.manifest" "$bad/probe.exe.manifest"
    cp "$other_bin/TQCExplorerSvcs.dll" "$other_bin/TQStandIns.dll" "$bad/"
    run $width "$bad" ./probe.exe
    expect "$arch client with the DLLs of the other width" "$unloadable"
    # A DLL without its assembly manifest: no activation context.
    eval plain_dll=\$nomanifest_$width
    cp "$bin/TQStandIns.dll" "$plain_dll" "$bad/"
    run $width "$bad" ./probe.exe
    expect "$arch DLL without its manifest" "$unreached"
done

classes "$work/after.txt"
same_classes "$work/before.txt" "$work/after.txt" "registration-free activation"

# The dual interface from other apartments, through the proxy the DLL's
# manifest describes (the type-library marshaler). Wine 8's marshaler loads
# the type library by the path the activation context gives and registers
# it on the way (its TypeLib and Interface keys, naming the DLL beside the
# client): nothing else may change.
for width in 32 64; do
    arch=x86
    [ $width = 64 ] && arch=x64
    run $width "$work/app$width" ./tqc_activationprobe_regfree.exe apartments
    expect "$arch probe from other apartments" "$reached_apartments"
done
classes "$work/after-apartments.txt"
libid='{832190E3-A8E0-402A-AEE2-93C25806E97B}' iid='{EB5C9474-24FD-4420-80F5-D6361525BEB5}'
comm -3 "$work/after.txt" "$work/after-apartments.txt" | sed 's/^\t//' |
    grep -v -F -e "\\TypeLib\\$libid" -e "\\Typelib\\$libid" -e "\\Interface\\$iid" >"$work/apartments-changed.txt"
[ -s "$work/apartments-changed.txt" ] && { head -n 20 "$work/apartments-changed.txt"; fail "the calls from other apartments changed more than the type library's registration"; }
echo "  the calls from other apartments changed at most the type library's and the interface's keys"
echo "REGFREE OK: both widths reached the class with nothing registered, from other apartments too; the registry unchanged but for the type library Wine's marshaler registers"
