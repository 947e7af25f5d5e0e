// Failures of the stand-in components: one exception type inside, one
// HRESULT plus a COM error object at every interface boundary.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "standincodes.h"

#include "../userservices/tqcexplorersvcs/core/checkedsize.h"

#include <new>
#include <string>

struct CStandInFault
{
    HRESULT hr;
    std::wstring message;
};

[[noreturn]] inline void Fault(HRESULT hr, std::wstring message)
{
    throw CStandInFault{hr, std::move(message)};
}

// A count as the interfaces' 32-bit LONG. More entries than that (possible
// only where sizes are 64 bits) raise DISP_E_OVERFLOW naming `what`, instead
// of answering a count cut to 32 bits.
inline LONG LongCount(size_t count, const wchar_t* what)
{
    if (!FitsIn<LONG>(count)) Fault(DISP_E_OVERFLOW, std::wstring(what) + L" holds more entries than a 32-bit count gives");
    return static_cast<LONG>(count);
}

// Leaves an error object with `source` and `description` on the thread.
void PublishError(const wchar_t* source, const std::wstring& description, REFGUID iid) noexcept;

// Runs `body` and turns its failures into an HRESULT with an error object
// whose source is `source`; no exception leaves.
template <class Body>
HRESULT Guarded(const wchar_t* source, REFGUID iid, Body body) noexcept
{
    try {
        return body();
    } catch (const CStandInFault& fault) {
        PublishError(source, fault.message, iid);
        return fault.hr;
    } catch (const std::bad_alloc&) {
        PublishError(source, L"Out of memory", iid);
        return E_OUTOFMEMORY;
    } catch (...) {
        PublishError(source, L"Unexpected failure", iid);
        return E_UNEXPECTED;
    }
}
