# Sourced by the installer package tests after deploy-common.sh: each
# width's program files folder, msiexec and regsvr32 of either width, the
# activation probe of either width with the stand-ins beside it, and the
# machine's classes without the parent keys Windows Installer leaves.
# Usage: bin_32=<build/bin> bin_64=<build/bin64>; . <build>/deliverables.sh; . installer-common.sh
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
# msiexec <width> <option> <package>: the exit code in $rc (the low byte of
# Windows Installer's code), once every program it started has ended. Each
# call keeps a verbose log of its own; a call that fails shows its end.
msiexec_calls=0
msiexec() {
    msiexec_calls=$((msiexec_calls + 1))
    msiexec_log="msiexec-$msiexec_calls.log"
    (cd "$work" && "$(loader $1)" "$(system $1)\\msiexec.exe" $2 "$3" /qn /l*v "$msiexec_log" </dev/null >/dev/null 2>&1)
    rc=$?
    tq_settle "msiexec $2 $3 ($1 bits)"
    if [ $rc != 0 ]; then
        echo "msiexec $2 $3 ($1 bits) exited with $rc; the end of its log ($work/$msiexec_log):"
        tr -d '\r' <"$work/$msiexec_log" 2>/dev/null | tail -n 25 | sed 's/^/    /'
    fi
}
regsvr() { # <width> [/u] <dll>
    width=$1
    shift
    "$(loader $width)" "$(system $width)\\regsvr32.exe" /s "$@" </dev/null >/dev/null 2>&1 || fail "regsvr32 $*: exit $?"
    tq_settle "regsvr32 $*"
}
probe() { # <width> [apartments]: the probe's output in $output
    run $1 "$work/probe$1" ./tqc_activationprobe_plain.exe ${2:-}
}
installed_files() { # <width>: the files in its program files folder, or nothing
    eval folder=\$folder_$1
    ls "$folder" 2>/dev/null | tr '\n' ' '
}

