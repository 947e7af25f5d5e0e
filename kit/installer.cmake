# Writes the per-machine installer packages of both widths,
# build/dist/<deliverable name>-x86.msi and -x64.msi (cmake/Version.cmake:
# TQCExplorerSvcs-380.0.320-x86.msi), with wixl. Each
# installs its width's DLL and type library into the program files folder
# of its width and writes, as registry rows, what DllRegisterServer of that
# width writes: the rows of the registry script (with the replacement values
# the module gives it) and those the platform's RegisterTypeLib writes for
# the type library, all read from the IDL, the registry script and the
# built type library.
#
# The keys both widths share (the ProgIDs, the type library's version key,
# its flags and help folder) and the 32-bit view's interface keys form
# components that are the same in both packages: the same identifier, the
# same rows, 32-bit, in the folder TARGETDIR, so that Windows Installer
# keeps them while either package is installed, as both wrote them. On
# Windows a 32-bit component writes those keys where 64-bit clients read
# them too (they are not redirected); under Wine the 64-bit msiexec writes a
# 32-bit component's ProgIDs under Wow6432Node only, so the x64 package
# also holds the ProgIDs as a 64-bit component of its own that is installed
# only under Wine (the one Wine-specific part of the packages, below).
# kit/wixfragment.cmake writes the same components, from the same rows, as
# a WiX source fragment for a client's own package.
#
# The DLL is the delivered one (kit/deliver.cmake: stripped, signed when
# asked). The package's version is derived from the DLL's file version
# (cmake/Version.cmake), its product code from that version and the width;
# a later build of a width replaces an earlier one (a major upgrade: the
# earlier product is removed first), and an earlier one is refused where a
# later one is installed. The packages are signed last, when SIGN_PKCS12 and
# SIGN_PASSWORD_FILE are given (kit/Signing.cmake).
# cmake -DSOURCE=<repository> -DBUILD=<32-bit tree> -DX64=<64-bit tree>
#       -DBIN=<build/bin> -DBIN64=<build/bin64> [-DSIGN_...] -P kit/installer.cmake
# With -DWIX_FRAGMENTS=<folder> it writes only the WiX fragments of both
# widths there (TQCExplorerSvcs-<width>.wxs, for the kit) and no package.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE}/cmake/Registration.cmake)
include(${SOURCE}/cmake/Version.cmake)
include(${SOURCE}/kit/Signing.cmake)
include(${SOURCE}/kit/wixfragment.cmake)
tq_signing(sign)
# wixl writes the package; msibuild (msitools) sets its package code, and
# faketime gives wixl the commit's time as the clock, which it writes into
# the summary information (wixl has no option for either).
foreach(tool wixl msibuild faketime)
    string(TOUPPER ${tool} variable)
    find_program(${variable} ${tool})
    if(NOT ${variable})
        message(FATAL_ERROR "${tool} is missing (make setup installs it)")
    endif()
endforeach()

set(server ${SOURCE}/userservices/tqcexplorersvcs/server)
set(idl ${server}/TQCExplorerSvcs.idl)
set(rgs ${server}/TQCExplorerSvcs.rgs)
set(rc ${server}/TQCExplorerSvcs.rc)

# The installer's own identities: the upgrade codes and the component
# identifiers stay the same from version to version; the product codes
# belong to one version (below).
set(upgrade_code_x86 6F0C2A51-3B7E-4D1A-9E55-0B8D2C7A4E11)
set(upgrade_code_x64 6F0C2A51-3B7E-4D1A-9E55-0B8D2C7A4E64)
set(files_component_x86 C1B27F40-8E2D-4C55-A1F3-6D9E0B4A7211)
set(files_component_x64 C1B27F40-8E2D-4C55-A1F3-6D9E0B4A7264)
set(class_component_x86 D8E31A6C-2F47-4B90-B5C8-3A1F6E9D0C11)
set(class_component_x64 D8E31A6C-2F47-4B90-B5C8-3A1F6E9D0C64)
set(shared_component 4B6E0D92-7A31-4F5C-9D28-E3C1A5B7F035)
set(interfaces_component_x86 E2A7C5D0-64B9-4E13-8F7A-B05D3C9E1A32)
set(interfaces_component_x64 E2A7C5D0-64B9-4E13-8F7A-B05D3C9E1A64)
set(progids_wine_component 4B6E0D92-7A31-4F5C-9D28-E3C1A5B7F064)
# What Apps and Features shows for the maker (ARPCONTACT is the company of
# the version resource); the release may give its own support address.
if(NOT HELP_LINK)
    set(HELP_LINK "https://tqc-engineering.example/support")
