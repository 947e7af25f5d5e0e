# Cross-compiles a client for 64-bit Windows with the mingw-w64 compilers
# (Debian 12: the packages g++-mingw-w64-x86-64-posix and binutils-mingw-w64-x86-64):
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<kit>/cmake/mingw-x86_64.cmake -DCMAKE_PREFIX_PATH=<kit>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Libraries and headers come from the target's own folder only, programs
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages also from CMAKE_PREFIX_PATH as given: with ONLY, CMake would look
# for the kit below /usr/x86_64-w64-mingw32 and not find it there.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
