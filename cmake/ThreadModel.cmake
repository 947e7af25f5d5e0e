# The thread model of what the library DLL is built from. The toolchain's
# compilers are the posix-thread ones (GoogleTest and the tests need them);
# the DLL, its own build of the library's sources and the benchmarks that
# measure that build are compiled and linked by the win32-thread compilers
# of the same version instead, through a launcher that swaps the driver
# (win32-thread-model.sh says why). Objects of the two models are never
# linked into one binary.
set(TQ_WIN32_THREAD_MODEL_LAUNCHER sh ${CMAKE_CURRENT_LIST_DIR}/win32-thread-model.sh)

# tq_win32_thread_model(<target>...): compiled and linked with the win32 model.
function(tq_win32_thread_model)
    set_target_properties(${ARGN} PROPERTIES
        C_COMPILER_LAUNCHER "${TQ_WIN32_THREAD_MODEL_LAUNCHER}"
        CXX_COMPILER_LAUNCHER "${TQ_WIN32_THREAD_MODEL_LAUNCHER}"
        C_LINKER_LAUNCHER "${TQ_WIN32_THREAD_MODEL_LAUNCHER}"
        CXX_LINKER_LAUNCHER "${TQ_WIN32_THREAD_MODEL_LAUNCHER}")
endfunction()
