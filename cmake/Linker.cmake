# Every program and DLL is linked by LLVM's linker (lld-16) instead of the
# binutils one, because it writes a PDB beside each: the public symbols of
# the file, which the platform's debuggers find through a symbol path by the
# CodeView record (GUID, age, PDB name) the linker puts into the file. GCC
# emits no CodeView, so the PDB has no line numbers; the DWARF in the file
# stays for the GNU tools.
#
# The mingw-w64 GCC driver does not find lld through -fuse-ld=lld: its
# collect2 only looks for /usr/bin/<target>-ld.lld, which no package
# installs. A specs file that names lld as the driver's linker does the
# same without touching the system.
#
# What the linker writes is the same in any folder at any time: -Brepro
# puts a hash of the file where the time stamp goes and derives the PDB's
# GUID from the content; the CodeView record names the PDB without a folder
# (pdbaltpath); the PDB names the build folder as "." (pdbsourcepath), so
# its object names are relative to it; module-definition files are given
# relative to the build folder (tq_module_definition), and so is the output
# (cmake/link-relative.sh, the link launcher).
#
# With a PDB this lld writes no COFF symbol table into the file; the map it
# writes beside it (<file>.map: each symbol's address, from the linker
# itself) is what the symbols test takes the addresses of named functions
# from.
find_program(TQ_LLD ld.lld PATHS /usr/lib/llvm-16/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TQ_LLD)
    message(FATAL_ERROR "/usr/lib/llvm-16/bin/ld.lld is missing (make setup installs lld-16)")
endif()
set(TQ_LLD_SPECS ${CMAKE_BINARY_DIR}/lld.specs)
file(WRITE ${TQ_LLD_SPECS}.new "*linker:\n${TQ_LLD}\n\n")
file(COPY_FILE ${TQ_LLD_SPECS}.new ${TQ_LLD_SPECS} ONLY_IF_DIFFERENT)
file(REMOVE ${TQ_LLD_SPECS}.new)
add_link_options(-specs=${TQ_LLD_SPECS} -Wl,--pdb= -Wl,--Xlink=-Brepro -Wl,--Xlink=-pdbaltpath:%_PDB%
                 -Wl,--Xlink=-pdbsourcepath:. -Wl,--Xlink=-map)

# tq_module_definition(<target> <.def file>): the DLL's exports from the
# file, named relative to the build folder (the PDB keeps the linker's
# command line) and linked again when it changes.
function(tq_module_definition target file)
    get_filename_component(file ${file} ABSOLUTE)
    file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${file})
    target_link_options(${target} PRIVATE ${relative})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()
