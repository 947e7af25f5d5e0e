#include "ownerrorobject.h"

#include "scopedbstr.h"

#include <atomic>
#include <cstdint>
#include <cwchar>

namespace OwnErrorObject {

std::atomic<LONG> Detail::g_objectSlot{static_cast<LONG>(TLS_OUT_OF_INDEXES)};

namespace {

// The two thread-local slots, made together on the first publication; the
// digest's slot is always made before the object's, so a reader that finds
// the object's slot finds the other too. Constant-initialised atomics: read
// at every member's start, they cost a plain load.
const LONG kNoSlot = static_cast<LONG>(TLS_OUT_OF_INDEXES);
std::atomic<LONG> g_digestSlot{kNoSlot}; // the digest of its description
using Detail::g_objectSlot; // the object's address, with kLeftOver

// Objects are aligned to more than one byte, so the lowest bit is free.
const uintptr_t kLeftOver = 1;

bool Slots(DWORD& objectSlot, DWORD& digestSlot) noexcept
{
    const LONG object = g_objectSlot.load(std::memory_order_acquire);
    if (object == kNoSlot) return false;
    objectSlot = static_cast<DWORD>(object);
    digestSlot = static_cast<DWORD>(g_digestSlot.load(std::memory_order_acquire));
    return true;
}

// Makes a slot once; false with no index left.
bool MadeSlot(std::atomic<LONG>& slot) noexcept
{
    if (slot.load(std::memory_order_acquire) != kNoSlot) return true;
    const DWORD made = TlsAlloc();
    if (made == TLS_OUT_OF_INDEXES) return false;
    LONG expected = kNoSlot;
    if (!slot.compare_exchange_strong(expected, static_cast<LONG>(made), std::memory_order_acq_rel)) TlsFree(made);
    return true;
}

// With no index left nothing is remembered, and descriptions are built as
// if the thread held no earlier object of ours.
bool MadeSlots(DWORD& objectSlot, DWORD& digestSlot) noexcept
{
    return MadeSlot(g_digestSlot) && MadeSlot(g_objectSlot) && Slots(objectSlot, digestSlot);
}

// Frees the slots when the library is unloaded: loading it again takes
// nothing more of the process.
struct SlotRelease
{
    ~SlotRelease()
    {
        const LONG object = g_objectSlot.exchange(kNoSlot);
        if (object != kNoSlot) TlsFree(static_cast<DWORD>(object));
        const LONG digest = g_digestSlot.exchange(kNoSlot);
        if (digest != kNoSlot) TlsFree(static_cast<DWORD>(digest));
    }
} g_slotRelease;

// FNV-1a over the characters and the length.
uintptr_t Digest(const wchar_t* text, size_t length) noexcept
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        hash = (hash ^ static_cast<uint16_t>(text[i])) * 16777619u;
    }
    return static_cast<uintptr_t>((hash ^ static_cast<uint32_t>(length)) * 16777619u);
}

bool DigestOf(IErrorInfo* errorInfo, uintptr_t& digest) noexcept
{
    ScopedBstr description;
    if (FAILED(errorInfo->GetDescription(description.Receive()))) return false;
    const wchar_t* text = description.Get();
    digest = Digest(text ? text : L"", text ? SysStringLen(description.Get()) : 0);
    return true;
}

// TlsGetValue reports a stored null and a failure alike; the thread's last
// error code is kept for the caller.
uintptr_t Value(DWORD slot) noexcept
{
    const DWORD lastError = GetLastError();
    const uintptr_t value = reinterpret_cast<uintptr_t>(TlsGetValue(slot));
    SetLastError(lastError);
    return value;
}

void Remember(IErrorInfo* errorInfo, uintptr_t digest) noexcept
{
    DWORD objectSlot = 0;
    DWORD digestSlot = 0;
    if (!MadeSlots(objectSlot, digestSlot)) return;
    if (!TlsSetValue(digestSlot, reinterpret_cast<void*>(digest))) return;
    TlsSetValue(objectSlot, errorInfo);
}

} // namespace

void Published(IErrorInfo* errorInfo, const wchar_t* description, size_t length) noexcept
{
    if (errorInfo) Remember(errorInfo, Digest(description ? description : L"", description ? length : 0));
}

void Republished(IErrorInfo* errorInfo) noexcept
{
    DWORD objectSlot = 0;
    DWORD digestSlot = 0;
    if (!errorInfo) return;
    if (Slots(objectSlot, digestSlot) && (Value(objectSlot) & ~kLeftOver) == reinterpret_cast<uintptr_t>(errorInfo)) {
        TlsSetValue(objectSlot, errorInfo);
        return;
    }
    uintptr_t digest = 0;
    if (DigestOf(errorInfo, digest)) Remember(errorInfo, digest);
}

void Detail::MarkLeftOver(DWORD objectSlot) noexcept
{
    const uintptr_t object = Value(objectSlot);
    if (object && !(object & kLeftOver)) TlsSetValue(objectSlot, reinterpret_cast<void*>(object | kLeftOver));
}

ComPtr<IErrorInfo> TakeThreadErrorInfo() noexcept
{
    ComPtr<IErrorInfo> current;
    if (GetErrorInfo(0, current.Receive()) != S_OK || !current) return ComPtr<IErrorInfo>();
    DWORD objectSlot = 0;
    DWORD digestSlot = 0;
    if (!Slots(objectSlot, digestSlot)) return current;
    const uintptr_t object = Value(objectSlot);
    if (object != (reinterpret_cast<uintptr_t>(current.Get()) | kLeftOver)) return current;
    uintptr_t digest = 0;
    if (!DigestOf(current.Get(), digest) || digest != Value(digestSlot)) return current;
    return ComPtr<IErrorInfo>();
}

} // namespace OwnErrorObject
