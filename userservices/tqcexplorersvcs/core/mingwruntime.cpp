#include "mingwruntime.h"

// Included first: it tells which C++ runtime this is (__GLIBCXX__).
#include <cstdlib>

#if defined(__MINGW32__) && defined(__GLIBCXX__)

#include <windows.h>

#include <cxxabi.h>

#include <atomic>

// The runtime's own layout of the per-thread exception state (x86 and x64
// have no further field).
struct __cxxabiv1::__cxa_eh_globals
{
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

namespace {

using ExceptionState = __cxxabiv1::__cxa_eh_globals;

const DWORD kNoSlot = FLS_OUT_OF_INDEXES;
std::atomic<DWORD> g_slot{kNoSlot};

void WINAPI FreeExceptionState(void* state)
{
    std::free(state);
}

// The fiber-local slot, made at load (or on first use where nothing loads
// this code as a library) without the heap of the runtime. Every member's
// entry reads it: a plain load, no locked instruction.
DWORD Slot() noexcept
{
    const DWORD slot = g_slot.load(std::memory_order_acquire);
    if (slot != kNoSlot) return slot;
    const DWORD made = FlsAlloc(&FreeExceptionState);
    if (made == kNoSlot) return made;
    DWORD previous = kNoSlot;
    if (g_slot.compare_exchange_strong(previous, made)) return made;
    FlsFree(made);
    return previous;
}

// Frees the slot when the library (or program) is unloaded, so that no
// thread that ends later calls back into code that is gone; the platform
// hands the blocks still held to the callback then.
struct SlotRelease
{
    ~SlotRelease()
    {
        const DWORD slot = g_slot.exchange(kNoSlot);
        if (slot != kNoSlot) FlsFree(slot);
    }
} g_slotRelease;

// Whether the thread's last-error code must survive: inside a throw or a
// catch block, which may still read it, but not at an entry of the library.
enum class LastError
{
    Kept,
    Free,
};

// The calling thread's state, made when it has none; null without a slot or
// memory.
ExceptionState* ThreadState(LastError lastErrorUse) noexcept
{
    const DWORD slot = Slot();
    if (slot == kNoSlot) return nullptr;
    const bool keep = lastErrorUse == LastError::Kept;
    const DWORD lastError = keep ? GetLastError() : 0;
    auto* state = static_cast<ExceptionState*>(FlsGetValue(slot));
    if (!state) {
        state = static_cast<ExceptionState*>(std::calloc(1, sizeof(ExceptionState)));
        if (state && !FlsSetValue(slot, state)) {
            std::free(state);
            state = nullptr;
        }
    }
    if (keep) SetLastError(lastError);
    return state;
}

// Every entry that may throw prepares its thread first, so a thread gets
// here without a block of its own only by a throw outside them with no
// memory left. It then shares this one rather than the process ending, as
// the runtime's own definition would end it.
ExceptionState g_reserveState;

ExceptionState* ThreadStateOrReserve() noexcept
{
    ExceptionState* state = ThreadState(LastError::Kept);
    return state ? state : &g_reserveState;
}

struct WarmUpDone
{
};

} // namespace

// The runtime's release of its exception reserve (made for memory checkers).
namespace __gnu_cxx {
void __freeres() noexcept;
}

// These replace the runtime's definitions (which use emulated thread-local
// storage): the linker takes ours and leaves its out.
extern "C" __cxxabiv1::__cxa_eh_globals* __cxxabiv1::__cxa_get_globals() noexcept
{
    return ThreadStateOrReserve();
}

extern "C" __cxxabiv1::__cxa_eh_globals* __cxxabiv1::__cxa_get_globals_fast() noexcept
{
    return ThreadStateOrReserve();
}

bool PrepareThreadForExceptions() noexcept
{
    return ThreadState(LastError::Free) != nullptr;
}

bool PrepareRuntimeAtLoad() noexcept
{
    if (!PrepareThreadForExceptions()) return false;
    // The unwinder makes process-wide state of its own on the first throw
    // (the sorted frame tables, on 32 bits behind a once-flag): one throw
    // now makes it before any member runs.
    try {
        throw WarmUpDone{};
    } catch (const WarmUpDone&) {
    }
    return true;
}

void ReleaseRuntimeAtUnload() noexcept
{
    __gnu_cxx::__freeres();
}

#else

bool PrepareThreadForExceptions() noexcept
{
    return true;
}

bool PrepareRuntimeAtLoad() noexcept
{
    return true;
}

void ReleaseRuntimeAtUnload() noexcept {}

#endif
