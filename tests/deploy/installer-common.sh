# Sourced by the installer package tests after deploy-common.sh: each
# width's program files folder, msiexec and regsvr32 of either width, the
# activation probe of either width with the stand-ins beside it, and the
# machine's classes without the parent keys Windows Installer leaves.
# Usage: bin_32=<build/bin> bin_64=<build/bin64>; . installer-common.sh
folder_32="$WINEPREFIX/drive_c/Program Files (x86)/TQCExplorerSvcs"
folder_64="$WINEPREFIX/drive_c/Program Files/TQCExplorerSvcs"
windows_folder_32='C:\Program Files (x86)\TQCExplorerSvcs' windows_folder_64='C:\Program Files\TQCExplorerSvcs'
# The stand-ins the probe's workspace comes from, copied beside it.
mkdir -p "$work/probe32" "$work/probe64"
for width in 32 64; do
    eval bin=\$bin_$width
    cp "$bin/TQStandIns.dll" "$bin/TQSampleProject.xml" "$bin/tqc_activationprobe_plain.exe" "$work/probe$width/"
done

# Windows Installer keeps its own records under Classes\Installer; their
# parent keys stay, empty, once the last product is removed, as on Windows.
classes_of_products() {
    classes "$1.all"
    grep -v -E '^\[HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer(\\(Features|Products|UpgradeCodes))?\]$' "$1.all" >"$1"
}
msiexec() { # <width> <option> <package>: the exit code in $rc
    (cd "$work" && "$(loader $1)" "$(system $1)\\msiexec.exe" $2 "$3" /qn </dev/null >/dev/null 2>&1)
    rc=$?
}
regsvr() { # <width> [/u] <dll>
    width=$1
    shift
    "$(loader $width)" "$(system $width)\\regsvr32.exe" /s "$@" </dev/null >/dev/null 2>&1 || fail "regsvr32 $*: exit $?"
}
probe() { # <width>: the probe's output in $output
    run $1 "$work/probe$1" ./tqc_activationprobe_plain.exe
}
installed_files() { # <width>: the files in its program files folder, or nothing
    eval folder=\$folder_$1
    ls "$folder" 2>/dev/null | tr '\n' ' '
}
