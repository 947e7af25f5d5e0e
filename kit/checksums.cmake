# Writes build/dist/SHA256SUMS: the SHA-256 of this build's archives and
# packages (cmake/Version.cmake names them; files an earlier build left in
# build/dist under other names are not this release's), one "<hash>  <file name>" line each
# in the order of their names, the form `sha256sum -c SHA256SUMS` checks
# (kit README, "Verifying a release"). Run last, after signing.
# cmake -DSOURCE=<repository> -DBUILD=<32-bit tree> -P kit/checksums.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE}/cmake/Version.cmake)
tq_tree_build_number(build_number ${BUILD})
tq_deliverable_name(deliverable ${build_number})
set(dist ${BUILD}/dist)
set(delivered ${deliverable}.zip ${deliverable}-symbols.zip ${deliverable}-x86.msi ${deliverable}-x64.msi)
foreach(file IN LISTS delivered)
    if(NOT EXISTS ${dist}/${file})
        message(FATAL_ERROR "${dist}/${file} is missing (make dist makes it)")
    endif()
endforeach()
list(SORT delivered)
set(text "")
foreach(file IN LISTS delivered)
    file(SHA256 ${dist}/${file} hash)
    string(APPEND text "${hash}  ${file}\n")
endforeach()
set(current "")
if(EXISTS ${dist}/SHA256SUMS)
    file(READ ${dist}/SHA256SUMS current)
endif()
if(NOT current STREQUAL text)
    file(WRITE ${dist}/SHA256SUMS "${text}")
endif()
message("dist: build/dist/SHA256SUMS")
