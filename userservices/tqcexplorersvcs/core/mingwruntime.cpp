#include "mingwruntime.h"

// Included first: it tells which C++ runtime this is (__GLIBCXX__).
#include <cstdlib>

#if defined(__MINGW32__) && defined(__GLIBCXX__)

#include <windows.h>

#include <cxxabi.h>

// The runtime's own layout of the per-thread exception state (x86 and x64
// have no further field).
struct __cxxabiv1::__cxa_eh_globals
{
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

namespace {

using ExceptionState = __cxxabiv1::__cxa_eh_globals;

const LONG kNoSlot = static_cast<LONG>(FLS_OUT_OF_INDEXES);
LONG volatile g_slot = kNoSlot;

void WINAPI FreeExceptionState(void* state)
{
    std::free(state);
}

// The fiber-local slot, made on first use without the heap of the runtime.
DWORD Slot() noexcept
{
    const LONG slot = InterlockedCompareExchange(&g_slot, kNoSlot, kNoSlot);
    if (slot != kNoSlot) return static_cast<DWORD>(slot);
    const DWORD made = FlsAlloc(&FreeExceptionState);
    if (made == FLS_OUT_OF_INDEXES) return made;
    const LONG previous = InterlockedCompareExchange(&g_slot, static_cast<LONG>(made), kNoSlot);
    if (previous == kNoSlot) return made;
    FlsFree(made);
    return static_cast<DWORD>(previous);
}

// Frees the slot when the library (or program) is unloaded, so that no
// thread that ends later calls back into code that is gone; the platform
// hands the blocks still held to the callback then.
struct SlotRelease
{
    ~SlotRelease()
    {
        const LONG slot = InterlockedExchange(&g_slot, kNoSlot);
        if (slot != kNoSlot) FlsFree(static_cast<DWORD>(slot));
    }
} g_slotRelease;

// The unwinder makes process-wide state of its own on the first throw (on
// 32 bits a table behind a once-flag of the threads library, which faults
// when it cannot allocate, and the sorted frame tables): one throw while the
// library loads makes it then, before any member runs.
struct UnwinderWarmUp
{
    UnwinderWarmUp() noexcept
    {
        try {
            throw UnwinderWarmUp::Done{};
        } catch (const Done&) {
        }
    }
    struct Done
    {
    };
} g_unwinderWarmUp;

// The calling thread's state, made when it has none; null without memory.
// The thread's last-error code is kept: a catch block may still read it.
ExceptionState* ThreadState() noexcept
{
    const DWORD slot = Slot();
    if (slot == FLS_OUT_OF_INDEXES) return nullptr;
    const DWORD lastError = GetLastError();
    auto* state = static_cast<ExceptionState*>(FlsGetValue(slot));
    if (!state) {
        state = static_cast<ExceptionState*>(std::calloc(1, sizeof(ExceptionState)));
        if (state && !FlsSetValue(slot, state)) {
            std::free(state);
            state = nullptr;
        }
    }
    SetLastError(lastError);
    return state;
}

// Reached only by a throw on a thread that no entry prepared, with no
// memory left: the runtime itself would end the process here too.
ExceptionState* ThreadStateOrAbort() noexcept
{
    ExceptionState* state = ThreadState();
    if (!state) std::abort();
    return state;
}

} // namespace

// These replace the runtime's definitions (which use emulated thread-local
// storage): the linker takes ours and leaves its out.
extern "C" __cxxabiv1::__cxa_eh_globals* __cxxabiv1::__cxa_get_globals() noexcept
{
    return ThreadStateOrAbort();
}

extern "C" __cxxabiv1::__cxa_eh_globals* __cxxabiv1::__cxa_get_globals_fast() noexcept
{
    return ThreadStateOrAbort();
}

bool PrepareThreadForExceptions() noexcept
{
    return ThreadState() != nullptr;
}

#else

bool PrepareThreadForExceptions() noexcept
{
    return true;
}

#endif
