# Packs the client kit: build/dist/<deliverable name>.zip
# (TQCExplorerSvcs-380.0.320.zip, cmake/Version.cmake) with one top folder,
# TQCExplorerSvcs-380.0, holding both widths' DLLs and type libraries, the include files, the
# stand-ins, the samples, the reference and the kit's README.
# cmake -DSOURCE=<repository> -DBUILD=<32-bit tree> -DX64=<64-bit tree>
#       -DBIN=<build/bin> -DBIN64=<build/bin64> -P kit/dist.cmake
include(${SOURCE}/cmake/Version.cmake)
tq_kit_folder(name)
tq_tree_build_number(build_number ${BUILD})
tq_deliverable_name(deliverable ${build_number})
set(stage ${BUILD}/dist/${name})
# The programs and DLLs as delivered: stripped, and signed when asked
# (kit/deliver.cmake makes them).
set(DELIVERED ${BUILD}/deliver/${name})

# The kit's files, by the folder they go to.
set(folders x86 x64 include standins/x86 standins/x64 standins/include samples samples/regfree docs .)
# The reference explorer: its sources, both widths' programs beside the
# stand-ins, and the pictures its README section shows.
list(APPEND folders samples/explorer pictures)
set(x86 ${DELIVERED}/x86/TQCExplorerSvcs.dll ${BUILD}/generated/TQCExplorerSvcs.tlb)
set(x64 ${DELIVERED}/x64/TQCExplorerSvcs.dll ${X64}/generated/TQCExplorerSvcs.tlb)
set(include
    ${SOURCE}/userservices/tqcexplorersvcs/server/TQCExplorerSvcs.idl
    ${BUILD}/kit-include/TQCExplorerSvcs.h ${BUILD}/kit-include/TQCExplorerSvcs_i.c
    ${SOURCE}/userservices/tqcexplorersvcs/core/OutsideContract.idl
    ${BUILD}/kit-include/OutsideContract.h ${BUILD}/kit-include/OutsideContract_i.c)
set(standins/x86 ${DELIVERED}/standins/x86/TQStandIns.dll ${BIN}/TQSampleProject.xml ${DELIVERED}/standins/x86/TQDatasheetClient.exe)
set(standins/x64 ${DELIVERED}/standins/x64/TQStandIns.dll ${BIN64}/TQSampleProject.xml ${DELIVERED}/standins/x64/TQDatasheetClient.exe)
set(standins/include ${SOURCE}/standins/TQStandIns.idl ${BUILD}/kit-include/standins/TQStandIns.h
    ${BUILD}/kit-include/standins/TQStandIns_i.c ${SOURCE}/standins/standincodes.h)
set(samples ${SOURCE}/kit/samples/session.vbs ${SOURCE}/kit/samples/session.js ${SOURCE}/kit/samples/client.cpp)
set(samples/regfree ${SOURCE}/kit/samples/regfree/client-x86.manifest ${SOURCE}/kit/samples/regfree/client-x64.manifest
    ${SOURCE}/kit/samples/regfree/client.rc)
