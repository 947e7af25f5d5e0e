# A symbol store, the folder layout the platform's symbol API (dbghelp's
# "srv*<folder>" symbol paths), WinDbg and Visual Studio look files up in:
#   <name>.pdb/<GUID><age>/<name>.pdb           by the CodeView record
#   <name>.dll/<TimeDateStamp><SizeOfImage>/<name>.dll   by the PE header
# The GUID is written as 32 upper-case hex digits in its canonical order, the
# age in hex; the time stamp as 8 upper-case hex digits, the image size in
# lower-case hex without leading zeros, as the platform's own stores do.

# _tq_pe_dword(<file> <offset> <out>): the little-endian 32-bit word at the
# offset, as 8 upper-case hex digits.
function(_tq_pe_dword file offset out)
    file(READ ${file} bytes OFFSET ${offset} LIMIT 4 HEX)
    string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" word "${bytes}")
    string(TOUPPER "${word}" word)
    set(${out} ${word} PARENT_SCOPE)
endfunction()

# _tq_store_copy(<from> <to>): the file at its place in the store; a place
# already holding other bytes (two files with the same key) stops the build.
function(_tq_store_copy from to)
    if(EXISTS ${to})
        file(SHA256 ${from} new)
        file(SHA256 ${to} old)
        if(NOT new STREQUAL old)
            message(FATAL_ERROR "symbol store: ${to} is taken by another file than ${from}")
        endif()
        return()
    endif()
    get_filename_component(folder ${to} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${from} ${to})
endfunction()

# tq_symbol_store_add(<store folder> <delivered PE file> <its PDB> <objdump>):
# files the PE file and its PDB under their keys, read from the delivered
# file itself; its CodeView record must name a PDB of the PDB's file name.
function(tq_symbol_store_add store file pdb objdump)
    execute_process(COMMAND ${objdump} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT dump MATCHES "format RSDS signature ([0-9a-f]+) age ([0-9]+) pdb ([^)\n]+)\\)")
        message(FATAL_ERROR "symbol store: ${file} has no CodeView record naming a PDB")
    endif()
    string(TOUPPER ${CMAKE_MATCH_1} guid)
    set(age ${CMAKE_MATCH_2})
    set(pdb_name ${CMAKE_MATCH_3})
    math(EXPR age "${age}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" age ${age})
    string(TOUPPER ${age} age)
    get_filename_component(pdb_file_name ${pdb} NAME)
    if(NOT pdb_name STREQUAL pdb_file_name OR NOT EXISTS ${pdb})
        message(FATAL_ERROR "symbol store: ${file} names the PDB ${pdb_name}, not ${pdb}")
    endif()
    _tq_store_copy(${pdb} ${store}/${pdb_name}/${guid}${age}/${pdb_name})

    _tq_pe_dword(${file} 60 header)
    math(EXPR header "0x${header}")
    math(EXPR stamp_offset "${header} + 8")
    # SizeOfImage: the optional header (after the 4-byte signature and the
    # 20-byte file header) at offset 56, in both widths.
    math(EXPR size_offset "${header} + 24 + 56")
    _tq_pe_dword(${file} ${stamp_offset} stamp)
    _tq_pe_dword(${file} ${size_offset} size)
    math(EXPR size "0x${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" size ${size})
    string(TOLOWER ${size} size)
    get_filename_component(name ${file} NAME)
    _tq_store_copy(${file} ${store}/${name}/${stamp}${size}/${name})
endfunction()
