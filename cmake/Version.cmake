# The library's version numbers and how the installer packages derive
# theirs (CHANGES.md, "What the numbers mean", says the same for readers).
#
# The file version is 380.0.0.<build number>: the type library's version,
# 0, and the build number, a build setting (make BUILD_NUMBER=<n>, 320 for
# the release). The assembly identity that clients' application manifests
# name keeps the release's number, whatever the build.
set(TQ_RELEASE_BUILD_NUMBER 320)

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
