# tq_wix_fragment(<file>): the WiX source fragment of one width for a
# client's own installer package, written by kit/installer.cmake from the
# rows and component identifiers of the kit's own packages (the caller's
# variables: width, class, shared, interfaces_32, interfaces_64,
# progids_64 and the component identifiers), so that it writes exactly what
# DllRegisterServer of that width writes.
#
# The DLL and the type library go to the common files folder of the width,
# in a folder of their own, so that every package built from the fragment
# installs the same files at the same place and Windows Installer counts
# them as one component. The shared keys and the 32-bit view's interface
# keys are the very components of the kit's packages: the same identifiers,
# rows and attributes. The file and class components have identifiers of
# their own, since their files lie elsewhere than the kit package's.
#
# Only what both wixl and the WiX toolset read: components nested in their
# folders (wixl has no Directory attribute on Component), Win64 on
# components only and written out both ways (the WiX toolset's -arch x64
# makes components 64-bit unless told otherwise), the kit's folder as the
# preprocessor variable TQCExplorerSvcsKit.
set(tq_fragment_files_x86 7D3A9C21-5E84-4B6F-A0D2-19C8E4F6B386)
set(tq_fragment_files_x64 7D3A9C21-5E84-4B6F-A0D2-19C8E4F6B364)
set(tq_fragment_class_x86 9A41E6B8-0C27-4D93-8F15-62B7D3A0C986)
set(tq_fragment_class_x64 9A41E6B8-0C27-4D93-8F15-62B7D3A0C964)

function(tq_wix_fragment file)
    if(width STREQUAL x86)
        set(common_files CommonFilesFolder)
        set(bits " Win64=\"no\"")
    else()
        set(common_files CommonFiles64Folder)
        set(bits " Win64=\"yes\"")
    endif()
    # The WiX toolset knows Win64 on components only. Each component's
    # first row is its key path already.
    foreach(rows class shared interfaces_32 interfaces_64 progids_64)
        string(REPLACE " Win64=\"yes\"" "" ${rows} "${${rows}}")
    endforeach()
    foreach(rows shared interfaces_32 interfaces_64 progids_64)
        string(REPLACE "            <RegistryValue " "        <RegistryValue " ${rows} "${${rows}}")
    endforeach()
    set(source "$(var.TQCExplorerSvcsKit)/${width}")
    set(components "")
    set(refs "      <ComponentRef Id=\"TQCExplorerSvcsFiles\"/>
      <ComponentRef Id=\"TQCExplorerSvcsClass\"/>
      <ComponentRef Id=\"TQCExplorerSvcsSharedKeys\"/>
      <ComponentRef Id=\"TQCExplorerSvcsInterfaces\"/>\n")
    set(wine_group "")
    if(width STREQUAL x64)
        string(APPEND components "      <Component Id=\"TQCExplorerSvcsInterfaces64\" Guid=\"${interfaces_component_x64}\" Win64=\"yes\">
${interfaces_64}      </Component>
      <!-- Under Wine only (the group TQCExplorerSvcsUnderWine): Wine's
           64-bit msiexec writes the 32-bit shared keys' ProgIDs under
           Wow6432Node, where 64-bit clients do not look. -->
      <Component Id=\"TQCExplorerSvcsProgIDsUnderWine\" Guid=\"${progids_wine_component}\" Win64=\"yes\">
${progids_64}      </Component>\n")
        string(APPEND refs "      <ComponentRef Id=\"TQCExplorerSvcsInterfaces64\"/>\n")
        set(wine_group "    <ComponentGroup Id=\"TQCExplorerSvcsUnderWine\">
      <ComponentRef Id=\"TQCExplorerSvcsProgIDsUnderWine\"/>
    </ComponentGroup>\n")
    endif()
    set(text "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<!-- TQCExplorerSvcs ${major}.${minor} (${width}), build ${cache_TQ_BUILD_NUMBER}, for a client's own installer package:
     the component group TQCExplorerSvcs installs the DLL and its type library
     into [${common_files}]TQCExplorerSvcs and writes every registry value the
     library's own registration writes. Reference it from a feature
     (<ComponentGroupRef Id=\"TQCExplorerSvcs\"/>) and give the kit's folder:
     wixl -a ${width} -D TQCExplorerSvcsKit=<kit folder, relative> ...
     candle -arch ${width} -dTQCExplorerSvcsKit=<kit folder> ...
     Component identifiers are fixed: every package built from this file
     shares the components with the others and with the kit's own packages. -->
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Fragment>
    <DirectoryRef Id=\"TARGETDIR\">
      <Directory Id=\"${common_files}\">
        <Directory Id=\"TQCExplorerSvcsFolder\" Name=\"TQCExplorerSvcs\">
          <Component Id=\"TQCExplorerSvcsFiles\" Guid=\"${tq_fragment_files_${width}}\"${bits}>
            <File Id=\"TQCExplorerSvcs.dll\" Name=\"TQCExplorerSvcs.dll\" Source=\"${source}/TQCExplorerSvcs.dll\" KeyPath=\"yes\"/>
            <File Id=\"TQCExplorerSvcs.tlb\" Name=\"TQCExplorerSvcs.tlb\" Source=\"${source}/TQCExplorerSvcs.tlb\"/>
          </Component>
          <Component Id=\"TQCExplorerSvcsClass\" Guid=\"${tq_fragment_class_${width}}\"${bits}>
${class}          </Component>
        </Directory>
      </Directory>
      <Component Id=\"TQCExplorerSvcsSharedKeys\" Guid=\"${shared_component}\" Win64=\"no\">
${shared}      </Component>
      <Component Id=\"TQCExplorerSvcsInterfaces\" Guid=\"${interfaces_component_x86}\" Win64=\"no\">
${interfaces_32}      </Component>
${components}    </DirectoryRef>
    <ComponentGroup Id=\"TQCExplorerSvcs\">
${refs}    </ComponentGroup>
${wine_group}  </Fragment>
</Wix>
")
    # Written only when it changed, so that the kit is not packed again.
    set(current "")
    if(EXISTS ${file})
        file(READ ${file} current)
    endif()
    if(NOT current STREQUAL text)
        file(WRITE ${file} "${text}")
    endif()
endfunction()
