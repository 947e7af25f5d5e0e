#!/bin/sh
# Compiler and linker launcher of the library DLL (and of what measures it):
# runs the command with the toolchain's posix-thread compiler driver
# (<target>-g++-posix, <target>-gcc-posix) replaced by the win32-thread one
# of the same version, installed beside it. That model's C++ runtime makes
# its locks when it loads (semaphores) and keeps no thread-local slot of its
# own, so the DLL can be loaded and unloaded any number of times and still
# throw when memory has run out. Everything else (GoogleTest needs the posix
# model) keeps the toolchain's compilers; objects of the two models are
# never linked together.
#   win32-thread-model.sh <compiler> <arguments...>
compiler=$1
shift
case $compiler in
*-posix) compiler=${compiler%-posix}-win32 ;;
*) echo "win32-thread-model.sh: $compiler is not a posix-thread compiler driver" >&2; exit 1 ;;
esac
exec "$compiler" "$@"
