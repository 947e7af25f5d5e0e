# The version is written once, in the IDL, and the build number is one
# setting: a scratch copy of the version's sources with the IDL at another
# minor version, built with another build number, gives that version and
# number everywhere they are read. The helpers of cmake/Version.cmake (file
# version, package version, the kit's folder, the delivered files' names),
# the files it writes for the code and the shell tests, and what the
# resource script, the module and the class's IDispatch implementation
# compile to.
#   cmake -DSOURCE=<repository> -DGENERATED=<a built tree's generated folder>
#         -DCOMPILER=<the C++ compiler> -DWORK=<scratch folder> -P version-follows-idl.cmake
cmake_minimum_required(VERSION 3.25)
foreach(required SOURCE GENERATED COMPILER WORK)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "version-follows-idl.cmake: -D${required}=... is required")
    endif()
endforeach()
set(library ${SOURCE}/userservices/tqcexplorersvcs)
set(idl_path userservices/tqcexplorersvcs/server/TQCExplorerSvcs.idl)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/cmake ${WORK}/userservices/tqcexplorersvcs/server ${WORK}/generated)
file(COPY ${SOURCE}/cmake/Version.cmake ${SOURCE}/cmake/Registration.cmake DESTINATION ${WORK}/cmake)

# The IDL one minor version on from the one in the tree.
file(READ ${SOURCE}/${idl_path} idl)
if(NOT idl MATCHES "version\\(([0-9]+)\\.([0-9]+)\\)")
    message(FATAL_ERROR "${idl_path}: no version")
endif()
set(major ${CMAKE_MATCH_1})
math(EXPR minor "${CMAKE_MATCH_2} + 1")
string(REGEX REPLACE "version\\([0-9]+\\.[0-9]+\\)" "version(${major}.${minor})" idl "${idl}")
file(WRITE ${WORK}/${idl_path} "${idl}")
set(build 4321)
math(EXPR package_major "${major} - 256")

set(problems "")
# expect(<what> <got> <expected>)
function(expect what got expected)
    if(NOT "${got}" STREQUAL "${expected}")
        set(problems "${problems};${what}: ${got}, ${expected} expected" PARENT_SCOPE)
    else()
        message(STATUS "${what}: ${got}")
    endif()
endfunction()

include(${WORK}/cmake/Version.cmake)
tq_library_version(got_major got_minor)
expect("the type library's version" "${got_major}.${got_minor}" "${major}.${minor}")
tq_file_version(file_version ${build})
expect("the file version" "${file_version}" "${major}.${minor}.0.${build}")
tq_package_version(package_version ${file_version})
expect("the packages' version" "${package_version}" "${package_major}.${minor}.${build}")
tq_kit_folder(folder)
expect("the kit's top folder" "${folder}" "TQCExplorerSvcs-${major}.${minor}")
tq_deliverable_name(name ${build})
expect("the delivered files' stem" "${name}" "TQCExplorerSvcs-${major}.${minor}.${build}")

# The files written for the code and for the shell tests.
tq_write_version_files(${WORK}/generated ${WORK}/deliverables.sh ${build})
execute_process(COMMAND sh -c ". '${WORK}/deliverables.sh' && echo \"$TQ_LIBRARY_VERSION $TQ_BUILD_NUMBER $TQ_KIT_FOLDER $TQ_DELIVERABLE_NAME $(tq_deliverable_name 7)\""
    OUTPUT_VARIABLE shell OUTPUT_STRIP_TRAILING_WHITESPACE)
expect("deliverables.sh" "${shell}"
       "${major}.${minor} ${build} TQCExplorerSvcs-${major}.${minor} TQCExplorerSvcs-${major}.${minor}.${build} TQCExplorerSvcs-${major}.${minor}.7")

# What the resource script and the C++ code compile to, preprocessed with the
# scratch folder's version header ahead of the built tree's headers.
execute_process(COMMAND ${COMPILER} -E -P -xc -DRC_INVOKED -DTQ_BUILD_NUMBER=${build}
                        -I${WORK}/generated -I${library}/server ${library}/server/TQCExplorerSvcs.rc
    RESULT_VARIABLE rc OUTPUT_VARIABLE resources ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the resource script does not preprocess:\n${errors}")
endif()
string(REGEX MATCH "FILEVERSION [^\n]*" fixed "${resources}")
expect("the resource script's FILEVERSION" "${fixed}" "FILEVERSION ${major},${minor},0,${build}")
string(REGEX MATCH "PRODUCTVERSION [^\n]*" product "${resources}")
expect("the resource script's PRODUCTVERSION" "${product}" "PRODUCTVERSION ${major},${minor},0,${build}")
string(REGEX MATCH "VALUE \"FileVersion\", [^\n]*" text "${resources}")
string(REGEX REPLACE "\"[ \t]*\"" "" text "${text}")
expect("the resource script's FileVersion text" "${text}" "VALUE \"FileVersion\", \"${major}, ${minor}, 0, ${build}\"")
execute_process(COMMAND ${COMPILER} -E -P -std=c++20 -DUNICODE -D_UNICODE -I${WORK}/generated -I${GENERATED} -I${library}
                        ${library}/server/custommodule.cpp
    RESULT_VARIABLE rc OUTPUT_VARIABLE code ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "server/custommodule.cpp does not preprocess:\n${errors}")
endif()
string(REGEX MATCH "kMajorVersion = [0-9]+" module_major "${code}")
string(REGEX MATCH "kMinorVersion = [0-9]+" module_minor "${code}")
expect("the module's registration version" "${module_major} ${module_minor}" "kMajorVersion = ${major} kMinorVersion = ${minor}")
string(REGEX REPLACE "[ \t\n]+" " " code "${code}")
string(REGEX MATCH "IDispatchImpl<ITQCExplorerServices, &IID_ITQCExplorerServices, &LIBID_TQCExplorerSvcs, [0-9]+, [0-9]+," dispatch "${code}")
expect("the class's IDispatch implementation" "${dispatch}"
       "IDispatchImpl<ITQCExplorerServices, &IID_ITQCExplorerServices, &LIBID_TQCExplorerSvcs, ${major}, ${minor},")

list(FILTER problems EXCLUDE REGEX "^$")
if(problems)
    foreach(problem IN LISTS problems)
        message(NOTICE "${problem}")
    endforeach()
    message(FATAL_ERROR "the version or the build number does not follow ${idl_path} and the build setting")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "version ${major}.${minor} and build ${build} followed everywhere")
