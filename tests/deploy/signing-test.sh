#!/bin/sh
# Authenticode signing of the deliverables with a throwaway certificate
# authority and code-signing certificate made here by openssl. The make dist
# steps run into a scratch build folder that reads this build's outputs:
# unsigned, they give the same files as this build's make dist; signed,
# every program and DLL of the kit, the DLL inside each package and both
# packages verify against the authority, and a copy changed in one byte does
# not; signing again gives the same bytes. A missing certificate, a missing
# password file and a wrong password each stop the steps with a message and
# leave every file as it was; the password never shows in any output.
# Usage: signing-test.sh <work folder> <source> <32-bit tree> <64-bit tree> <build/bin> <build/bin64>
set -u
work=$1 source_dir=$2 build_dir=$3 x64_dir=$4 bin_32=$5 bin_64=$6
fail() { echo "FAILED: $*"; exit 1; }
rm -rf "$work" && mkdir -p "$work/certs" || exit 1
# The scratch build is removed when the test passes, kept when it fails.
trap 'status=$?; if [ $status = 0 ]; then rm -rf "$work"; else echo "the test'"'"'s folder is kept: $work"; fi; exit $status' EXIT
# The delivered files' names and the kit's top folder (cmake/Version.cmake).
. "$build_dir/deliverables.sh"
name=$TQ_DELIVERABLE_NAME folder=$TQ_KIT_FOLDER

# The authority, the signing certificate and its PKCS#12 file.
certs="$work/certs"
password="throwaway-$(date +%s)-pass"
printf '%s\n' "$password" >"$certs/password"
printf 'not-%s\n' "$password" >"$certs/wrong-password"
{
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$certs/ca.key" -out "$certs/ca.pem" -days 30 \
        -subj "/CN=Throwaway Test CA" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign &&
    openssl req -newkey rsa:2048 -nodes -keyout "$certs/signer.key" -out "$certs/signer.csr" -subj "/CN=Throwaway Signer" &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$certs/signer.ext" &&
    openssl x509 -req -in "$certs/signer.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" -CAcreateserial -days 30 \
        -extfile "$certs/signer.ext" -out "$certs/signer.pem" &&
    openssl pkcs12 -export -inkey "$certs/signer.key" -in "$certs/signer.pem" -certfile "$certs/ca.pem" \
        -passout "file:$certs/password" -out "$certs/signer.p12"
} >"$work/openssl.log" 2>&1 || { cat "$work/openssl.log"; fail "openssl could not make the certificates"; }