endif()

# What the module and the type library give the registration.
tq_idl_uuid(clsid ${idl} coclass TQCExplorerServices)
tq_idl_uuid(libid ${idl} library TQCExplorerSvcs)
tq_idl_version(major minor ${idl} TQCExplorerSvcs)
tq_idl_helpstring(library_text ${idl} library TQCExplorerSvcs)
tq_idl_dual_interfaces(dual_interfaces ${idl})
# The build number the trees were built with (make BUILD_NUMBER=<n>).
tq_tree_build_number(build_number ${BUILD})
tq_file_version(file_version ${build_number})
tq_kit_folder(kit_folder)
tq_deliverable_name(deliverable ${build_number})
tq_package_version(product_version ${file_version})
file(STRINGS ${rc} company REGEX "VALUE \"CompanyName\"")
string(REGEX REPLACE ".*\"CompanyName\", \"([^\"]*)\".*" "\\1" company "${company}")
math(EXPR major_hex "${major}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR minor_hex "${minor}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" major_hex ${major_hex})
string(REGEX REPLACE "^0x" "" minor_hex ${minor_hex})
string(TOLOWER "${major_hex}.${minor_hex}" typelib_version)
# The module registers its file path; the installer writes the installed one.
set(module "[#TQCExplorerSvcs.dll]")
tq_rgs_rows(script_rows ${rgs}
    ThreadingModel Apartment MajorVersion ${major} MinorVersion ${minor}
    LIBID ${libid} CLSID_TQCExplorerServices ${clsid} Module @MODULE@ Module_Raw @MODULE@)

# The commit's time, for the package's dates.
include(${SOURCE}/cmake/SourceDate.cmake)
tq_source_date(${SOURCE} source_date)
set(epoch $ENV{SOURCE_DATE_EPOCH})

# The XML text of a row: "key|name|value", "key|+|" for an empty key.
function(row_xml out row win64)
    string(REPLACE "|" ";" parts "${row}")
    list(GET parts 0 key)
    list(GET parts 1 name)
    list(GET parts 2 value)
    string(REPLACE "@MODULE@" "${module}" value "${value}")
    set(name_attribute "")
    if(name STREQUAL "+")
        # Windows Installer's form of a key without a value: name "*" and no
        # value, created on install and removed on uninstall.
        set(name_attribute " Name=\"*\"")
    elseif(NOT name STREQUAL "")
        set(name_attribute " Name=\"${name}\"")
    endif()
    set(xml "<RegistryValue Root=\"HKCR\" Key=\"${key}\"${name_attribute} Type=\"string\" Value=\"${value}\"${win64}/>")
    set(${out} "            ${xml}\n" PARENT_SCOPE)
endfunction()

foreach(width x86 x64)
    if(width STREQUAL x86)
        set(tree ${BUILD})
        set(bin ${BIN})
        set(program_files ProgramFilesFolder)
        set(platform win32)
        set(win64 "")
    else()
        set(tree ${X64})
        set(bin ${BIN64})
        set(program_files ProgramFiles64Folder)
        set(platform win64)
        set(win64 " Win64=\"yes\"")
    endif()
    set(dll ${BUILD}/deliver/${kit_folder}/${width}/TQCExplorerSvcs.dll)
    if(NOT EXISTS ${dll} AND NOT WIX_FRAGMENTS)
        message(FATAL_ERROR "the package needs ${dll} (kit/deliver.cmake makes it)")
    endif()
    # A product code of its own for each version and width, the same for
    # every build of them.
    string(UUID product_code_${width} NAMESPACE ${upgrade_code_${width}} NAME "${product_version} ${width}" TYPE SHA1 UPPER)
    set(tlb ${tree}/generated/TQCExplorerSvcs.tlb)
    # wixl takes its files by paths relative to where it runs.
    set(stage ${BUILD}/installer)
    set(msi ${BUILD}/dist/${deliverable}-${width}.msi)
    if(NOT WIX_FRAGMENTS AND EXISTS ${msi} AND NOT ${dll} IS_NEWER_THAN ${msi} AND NOT ${tlb} IS_NEWER_THAN ${msi}
       AND NOT ${rgs} IS_NEWER_THAN ${msi} AND NOT ${idl} IS_NEWER_THAN ${msi}
       AND NOT ${CMAKE_CURRENT_LIST_FILE} IS_NEWER_THAN ${msi} AND NOT ${SOURCE}/cmake/Version.cmake IS_NEWER_THAN ${msi}
       AND NOT ${BUILD}/CMakeCache.txt IS_NEWER_THAN ${msi})
        continue()
    endif()

    # The type library's flags as the platform registers them: those of the
    # file, with LIBFLAG_FHASDISKIMAGE (8) for a library loaded from disk.
    file(READ ${tlb} flags_hex OFFSET 28 LIMIT 2 HEX)
    string(SUBSTRING "${flags_hex}" 2 2 high)
    string(SUBSTRING "${flags_hex}" 0 2 low)
    math(EXPR typelib_flags "0x${high}${low} | 8")

    # The shared keys: everything outside CLSID, and the version key of the
    # type library; the class, the interfaces and the platform's path belong
    # to this width.
    set(shared "")
    set(class "")
    foreach(row IN LISTS script_rows)
        row_xml(xml "${row}" "${win64}")
        if(row MATCHES "^CLSID\\\\")
            string(APPEND class "${xml}")
        else()
            string(APPEND shared "${xml}")
        endif()
    endforeach()
    set(typelib_key "TypeLib\\${libid}\\${typelib_version}")
    row_xml(xml "${typelib_key}||${library_text}" "${win64}")
    string(APPEND shared "${xml}")
    row_xml(xml "${typelib_key}\\FLAGS||${typelib_flags}" "${win64}")
    string(APPEND shared "${xml}")
    # The file's path under each locale key, as registration writes it.
    tq_typelib_path_rows(path_rows "${typelib_key}" ${platform} "@MODULE@")
    foreach(row IN LISTS path_rows)
        row_xml(xml "${row}" "${win64}")
        string(APPEND class "${xml}")
    endforeach()
    # The library names no help file and registration gives no help
    # directory. RegisterTypeLib would name the library's folder, which
    # differs between the widths; the packages share the version key, so
    # both write the help folder the same way, as a key without a value, and
    # removing either leaves the other's as it wrote it.
    row_xml(xml "${typelib_key}\\HELPDIR|+|" "${win64}")
    string(APPEND shared "${xml}")
    # RegisterTypeLib of either width writes the interface keys into both
    # registry views. The 32-bit view's are one component with the same
    # identifier in both packages; only the x64 package can write the
    # 64-bit view's.
    set(interfaces_32 "")
    set(interfaces_64 "")
    foreach(interface IN LISTS dual_interfaces)
        tq_idl_uuid(iid ${idl} interface ${interface})
        set(marshaler "${TQ_TYPELIB_MARSHALER}")
        foreach(row "Interface\\${iid}||${interface}" "Interface\\${iid}\\ProxyStubClsid||${marshaler}"
                    "Interface\\${iid}\\ProxyStubClsid32||${marshaler}" "Interface\\${iid}\\TypeLib||${libid}"
                    "Interface\\${iid}\\TypeLib|Version|${typelib_version}")
            row_xml(xml "${row}" "")
            string(APPEND interfaces_32 "${xml}")
            row_xml(xml "${row}" " Win64=\"yes\"")
            string(APPEND interfaces_64 "${xml}")
        endforeach()
    endforeach()
    # The shared keys are 32-bit rows in both packages.
    string(REPLACE " Win64=\"yes\"" "" shared "${shared}")
    # Under Wine, the ProgIDs (the shared rows outside TypeLib) once more in
    # the 64-bit view.
    string(REGEX MATCHALL "[^\n]*\n" shared_lines "${shared}")
    set(progids_64 "")
    foreach(line IN LISTS shared_lines)
        if(NOT line MATCHES "Key=\"TypeLib\\\\")
            string(REPLACE "/>" " Win64=\"yes\"/>" line "${line}")
            string(APPEND progids_64 "${line}")
        endif()
    endforeach()
    set(interfaces_components "      <Component Id=\"Interfaces\" Guid=\"${interfaces_component_x86}\">
${interfaces_32}      </Component>\n")
    set(interfaces_refs "      <ComponentRef Id=\"Interfaces\"/>\n")
    if(width STREQUAL x64)
        string(APPEND interfaces_components "      <Component Id=\"Interfaces64\" Guid=\"${interfaces_component_x64}\" Win64=\"yes\">
${interfaces_64}      </Component>\n")
        string(APPEND interfaces_refs "      <ComponentRef Id=\"Interfaces64\"/>\n")
    endif()
    # The first row of each component is its key path.
    string(REGEX REPLACE "^( *<RegistryValue )" "\\1KeyPath=\"yes\" " shared "${shared}")
    string(REGEX REPLACE "^( *<RegistryValue )" "\\1KeyPath=\"yes\" " class "${class}")
    string(REGEX REPLACE "^( *<RegistryValue )" "\\1KeyPath=\"yes\" " progids_64 "${progids_64}")
    string(REGEX REPLACE "(<Component [^\n]*\n *<RegistryValue )" "\\1KeyPath=\"yes\" " interfaces_components
        "${interfaces_components}")
    if(WIX_FRAGMENTS)
        tq_wix_fragment(${WIX_FRAGMENTS}/TQCExplorerSvcs-${width}.wxs)
        continue()
    endif()

    # The package code names this package's content: the same inputs give
    # the same code, any change a new one.
    file(SHA256 ${dll} dll_hash)
    file(SHA256 ${tlb} tlb_hash)
    string(SHA256 rows_hash "${shared}${class}${interfaces_components}${progids_64}${product_version}${width}${HELP_LINK}")
    string(UUID package_code NAMESPACE ${product_code_${width}} NAME "${dll_hash}${tlb_hash}${rows_hash}" TYPE SHA1 UPPER)

    file(MAKE_DIRECTORY ${BUILD}/dist)
    file(REMOVE_RECURSE ${stage}/${width})
    file(COPY ${dll} ${tlb} DESTINATION ${stage}/${width})
    # The cabinet dates each file with its modification time.
    execute_process(COMMAND touch -d @${epoch} ${stage}/${width}/TQCExplorerSvcs.dll ${stage}/${width}/TQCExplorerSvcs.tlb)
    set(wxs ${stage}/TQCExplorerSvcs-${width}.wxs)
    # Wine only: the x64 package's ProgIDs in the 64-bit view, installed
    # where the machine has Wine's bus driver (wixl writes no component
    # condition; msibuild sets it below).
    set(wine_search "")
    set(wine_component "")
    set(wine_ref "")
    if(width STREQUAL x64)
        set(wine_search "    <Property Id=\"TQ_UNDER_WINE\">
      <RegistrySearch Id=\"WineBusDriver\" Root=\"HKLM\" Key=\"System\\CurrentControlSet\\Services\\winebus\" Name=\"ImagePath\" Type=\"raw\" Win64=\"yes\"/>
    </Property>\n")
        set(wine_component "      <Component Id=\"ProgIDsUnderWine\" Guid=\"${progids_wine_component}\" Win64=\"yes\">
${progids_64}      </Component>\n")
        set(wine_ref "      <ComponentRef Id=\"ProgIDsUnderWine\"/>\n")
    endif()
    file(WRITE ${wxs} "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Product Id=\"${product_code_${width}}\" UpgradeCode=\"${upgrade_code_${width}}\" Name=\"TQCExplorerSvcs ${major}.${minor} (${width})\"
           Version=\"${product_version}\" Manufacturer=\"${company}\" Language=\"1033\">
    <Package Id=\"${package_code}\" InstallerVersion=\"200\" Compressed=\"yes\" InstallScope=\"perMachine\"
             Description=\"TQCExplorerSvcs ${major}.${minor} (${width})\" Manufacturer=\"${company}\"/>
    <MajorUpgrade DowngradeErrorMessage=\"TQCExplorerSvcs ${major}.${minor} (${width}) of a later build is already installed; remove it first to install build ${build_number}.\"/>
    <Media Id=\"1\" Cabinet=\"TQCExplorerSvcs.cab\" EmbedCab=\"yes\"/>
    <Property Id=\"ARPCONTACT\" Value=\"${company}\"/>
    <Property Id=\"ARPHELPLINK\" Value=\"${HELP_LINK}\"/>
    <Property Id=\"ARPNOMODIFY\" Value=\"1\"/>
${wine_search}    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
      <Directory Id=\"${program_files}\">
        <Directory Id=\"INSTALLDIR\" Name=\"TQCExplorerSvcs\">
          <Component Id=\"Files\" Guid=\"${files_component_${width}}\"${win64}>
            <File Id=\"TQCExplorerSvcs.dll\" Name=\"TQCExplorerSvcs.dll\" Source=\"${width}/TQCExplorerSvcs.dll\" KeyPath=\"yes\"/>
            <File Id=\"TQCExplorerSvcs.tlb\" Name=\"TQCExplorerSvcs.tlb\" Source=\"${width}/TQCExplorerSvcs.tlb\"/>
          </Component>
          <Component Id=\"Class\" Guid=\"${class_component_${width}}\"${win64}>
${class}          </Component>
        </Directory>
      </Directory>
      <Component Id=\"SharedKeys\" Guid=\"${shared_component}\">
${shared}      </Component>
${interfaces_components}${wine_component}    </Directory>
    <Feature Id=\"Complete\" Level=\"1\">
      <ComponentRef Id=\"Files\"/>
      <ComponentRef Id=\"Class\"/>
      <ComponentRef Id=\"SharedKeys\"/>
${interfaces_refs}${wine_ref}    </Feature>
  </Product>
</Wix>
")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${FAKETIME} -f "${source_date}" ${WIXL} -a ${width} -o ${msi} TQCExplorerSvcs-${width}.wxs
        WORKING_DIRECTORY ${stage} RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "wixl could not build ${msi}:\n${output}")
    endif()
    # wixl draws a random package code; the summary's other fields as wixl wrote them.
    if(width STREQUAL x86)
        set(template "Intel;1033")
    else()
        set(template "x64;1033")
    endif()
    execute_process(COMMAND ${MSIBUILD} ${msi} -s "TQCExplorerSvcs ${major}.${minor} (${width})" "${company}" "${template}"
                            "{${package_code}}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "msibuild could not set the package code of ${msi}:\n${output}")
    endif()
    set(wine_condition "")
    if(width STREQUAL x64)
        set(wine_condition -q "UPDATE `Component` SET `Condition` = 'TQ_UNDER_WINE' WHERE `Component` = 'ProgIDsUnderWine'")
    endif()
    # wixl writes no file version (and a hash, meant for unversioned files):
    # Windows Installer replaces a versioned file by comparing versions.
    execute_process(COMMAND ${MSIBUILD} ${msi}
        -q "UPDATE `File` SET `Version` = '${file_version}', `Language` = '1033' WHERE `File` = 'TQCExplorerSvcs.dll'"
        -q "DELETE FROM `MsiFileHash` WHERE `File_` = 'TQCExplorerSvcs.dll'"
        ${wine_condition}
        RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "msibuild could not write the file version into ${msi}:\n${output}")
    endif()
    if(sign)
        tq_sign(${msi} ${msi}.signed ${msi})
        file(RENAME ${msi}.signed ${msi})
    endif()
    message("dist: build/dist/${deliverable}-${width}.msi")
endforeach()