set(docs ${BUILD}/docs/REFERENCE.md)
set(. ${SOURCE}/kit/README.md ${SOURCE}/CHANGES.md ${SOURCE}/kit/THIRD-PARTY-NOTICES)
file(GLOB samples/explorer ${SOURCE}/kit/samples/explorer/*.cpp ${SOURCE}/kit/samples/explorer/*.h
     ${SOURCE}/kit/samples/explorer/explorer.rc ${SOURCE}/kit/samples/explorer/explorer.manifest)
file(GLOB pictures ${SOURCE}/kit/pictures/*.png)
list(APPEND standins/x86 ${DELIVERED}/standins/x86/TQExplorer.exe)
list(APPEND standins/x64 ${DELIVERED}/standins/x64/TQExplorer.exe)
# The WiX fragments for a client's own installer package (kit/wixfragment.cmake).
list(APPEND folders wix)
file(GLOB wix ${BUILD}/kit-wix/*.wxs)
if(NOT wix)
    message(FATAL_ERROR "the kit needs the WiX fragments in ${BUILD}/kit-wix (kit/installer.cmake -DWIX_FRAGMENTS makes them)")
endif()
# The CMake package: find_package(TQCExplorerSvcs) with the kit on CMAKE_PREFIX_PATH.
list(APPEND folders cmake)
set(cmake ${BUILD}/kit-cmake/TQCExplorerSvcsConfig.cmake ${BUILD}/kit-cmake/TQCExplorerSvcsConfigVersion.cmake)
# The mingw-w64 toolchain files a client cross-compiling on Linux uses.
list(APPEND cmake ${SOURCE}/kit/cmake/mingw-i686.cmake ${SOURCE}/kit/cmake/mingw-x86_64.cmake)

# Nothing to do when the archive is newer than every file it holds.
set(zip ${BUILD}/dist/${deliverable}.zip)
set(current TRUE)
foreach(folder IN LISTS folders)
    foreach(file IN LISTS ${folder})
        if(NOT EXISTS ${file})
            message(FATAL_ERROR "the kit needs ${file}; build first (make)")
        endif()
        if(NOT EXISTS ${zip} OR ${file} IS_NEWER_THAN ${zip})
            set(current FALSE)
        endif()
    endforeach()
endforeach()
if(current)
    return()
endif()

# Only the kit's own files: the packages and the symbols archive beside it
# are made by their own steps.
file(REMOVE_RECURSE ${stage})
file(REMOVE ${zip})
foreach(folder IN LISTS folders)
    file(COPY ${${folder}} DESTINATION ${stage}/${folder})
endforeach()
# The README says whether this copy is signed (kit/deliver.cmake signed its
# programs and DLLs, kit/installer.cmake signs the packages).
include(${SOURCE}/kit/Signing.cmake)
tq_signing(sign)
set(unsigned_line "**This copy of the kit is unsigned:** its programs, DLLs and packages carry no signature.")
set(signed_line "**This copy of the kit is signed:** its programs and DLLs and both packages carry an Authenticode signature.")
file(READ ${stage}/README.md readme)
string(FIND "${readme}" "${unsigned_line}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "kit/README.md lacks the line: ${unsigned_line}")
endif()
if(sign)
    string(REPLACE "${unsigned_line}" "${signed_line}" readme "${readme}")
endif()
# The crash-address examples of this build (kit/crashexamples.cmake).
include(${SOURCE}/kit/crashexamples.cmake)
tq_crash_examples(readme ${DELIVERED} ${BIN} ${BIN64})
file(WRITE ${stage}/README.md "${readme}")
# The same commit gives the same archive: its files in a fixed order, each
# dated with the commit's time (SOURCE_DATE_EPOCH when set) in UTC, and no
# other time (zip -X leaves out the access and change times cmake -E tar
# would store).
include(${SOURCE}/cmake/SourceDate.cmake)
tq_source_date(${SOURCE} source_date)
file(GLOB_RECURSE entries RELATIVE ${BUILD}/dist ${stage}/*)
list(SORT entries)
list(JOIN entries "\n" entry_list)
file(WRITE ${BUILD}/dist/entries.txt "${entry_list}\n")
execute_process(COMMAND touch -d "@$ENV{SOURCE_DATE_EPOCH}" ${entries} WORKING_DIRECTORY ${BUILD}/dist)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -X -D ${deliverable}.zip -@
    INPUT_FILE ${BUILD}/dist/entries.txt WORKING_DIRECTORY ${BUILD}/dist RESULT_VARIABLE rc)
file(REMOVE ${BUILD}/dist/entries.txt)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the archive could not be written")
endif()
file(REMOVE_RECURSE ${stage})
message("dist: build/dist/${deliverable}.zip")
