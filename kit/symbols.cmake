# Packs what kit/deliver.cmake made for debuggers into
# build/dist/<deliverable name>-symbols.zip (cmake/Version.cmake:
# TQCExplorerSvcs-380.0.320-symbols.zip), under the kit's top folder as the
# kit's archive has it: the DWARF debug files of the delivered programs and
# DLLs in the kit's folders (for the GNU tools, beside each file when unpacked
# over the kit) and the symbol store of their PDBs and the files themselves
# (symbols/), dated and ordered as the kit's archive is, so the same commit
# gives the same archive.
# cmake -DSOURCE=<repository> -DBUILD=<32-bit tree> -P kit/symbols.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE}/cmake/Version.cmake)
tq_kit_folder(name)
tq_tree_build_number(build_number ${BUILD})
tq_deliverable_name(deliverable ${build_number})
set(symbols ${BUILD}/deliver/symbols)
set(zip ${BUILD}/dist/${deliverable}-symbols.zip)
file(GLOB_RECURSE debug_files RELATIVE ${symbols} ${symbols}/${name}/*.debug)
file(GLOB_RECURSE stored RELATIVE ${symbols} ${symbols}/${name}/symbols/*)
if(NOT debug_files OR NOT stored)
    message(FATAL_ERROR "no debug files or no symbol store in ${symbols} (kit/deliver.cmake makes them)")
endif()
set(entries ${debug_files} ${stored})
list(REMOVE_DUPLICATES entries)
set(current TRUE)
foreach(entry IN LISTS entries)
    if(NOT EXISTS ${zip} OR ${symbols}/${entry} IS_NEWER_THAN ${zip})
        set(current FALSE)
    endif()
endforeach()
if(current)
    return()
endif()
include(${SOURCE}/cmake/SourceDate.cmake)
tq_source_date(${SOURCE} source_date)
list(SORT entries)
list(JOIN entries "\n" entry_list)
file(WRITE ${symbols}/entries.txt "${entry_list}\n")
execute_process(COMMAND touch -d "@$ENV{SOURCE_DATE_EPOCH}" ${entries} WORKING_DIRECTORY ${symbols})
file(MAKE_DIRECTORY ${BUILD}/dist)
file(REMOVE ${zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -X -D ${zip} -@
    INPUT_FILE ${symbols}/entries.txt WORKING_DIRECTORY ${symbols} RESULT_VARIABLE rc)
file(REMOVE ${symbols}/entries.txt)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the symbols archive could not be written")
endif()
message("dist: build/dist/${deliverable}-symbols.zip")
