# Cross-compiles for 32-bit Windows with the posix-thread mingw-w64 compilers.
set(TQ_MINGW_TARGET i686)
# The exports' .def files name them undecorated, as on every width; the
# 32-bit linker resolves them to their stdcall names (DllGetClassObject@12)
# and, told so explicitly, does that without a warning per export.
add_link_options(-Wl,--enable-stdcall-fixup)
find_program(WINE_EXECUTABLE wine REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
