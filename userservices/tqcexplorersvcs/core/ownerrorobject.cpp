#include "ownerrorobject.h"

#include "scopedbstr.h"

#include <cstdint>
#include <cwchar>

namespace OwnErrorObject {
namespace {

// The two thread-local slots, made together on the first publication.
const LONG kNoSlot = static_cast<LONG>(TLS_OUT_OF_INDEXES);
LONG volatile g_objectSlot = kNoSlot; // the object's address, with kLeftOver
LONG volatile g_digestSlot = kNoSlot; // the digest of its description

// Objects are aligned to more than one byte, so the lowest bit is free.
const uintptr_t kLeftOver = 1;

bool Slots(DWORD& objectSlot, DWORD& digestSlot) noexcept
{
    const LONG object = InterlockedCompareExchange(&g_objectSlot, kNoSlot, kNoSlot);
    const LONG digest = InterlockedCompareExchange(&g_digestSlot, kNoSlot, kNoSlot);
    if (object == kNoSlot || digest == kNoSlot) return false;
    objectSlot = static_cast<DWORD>(object);
    digestSlot = static_cast<DWORD>(digest);
    return true;
}

// Makes both slots once; with no index left nothing is remembered, and
// descriptions are built as if the thread held no earlier object of ours.
bool MadeSlots(DWORD& objectSlot, DWORD& digestSlot) noexcept
{
    if (Slots(objectSlot, digestSlot)) return true;
    const DWORD digest = TlsAlloc();
    if (digest == TLS_OUT_OF_INDEXES) return false;
    if (InterlockedCompareExchange(&g_digestSlot, static_cast<LONG>(digest), kNoSlot) != kNoSlot) TlsFree(digest);
    const DWORD object = TlsAlloc();
    if (object == TLS_OUT_OF_INDEXES) return false;
    if (InterlockedCompareExchange(&g_objectSlot, static_cast<LONG>(object), kNoSlot) != kNoSlot) TlsFree(object);
    return Slots(objectSlot, digestSlot);
}

// Frees the slots when the library is unloaded: loading it again takes
// nothing more of the process.
struct SlotRelease
{
    ~SlotRelease()
    {
        const LONG object = InterlockedExchange(&g_objectSlot, kNoSlot);
        if (object != kNoSlot) TlsFree(static_cast<DWORD>(object));
        const LONG digest = InterlockedExchange(&g_digestSlot, kNoSlot);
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

void MemberBegins() noexcept
{
    DWORD objectSlot = 0;
    DWORD digestSlot = 0;
    if (!Slots(objectSlot, digestSlot)) return;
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
