# Cross-compiles for 64-bit Windows with the posix-thread mingw-w64 compilers.
set(TQ_MINGW_TARGET x86_64)
# The 64-bit loader: Debian's "wine" starts the 32-bit one, which sees
# system32 through the WoW64 redirection.
find_program(WINE_EXECUTABLE wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
