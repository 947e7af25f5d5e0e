# Compiles IDL with widl into a type library and/or a C++ header.
find_program(WIDL_EXECUTABLE NAMES i686-w64-mingw32-widl widl REQUIRED)

find_path(WINE_IDL_DIR oaidl.idl PATHS /usr/include/wine/wine/windows /usr/include/wine/windows REQUIRED NO_CMAKE_FIND_ROOT_PATH)
# Type libraries are built for the width of the build (SYS_WIN32 or SYS_WIN64),
# importing the standard OLE library of that width.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TQ_WIDL_TARGET -m64 --win64)
    set(TQ_STDOLE_PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows /usr/lib64/wine/x86_64-windows)
else()
    set(TQ_WIDL_TARGET ${TQ_WIDL_TARGET})
    set(TQ_STDOLE_PATHS /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows /usr/lib32/wine/i386-windows)
endif()
find_path(WINE_STDOLE_DIR stdole2.tlb PATHS ${TQ_STDOLE_PATHS} REQUIRED NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)

set(TQ_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${TQ_GENERATED_DIR})

# widl names its input in what it writes: it runs in the source folder and is
# given the path there, so that no file names the folder the tree lies in.
# It also dates each type library with the clock, which it is given stopped
# at the sources' time (cmake/source-date.sh).
function(tq_idl_source_path out idl)
    get_filename_component(idl_path ${idl} ABSOLUTE)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${idl_path})
    set(${out} ${relative} PARENT_SCOPE)
endfunction()

# tq_idl(<idl file> HEADER <name> [TLB <name>]) — outputs go to TQ_GENERATED_DIR.
function(tq_idl idl)
    cmake_parse_arguments(ARG "" "HEADER;TLB" "" ${ARGN})
    get_filename_component(idl_path ${idl} ABSOLUTE)
    tq_idl_source_path(idl_source ${idl})
    set(outputs)
    if(ARG_HEADER)
        add_custom_command(OUTPUT ${TQ_GENERATED_DIR}/${ARG_HEADER}
            COMMAND ${WIDL_EXECUTABLE} ${TQ_WIDL_TARGET} -I ${WINE_IDL_DIR} -h -H ${TQ_GENERATED_DIR}/${ARG_HEADER} ${idl_source}
            WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} DEPENDS ${idl_path} VERBATIM)
        list(APPEND outputs ${TQ_GENERATED_DIR}/${ARG_HEADER})
    endif()
    if(ARG_TLB)
        add_custom_command(OUTPUT ${TQ_GENERATED_DIR}/${ARG_TLB}
            COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/source-date.sh ${CMAKE_SOURCE_DIR} --frozen
                    ${WIDL_EXECUTABLE} ${TQ_WIDL_TARGET} -I ${WINE_IDL_DIR} -L ${WINE_STDOLE_DIR} -t -o ${TQ_GENERATED_DIR}/${ARG_TLB} ${idl_source}
            WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} DEPENDS ${idl_path} ${TQ_SOURCE_DATE_STAMP} VERBATIM)
        list(APPEND outputs ${TQ_GENERATED_DIR}/${ARG_TLB})
    endif()
    get_filename_component(stem ${idl} NAME_WE)
    add_custom_target(idl_${stem} DEPENDS ${outputs})
    add_dependencies(idl_${stem} source_date)
endfunction()

# tq_client_files(<idl file> <folder>): the files a C/C++ client of the
# interface compiles against, named as client developers expect them:
# <stem>.h (declarations) and <stem>_i.c (the identifiers, compiled once
# into the client), both written by widl into <folder>.
function(tq_client_files idl folder)
    get_filename_component(idl_path ${idl} ABSOLUTE)
    tq_idl_source_path(idl_source ${idl})
    get_filename_component(stem ${idl} NAME_WE)
    file(MAKE_DIRECTORY ${folder})
    add_custom_command(OUTPUT ${folder}/${stem}.h ${folder}/${stem}_i.c
        COMMAND ${WIDL_EXECUTABLE} ${TQ_WIDL_TARGET} -I ${WINE_IDL_DIR} -h -H ${folder}/${stem}.h ${idl_source}
        COMMAND ${WIDL_EXECUTABLE} ${TQ_WIDL_TARGET} -I ${WINE_IDL_DIR} -u -U ${folder}/${stem}_i.c ${idl_source}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} DEPENDS ${idl_path} VERBATIM)
    add_custom_target(client_files_${stem} ALL DEPENDS ${folder}/${stem}.h ${folder}/${stem}_i.c)
endfunction()
