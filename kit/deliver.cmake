# The delivered programs and DLLs of both widths as the kit and the
# packages hold them: each stripped of its debug information and symbol
# table (what runs stays byte for byte; binutils date the PE header with
# SOURCE_DATE_EPOCH, the commit's time, as the linker did), with a debug
# link (.gnu_debuglink, the name and checksum of its debug file) and the
# build identifier the linker gave it, and signed when SIGN_PKCS12 and
# SIGN_PASSWORD_FILE are given (kit/Signing.cmake). Writes them into
# build/deliver/<kit's top folder>/<kit folder>/ and their debug files
# (<file>.debug) into build/deliver/symbols/<kit's top folder>/<kit folder>/,
# and each delivered file with the PDB the linker wrote beside it into the
# symbol store build/deliver/symbols/<kit's top folder>/symbols/
# (kit/symbolstore.cmake); the top folder is TQCExplorerSvcs-380.0
# (cmake/Version.cmake).
# Everything is made in a scratch folder first and takes the place of the
# previous files only when all of it succeeded, so a failure (a wrong
# password, say) leaves no file half made; files whose bytes did not change
# keep their dates, so what is made from them is not made again.
# cmake -DSOURCE=<repository> -DBUILD=<32-bit tree> -DBIN=<build/bin> -DBIN64=<build/bin64>
#       [-DSIGN_PKCS12=<file> -DSIGN_PASSWORD_FILE=<file> [-DSIGN_TIMESTAMP_URL=<url>]] -P kit/deliver.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE}/kit/Signing.cmake)
tq_signing(sign)
include(${SOURCE}/cmake/SourceDate.cmake)
tq_source_date(${SOURCE} source_date)
include(${SOURCE}/kit/symbolstore.cmake)

include(${SOURCE}/cmake/Version.cmake)
tq_kit_folder(name)
tq_tree_build_number(build_number ${BUILD})
tq_deliverable_name(deliverable ${build_number})
set(deliver ${BUILD}/deliver)
# <kit folder>|<built file>|<binutils of its width>
set(files
    "x86|${BIN}/TQCExplorerSvcs.dll|i686" "x64|${BIN64}/TQCExplorerSvcs.dll|x86_64"
    "standins/x86|${BIN}/TQStandIns.dll|i686" "standins/x64|${BIN64}/TQStandIns.dll|x86_64"
    "standins/x86|${BIN}/TQDatasheetClient.exe|i686" "standins/x64|${BIN64}/TQDatasheetClient.exe|x86_64"
    "standins/x86|${BIN}/TQExplorer.exe|i686" "standins/x64|${BIN64}/TQExplorer.exe|x86_64")

set(scratch ${deliver}/scratch)
file(REMOVE_RECURSE ${scratch})
foreach(entry IN LISTS files)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 folder)
    list(GET entry 1 built)
    list(GET entry 2 target)
    if(NOT EXISTS ${built})
        message(FATAL_ERROR "the kit needs ${built}; build first (make)")
    endif()
    get_filename_component(file ${built} NAME)
    foreach(tool objcopy strip objdump)
        find_program(${tool}_${target} ${target}-w64-mingw32-${tool})
        if(NOT ${tool}_${target})
            message(FATAL_ERROR "${target}-w64-mingw32-${tool} is missing (make setup installs it)")
        endif()
    endforeach()
    set(objcopy ${objcopy_${target}})
    set(strip ${strip_${target}})
    set(out ${scratch}/${name}/${folder})
    set(symbols ${scratch}/symbols/${name}/${folder})
    file(MAKE_DIRECTORY ${out} ${symbols})
    # The debug link names the debug file without a folder: a debugger
    # looks for it beside the program, so the symbols archive unpacked over
    # the kit puts each where it is found.
    execute_process(COMMAND ${objcopy} --only-keep-debug ${built} ${symbols}/${file}.debug RESULT_VARIABLE rc1)
    execute_process(COMMAND ${strip} --strip-all -o ${out}/${file}.stripped ${built} RESULT_VARIABLE rc2)
    execute_process(COMMAND ${objcopy} --add-gnu-debuglink=${file}.debug ${out}/${file}.stripped ${out}/${file}.linked
        WORKING_DIRECTORY ${symbols} RESULT_VARIABLE rc3)
    if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT rc3 EQUAL 0)
        file(REMOVE_RECURSE ${scratch})
        message(FATAL_ERROR "${built} could not be stripped")
    endif()
    if(sign)
        tq_sign(${out}/${file}.linked ${out}/${file} ${scratch})
    else()
        file(RENAME ${out}/${file}.linked ${out}/${file})
    endif()
    file(REMOVE ${out}/${file}.stripped ${out}/${file}.linked)
    get_filename_component(stem ${built} NAME_WE)
    get_filename_component(built_folder ${built} DIRECTORY)
    tq_symbol_store_add(${scratch}/symbols/${name}/symbols ${out}/${file} ${built_folder}/${stem}.pdb
                        ${objdump_${target}})
endforeach()

# All made: the new files take the place of the old ones.
file(GLOB_RECURSE made RELATIVE ${scratch} ${scratch}/*)
foreach(file IN LISTS made)
    get_filename_component(folder ${deliver}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${scratch}/${file} ${deliver}/${file} ONLY_IF_DIFFERENT)
endforeach()
# The store holds this build's keys only: what an earlier build filed under
# other keys goes, and the symbols archive is made again without it.
file(GLOB_RECURSE stored RELATIVE ${deliver} ${deliver}/symbols/${name}/symbols/*)
foreach(file IN LISTS stored)
    if(NOT EXISTS ${scratch}/${file})
        file(REMOVE ${deliver}/${file})
        file(REMOVE ${BUILD}/dist/${deliverable}-symbols.zip)
    endif()
endforeach()
file(REMOVE_RECURSE ${scratch})
if(sign)
    message("dist: the programs and DLLs signed with ${SIGN_PKCS12}")
endif()
