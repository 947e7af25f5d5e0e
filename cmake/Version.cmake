# The library's version numbers, the deliverables' names and how the
# installer packages derive their version (CHANGES.md, "What the numbers
# mean", says the same for readers). Usable from a project and from scripts
# run with cmake -P.
#
# The type library's version (major.minor) is written once, in the IDL
# (`version(...)` of the library); everything else reads it from there. The
# file version is <major>.<minor>.0.<build number>; the build number is a
# build setting (make BUILD_NUMBER=<n>) whose default is the one below, the
# release's. The assembly identity that clients' application manifests name
# keeps the release's number, whatever the build.
set(TQ_RELEASE_BUILD_NUMBER 320)

include(${CMAKE_CURRENT_LIST_DIR}/Registration.cmake)
set(TQ_VERSION_DIR ${CMAKE_CURRENT_LIST_DIR})

# tq_library_version(<major out> <minor out>): the type library's version, from the IDL.
function(tq_library_version major minor)
    tq_idl_version(idl_major idl_minor ${TQ_VERSION_DIR}/../userservices/tqcexplorersvcs/server/TQCExplorerSvcs.idl
                   TQCExplorerSvcs)
    set(${major} ${idl_major} PARENT_SCOPE)
    set(${minor} ${idl_minor} PARENT_SCOPE)
endfunction()

# tq_file_version(<out> <build number>): the DLL's file version, 380.0.0.320.
function(tq_file_version out build_number)
    tq_library_version(major minor)
    set(${out} ${major}.${minor}.0.${build_number} PARENT_SCOPE)
endfunction()

# tq_kit_folder(<out>): the kit archive's one top folder, TQCExplorerSvcs-380.0:
# the library's version only, so that documents and client build files that
# name the unpacked kit hold for every build of a version.
function(tq_kit_folder out)
    tq_library_version(major minor)
    set(${out} TQCExplorerSvcs-${major}.${minor} PARENT_SCOPE)
endfunction()

# tq_deliverable_name(<out> <build number>): the stem of every delivered
# file's name, TQCExplorerSvcs-380.0.320: the kit <stem>.zip, the symbols
# <stem>-symbols.zip, the packages <stem>-x86.msi and <stem>-x64.msi. The
# build number is in it, so the files of two builds never share a name.
function(tq_deliverable_name out build_number)
    tq_library_version(major minor)
    set(${out} TQCExplorerSvcs-${major}.${minor}.${build_number} PARENT_SCOPE)
endfunction()

# tq_tree_build_number(<out> <build tree>): the build number a configured
# tree was built with, for the scripts make dist runs.
function(tq_tree_build_number out tree)
    load_cache(${tree} READ_WITH_PREFIX cache_ TQ_BUILD_NUMBER)
    if("${cache_TQ_BUILD_NUMBER}" STREQUAL "")
        message(FATAL_ERROR "${tree} holds no build number; build first (make)")
    endif()
    set(${out} ${cache_TQ_BUILD_NUMBER} PARENT_SCOPE)
endfunction()

# tq_write_version_files(<generated folder> <shell file> <build number>):
# the version for the C++ code and resources (libraryversion.h) and the
# deliverables' names for the shell tests (<shell file>: TQ_LIBRARY_VERSION,
# TQ_BUILD_NUMBER, TQ_KIT_FOLDER, TQ_DELIVERABLE_NAME and the function
# tq_deliverable_name <build number>). Written only when they change.
function(tq_write_version_files generated shell build_number)
    tq_library_version(major minor)
    tq_kit_folder(folder)
    tq_deliverable_name(name ${build_number})
    file(CONFIGURE OUTPUT ${generated}/libraryversion.h @ONLY CONTENT [=[
// The type library's version, read from the IDL by cmake/Version.cmake.
#pragma once
#define TQ_LIBRARY_MAJOR @major@
#define TQ_LIBRARY_MINOR @minor@
]=])
    file(CONFIGURE OUTPUT ${shell} @ONLY CONTENT [=[
# The version and the deliverables' names of this build (cmake/Version.cmake).
TQ_LIBRARY_VERSION=@major@.@minor@
TQ_BUILD_NUMBER=@build_number@
TQ_KIT_FOLDER=@folder@
TQ_DELIVERABLE_NAME=@name@
tq_deliverable_name() { echo "TQCExplorerSvcs-@major@.@minor@.$1"; }
]=])
endfunction()

# tq_package_version(<out> <file version>): the packages' ProductVersion.
# Windows Installer reads a ProductVersion as major.minor.build with at most
# 255, 255 and 65535, and compares only these three fields. The file
# version's major field, the type library's major version, is 380 and stays
# while every published interface stays; the package writes it less 256,
# which is the number Windows Installer itself read from the first release's
# 380.0.320 (its major field wraps at 256), so every later build compares
# greater than that one too. Minor and build number go over as they are:
# 380.0.0.320 gives 124.0.320, 380.0.0.321 gives 124.0.321, 380.1.0.1 gives
# 124.1.1. Versions outside what this rule can map stop the build.
function(tq_package_version out file_version)
    if(NOT file_version MATCHES "^([0-9]+)\\.([0-9]+)\\.0\\.([0-9]+)$")
        message(FATAL_ERROR "file version ${file_version}: major.minor.0.build expected")
    endif()
    set(major ${CMAKE_MATCH_1})
    set(minor ${CMAKE_MATCH_2})
    set(build ${CMAKE_MATCH_3})
    if(major LESS 256 OR major GREATER 511 OR minor GREATER 255 OR build GREATER 65535)
        message(FATAL_ERROR "file version ${file_version}: no package version for it (major 256 to 511, "
                            "minor up to 255, build number up to 65535)")
    endif()
    math(EXPR package_major "${major} - 256")
    set(${out} "${package_major}.${minor}.${build}" PARENT_SCOPE)
endfunction()

# tq_check_build_number(<number>): a build number the file version and the
# package version can hold (a 16-bit field).
function(tq_check_build_number number)
    if(NOT number MATCHES "^[0-9]+$" OR number GREATER 65535)
        message(FATAL_ERROR "BUILD_NUMBER ${number}: a whole number from 0 to 65535 expected")
    endif()
endfunction()