# A build folder of its own that reads everything this build made, but
# delivers into its own deliver/, dist/ and installer/.
scratch="$work/build"
mkdir -p "$scratch"
for entry in "$build_dir"/*; do
    case $(basename "$entry") in dist|deliver|installer|wineprefix|deploy-*) continue ;; esac
    ln -s "$entry" "$scratch/$(basename "$entry")"
done
# dist <log> [SIGN_...=value...]: the steps of make dist; exit code in $rc.
dist() {
    log=$1
    shift
    signing=""
    for setting in "$@"; do signing="$signing -D$setting"; done
    {
        cmake -DSOURCE="$source_dir" -DBUILD="$scratch" -DBIN="$bin_32" -DBIN64="$bin_64" $signing \
              -P "$source_dir/kit/deliver.cmake" &&
        cmake -DSOURCE="$source_dir" -DBUILD="$scratch" -DX64="$x64_dir" -DBIN="$bin_32" -DBIN64="$bin_64" $signing \
              -P "$source_dir/kit/dist.cmake" &&
        cmake -DSOURCE="$source_dir" -DBUILD="$scratch" -P "$source_dir/kit/symbols.cmake" &&
        cmake -DSOURCE="$source_dir" -DBUILD="$scratch" -DX64="$x64_dir" -DBIN="$bin_32" -DBIN64="$bin_64" $signing \
              -P "$source_dir/kit/installer.cmake"
    } >"$log" 2>&1
    rc=$?
    if grep -q -F "$password" "$log"; then fail "the password shows in the output of make dist"; fi
}
# hashes <out>: the SHA-256 of every delivered file of the scratch folder.
hashes() {
    (cd "$scratch" && find dist deliver -type f | sort | xargs sha256sum) >"$1" 2>/dev/null
}
delivered="dist/$name.zip dist/$name-symbols.zip dist/$name-x86.msi dist/$name-x64.msi"

# certificate_table <file>: the size of a PE file's certificate table (its
# data directory entry 4, after the optional header's 96 bytes in PE32 and
# 112 in PE32+), read from the bytes themselves: 0 when it is unsigned.
certificate_table() {
    header=$(od -A n -t u4 -j 60 -N 4 "$1" | tr -d ' ')
    magic=$(od -A n -t x2 -j $((header + 24)) -N 2 "$1" | tr -d ' ')
    case $magic in 010b) directories=$((header + 24 + 96)) ;; 020b) directories=$((header + 24 + 112)) ;; *) echo "no PE file"; return ;; esac
    od -A n -t u4 -j $((directories + 4 * 8 + 4)) -N 4 "$1" | tr -d ' '
}
# unsigned_files <kit folder> <package>...: no program or DLL of the kit has
# a certificate table, each is the build's own stripped, and no package
# holds a digital signature stream.
unsigned_files() {
    kit_folder=$1
    shift
    pe_count=0
    for file in $(cd "$kit_folder" && find . -name '*.dll' -o -name '*.exe' | sort); do
        table=$(certificate_table "$kit_folder/$file")
        [ "$table" = 0 ] || fail "unsigned, $file has a certificate table ($table bytes)"
        pe_count=$((pe_count + 1))
    done
    [ $pe_count = 8 ] || fail "unsigned, $pe_count programs and DLLs in the kit, 8 expected"
    # Each is the build's own binary run through strip here, its debug link
    # aside (strip and objcopy date the header they write unless
    # SOURCE_DATE_EPOCH gives a time: both get the same).
    for file in x86/TQCExplorerSvcs.dll x64/TQCExplorerSvcs.dll standins/x86/TQStandIns.dll standins/x64/TQStandIns.dll \
                standins/x86/TQDatasheetClient.exe standins/x64/TQDatasheetClient.exe \
                standins/x86/TQExplorer.exe standins/x64/TQExplorer.exe; do
        case $file in *x64*) tools=x86_64-w64-mingw32 built=$bin_64 ;; *) tools=i686-w64-mingw32 built=$bin_32 ;; esac
        SOURCE_DATE_EPOCH=0 $tools-strip --strip-all -o "$work/built.bin" "$built/$(basename "$file")" &&
            SOURCE_DATE_EPOCH=0 $tools-objcopy --remove-section .gnu_debuglink "$kit_folder/$folder/$file" "$work/kit.bin" ||
            fail "unsigned, $file cannot be compared with $built/$(basename "$file")"
        cmp -s "$work/built.bin" "$work/kit.bin" || fail "unsigned, $file is not $built/$(basename "$file") stripped"
    done
    for package in "$@"; do
        msiinfo streams "$package" >"$work/streams.txt" 2>&1 || fail "unsigned, msiinfo cannot read $package"
        grep -q 'DigitalSignature' "$work/streams.txt" && fail "unsigned, $(basename "$package") holds a digital signature"
        grep -q . "$work/streams.txt" || fail "unsigned, $(basename "$package") lists no stream"
    done
}

dist "$work/unsigned.log"
[ $rc = 0 ] || { cat "$work/unsigned.log"; fail "the unsigned steps"; }
for file in $delivered; do
    cmp -s "$scratch/$file" "$build_dir/$file" || fail "unsigned, $file differs from this build's (make dist first)"
done
mkdir "$work/unsigned"
(cd "$work/unsigned" && cmake -E tar xf "$scratch/dist/$name.zip") || fail "the unsigned kit does not unpack"
unsigned_files "$work/unsigned" "$scratch/dist/$name-x86.msi" "$scratch/dist/$name-x64.msi"
# The kit's README says which of the two this copy is.
grep -q -F '**This copy of the kit is unsigned:**' "$work/unsigned/$folder/README.md" || fail "the unsigned kit's README does not say it is unsigned"
grep -q -F 'kit is signed:**' "$work/unsigned/$folder/README.md" && fail "the unsigned kit's README says it is signed"
echo "unsigned: the kit, the symbols and both packages the same as this build's; the kit's $pe_count programs and DLLs" \
     "the build's stripped, with no certificate table; no signature in either package"

sign="SIGN_PKCS12=$certs/signer.p12 SIGN_PASSWORD_FILE=$certs/password"
dist "$work/signed.log" $sign
[ $rc = 0 ] || { cat "$work/signed.log"; fail "the signed steps"; }
hashes "$work/signed.sha256"

# verify <file>: osslsigncode's verdict against the throwaway authority.
verify() {
    osslsigncode verify -CAfile "$certs/ca.pem" -in "$1" >"$work/verify.log" 2>&1 &&
        grep -q -x 'Signature verification: ok' "$work/verify.log"
}
mkdir "$work/kit" "$work/packages"
(cd "$work/kit" && cmake -E tar xf "$scratch/dist/$name.zip") || fail "the signed kit does not unpack"
grep -q -F '**This copy of the kit is signed:**' "$work/kit/$folder/README.md" || fail "the signed kit's README does not say it is signed"
grep -q -F 'kit is unsigned:**' "$work/kit/$folder/README.md" && fail "the signed kit's README says it is unsigned"
echo "signed: the kit's README says this copy is signed"
count=0
for file in $(cd "$work/kit" && find . -name '*.dll' -o -name '*.exe' | sort) \
            ../build/dist/$name-x86.msi ../build/dist/$name-x64.msi; do
    verify "$work/kit/$file" || { cat "$work/verify.log"; fail "$file does not verify"; }
    echo "signed: $file: $(grep -x 'Signature verification: ok' "$work/verify.log")"
    count=$((count + 1))
done
[ $count = 10 ] || fail "$count signed files verified, the kit's 8 programs and DLLs and 2 packages expected"
# The DLL each package installs is the signed one.
for arch in x86 x64; do
    msiextract -C "$work/packages/$arch" "$scratch/dist/$name-$arch.msi" >/dev/null 2>&1 ||
        fail "the $arch package does not unpack"
    dll=$(find "$work/packages/$arch" -name TQCExplorerSvcs.dll)
    [ -n "$dll" ] && verify "$dll" || fail "the DLL inside the $arch package does not verify"
    cmp -s "$dll" "$work/kit/$folder/$arch/TQCExplorerSvcs.dll" || fail "the $arch package holds another DLL than the kit"
    echo "signed: the DLL inside the $arch package verifies and is the kit's"
done

# One byte changed: in the middle of a DLL, and in the product version a
# package's string pool holds.
cp "$work/kit/$folder/x64/TQCExplorerSvcs.dll" "$work/changed.dll"
size=$(wc -c <"$work/changed.dll")
offset=$((size / 2))
byte=$(od -A n -t u1 -j $offset -N 1 "$work/changed.dll" | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$work/changed.dll" bs=1 seek=$offset conv=notrunc 2>/dev/null
cmp -s "$work/changed.dll" "$work/kit/$folder/x64/TQCExplorerSvcs.dll" && fail "the DLL did not change"
verify "$work/changed.dll" && fail "a DLL changed in byte $offset still verifies"
echo "changed: x64/TQCExplorerSvcs.dll with byte $offset changed: $(grep '^Signature verification' "$work/verify.log")"
cp "$scratch/dist/$name-x86.msi" "$work/changed.msi"
package_version=$((${TQ_LIBRARY_VERSION%.*} - 256)).${TQ_LIBRARY_VERSION#*.}.
offset=$(grep -a -b -o -F "$package_version" "$work/changed.msi" | head -n 1 | cut -d: -f1)
[ -n "$offset" ] || fail "no product version in the x86 package"
printf '9' | dd of="$work/changed.msi" bs=1 seek=$((offset + ${#package_version})) conv=notrunc 2>/dev/null
verify "$work/changed.msi" && fail "a package changed in byte $((offset + ${#package_version})) still verifies"
echo "changed: $name-x86.msi with byte $((offset + ${#package_version})) changed: $(grep '^Signature verification' "$work/verify.log")"

# Signed again from nothing with the same certificate and time: the same bytes.
rm -rf "$scratch/dist" "$scratch/deliver" "$scratch/installer"
dist "$work/again.log" $sign
[ $rc = 0 ] || { cat "$work/again.log"; fail "the signed steps, again"; }
hashes "$work/again.sha256"
cmp -s "$work/signed.sha256" "$work/again.sha256" || { diff "$work/signed.sha256" "$work/again.sha256"; fail "signing again gave other bytes"; }
echo "signed again: the same $(wc -l <"$work/again.sha256") files, byte for byte"

# Settings that cannot sign: a message, and every file as it was.
for case in "missing certificate|SIGN_PKCS12=$certs/none.p12 SIGN_PASSWORD_FILE=$certs/password|SIGN_PKCS12: no certificate file" \
            "missing password file|SIGN_PKCS12=$certs/signer.p12 SIGN_PASSWORD_FILE=$certs/none|SIGN_PASSWORD_FILE: no password file" \
            "password file alone|SIGN_PASSWORD_FILE=$certs/password|SIGN_PASSWORD_FILE is given without SIGN_PKCS12" \
            "wrong password|SIGN_PKCS12=$certs/signer.p12 SIGN_PASSWORD_FILE=$certs/wrong-password|signing TQCExplorerSvcs.dll failed: check that SIGN_PKCS12 is a PKCS#12 certificate" \
            "not a certificate|SIGN_PKCS12=$certs/password SIGN_PASSWORD_FILE=$certs/password|signing TQCExplorerSvcs.dll failed: check that SIGN_PKCS12 is a PKCS#12 certificate"; do
    what=${case%%|*} rest=${case#*|}
    settings=${rest%%|*} message=${rest#*|}
    dist "$work/bad.log" $settings
    [ $rc != 0 ] || fail "$what: the steps went on"
    tr '\n' ' ' <"$work/bad.log" | tr -s ' ' | grep -q -F "$message" || { cat "$work/bad.log"; fail "$what: no message '$message'"; }
    hashes "$work/bad.sha256"
    cmp -s "$work/signed.sha256" "$work/bad.sha256" || { diff "$work/signed.sha256" "$work/bad.sha256"; fail "$what: files changed"; }
    [ -z "$(ls "$scratch/deliver" | grep -v -x -e "$folder" -e symbols)" ] || fail "$what: left $(ls "$scratch/deliver")"
    echo "refused: $what: '$message', every file as it was"
done
echo "SIGNING OK"
