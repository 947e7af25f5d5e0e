# Writes build/dist/SHA256SUMS: the SHA-256 of every archive and package
# that make dist delivered beside it, one "<hash>  <file name>" line each
# in the order of their names, the form `sha256sum -c SHA256SUMS` checks
# (kit README, "Verifying a release"). Run last, after signing.
# cmake -DBUILD=<32-bit tree> -P kit/checksums.cmake
cmake_minimum_required(VERSION 3.25)
set(dist ${BUILD}/dist)
file(GLOB delivered RELATIVE ${dist} ${dist}/*.zip ${dist}/*.msi)
if(NOT delivered)
    message(FATAL_ERROR "nothing delivered in ${dist} (make dist)")
endif()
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
