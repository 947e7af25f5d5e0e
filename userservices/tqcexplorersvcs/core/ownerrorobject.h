// The error object this library last published on a thread, remembered so
// that it is never taken for the error of an outside call made later on the
// same thread.
//
// A client that never reads the error object leaves each failure's object on
// the thread; an outside call that later fails and sets none of its own would
// then hand that object back to us, and every description would wrap the one
// before it. What an outside component left on the thread is still taken, and
// so is what an inner member of ours has just published for the member that
// called it: an object counts as left over only once a member of ours has
// begun after it was published.
//
// Kept per thread in thread-local slots holding plain values (no reference,
// nothing to free when a thread ends): the object's address and a digest of
// its description, which tells our object from another one made later at the
// same address.
#pragma once

#include "comptr.h"

#include <windows.h>
#include <oaidl.h>

#include <atomic>

namespace OwnErrorObject {

// `errorInfo`, whose description is `description` (`length` characters),
// was just made the calling thread's error object by this library.
void Published(IErrorInfo* errorInfo, const wchar_t* description, size_t length) noexcept;
// The same for an object whose description is read from it; nothing to do
// when it is the one last recorded.
void Republished(IErrorInfo* errorInfo) noexcept;
namespace Detail {
// The thread-local slot of the object's address; TLS_OUT_OF_INDEXES until
// this library first publishes an error object.
extern std::atomic<LONG> g_objectSlot;
void MarkLeftOver(DWORD objectSlot) noexcept;
} // namespace Detail

// A member of this library begins on the calling thread: what an earlier one
// published is left over from now on. Inline: every member starts with it,
// and until a first failure it is one load.
inline void MemberBegins() noexcept
{
    const LONG slot = Detail::g_objectSlot.load(std::memory_order_acquire);
    if (slot != static_cast<LONG>(TLS_OUT_OF_INDEXES)) Detail::MarkLeftOver(static_cast<DWORD>(slot));
}
// Takes the thread's current error object (the platform's get-error-info,
// which clears it), unless it is one that this library published before the
// current member began: that one is dropped and none is answered.
ComPtr<IErrorInfo> TakeThreadErrorInfo() noexcept;

} // namespace OwnErrorObject