# expected_registration <width> <empty classes> <out>: the keys and values a
# package of the width writes, in the form classes() prints and without what
# <empty classes> already holds, written from what the library's
# registration table says it writes, not from the rows of its registry script: the
# ProgIDs and the class (with the installed path), then the type library as
# the platform's RegisterTypeLib writes it (as measured under Wine 8: its
# TypeLib key is shared by both views and shows under both names, its
# FLAGS have the loaded-from-disk bit; the packages write the help folder
# as a key without a value), and the dual interface's keys in the views the
# package can write (the 32-bit view for both, the 64-bit one too for x64).
# The identities it names come from the type library as built (its member
# dump: the library, its version and text, the class, every dual interface
# the class implements) and from the registry script (the ProgID and the
# class's text), so that a new interface or identifier is expected without
# an edit here.
member_dump="$(dirname "$bin_32")/generated/TQCExplorerSvcs.members.txt"
registry_script="$(dirname "$0")/../../userservices/tqcexplorersvcs/server/TQCExplorerSvcs.rgs"
[ -f "$member_dump" ] || fail "no member dump $member_dump (make writes it)"
[ -f "$registry_script" ] || fail "no registry script $registry_script"
dump_field() { # <record kind> <field>: the field of the dump's first record of that kind
    awk -F'\t' -v kind="$1" -v field="$2" '$1 == kind { print $field; exit }' "$member_dump"
}
libid=$(dump_field library 3) library_version=$(dump_field library 4) library_text=$(dump_field library 6)
clsid=$(dump_field class 3)
# "<name> <identifier>" per dual interface, in the dump's order.
dual_interfaces=$(awk -F'\t' '$1 == "interface" && $5 ~ /(^|, )dual(,|$)/ { print $2 " " $3 }' "$member_dump")
major=${library_version%.*} minor=${library_version#*.}
typelib_version=$(printf '%x.%x' "$major" "$minor")
progid=$(sed -n "s/^[[:space:]]*VersionIndependentProgID = s '\([^']*\)'.*/\1/p" "$registry_script")
class_text=$(sed -n "s/^[[:space:]]*ForceRemove %CLSID_[A-Za-z0-9_]*% = s '\([^']*\)'.*/\1/p" "$registry_script")
for identity in libid library_version library_text clsid dual_interfaces progid class_text; do
    eval value=\$$identity
    [ -n "$value" ] || fail "installer-common.sh read no $identity from $member_dump or $registry_script"
done
expected_registration() {
    classes_root='HKEY_LOCAL_MACHINE\Software\Classes'
    if [ $1 = 32 ]; then
        class_view="$classes_root\\Wow6432Node" interface_views="$classes_root\\Wow6432Node" platform=win32
        module='C:\\Program Files (x86)\\TQCExplorerSvcs\\TQCExplorerSvcs.dll'
    else
        class_view=$classes_root interface_views="$classes_root $classes_root\\Wow6432Node" platform=win64
        module='C:\\Program Files\\TQCExplorerSvcs\\TQCExplorerSvcs.dll'
    fi
    # key|value name (@ for the unnamed value, nothing for a key without values)|data
    {
        printf '%s\n' "$classes_root\\$progid.$major|@|$class_text"
        printf '%s\n' "$classes_root\\$progid.$major\\CLSID|@|$clsid"
        printf '%s\n' "$classes_root\\$progid|@|$class_text"
        printf '%s\n' "$classes_root\\$progid\\CLSID|@|$clsid"
        printf '%s\n' "$classes_root\\$progid\\CurVer|@|$progid.$major"
        # The ProgIDs are 32-bit rows in both packages; Wine's 64-bit msiexec
        # writes those of the x64 package under Wow6432Node (and the package's
        # component for Wine writes them where 64-bit clients look).
        if [ $1 = 64 ]; then
            printf '%s\n' "$classes_root\\Wow6432Node\\$progid.$major|@|$class_text"
            printf '%s\n' "$classes_root\\Wow6432Node\\$progid.$major\\CLSID|@|$clsid"
            printf '%s\n' "$classes_root\\Wow6432Node\\$progid|@|$class_text"
            printf '%s\n' "$classes_root\\Wow6432Node\\$progid\\CLSID|@|$clsid"
            printf '%s\n' "$classes_root\\Wow6432Node\\$progid\\CurVer|@|$progid.$major"
        fi
        printf '%s\n' "$class_view\\CLSID\\$clsid|@|$class_text"
        printf '%s\n' "$class_view\\CLSID\\$clsid\\ProgID|@|$progid.$major"
        printf '%s\n' "$class_view\\CLSID\\$clsid\\VersionIndependentProgID|@|$progid"
        printf '%s\n' "$class_view\\CLSID\\$clsid\\Programmable||"
        printf '%s\n' "$class_view\\CLSID\\$clsid\\InprocServer32|@|$module"
        printf '%s\n' "$class_view\\CLSID\\$clsid\\InprocServer32|ThreadingModel|Apartment"
        printf '%s\n' "$class_view\\CLSID\\$clsid\\TypeLib|@|$libid"
        for typelib in Typelib Wow6432Node\\TypeLib; do
            key="$classes_root\\$typelib\\$libid\\$typelib_version"
            printf '%s\n' "$key|@|$library_text"
            printf '%s\n' "$key\\FLAGS|@|8"
            printf '%s\n' "$key\\HELPDIR||"
            printf '%s\n' "$key\\409\\$platform|@|$module"
            printf '%s\n' "$key\\0\\$platform|@|$module"
        done
        printf '%s\n' "$dual_interfaces" | while read -r interface iid; do
            for view in $interface_views; do
                key="$view\\Interface\\$iid"
                printf '%s\n' "$key|@|$interface"
                printf '%s\n' "$key\\ProxyStubClsid|@|{00020424-0000-0000-C000-000000000046}"
                printf '%s\n' "$key\\ProxyStubClsid32|@|{00020424-0000-0000-C000-000000000046}"
                printf '%s\n' "$key\\TypeLib|@|$libid"
                printf '%s\n' "$key\\TypeLib|Version|$typelib_version"
            done
        done
    } | awk -F'|' '
        # Every key and the keys above it up to the classes, then the value.
        {
            n = split($1, parts, "\\\\")
            key = parts[1]
            for (i = 2; i <= n; i++) { key = key "\\" parts[i]; if (i >= 3) print "[" key "]" }
            if ($2 == "@") print "[" $1 "] @=\"" $3 "\""
            else if ($2 != "") print "[" $1 "] \"" $2 "\"=\"" $3 "\""
        }' | sort -u | comm -13 "$2" - >"$3"
    expected_file=$3
}
# progids_under_wow <in> <out>: the registration with its ProgID keys in the
# 32-bit view's Wow6432Node instead of the key both views share.
progids_under_wow() {
    sed 's|^\[HKEY_LOCAL_MACHINE\\Software\\Classes\\TQCExplorerSvcs\.|[HKEY_LOCAL_MACHINE\\Software\\Classes\\Wow6432Node\\TQCExplorerSvcs.|' "$1" | sort >"$2"
}
# same_registration <expected> <got> <what>: the two are the same; else
# what is missing and what is extra, and where each side comes from.
same_registration() {
    if ! cmp -s "$1" "$2"; then
        echo "$3:"
        echo "  missing (in $1, not in $2):"
        sort "$1" >"$1.sorted"
        sort "$2" >"$2.sorted"
        comm -23 "$1.sorted" "$2.sorted" | sed 's/^/    /'
        echo "  extra (in $2, not in $1):"
        comm -13 "$1.sorted" "$2.sorted" | sed 's/^/    /'
        if [ "$1" = "${expected_file:-}" ]; then
            echo "  The packages' rows are written by kit/installer.cmake (from the IDL, the registry script"
            echo "  and the type library); the expected registration by expected_registration in"
            echo "  tests/deploy/installer-common.sh (identities from the member dump and the registry script)."
            echo "  Change the one that is wrong."
        fi
        fail "$3"
    fi
}
