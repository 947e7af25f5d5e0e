// The platform's COM error exception (_com_error), raised by our wrappers of
// outside objects such as the DOM when a call fails.
#pragma once

#include "ownerrorobject.h"

#include <windows.h>
#include <oaidl.h>

#include <comdef.h>

// Throws _com_error with `hr` and the thread's current error object, if any
// (never one this library left there before the member began).
[[noreturn]] inline void ThrowComError(HRESULT hr)
{
    throw _com_error(hr, OwnErrorObject::TakeThreadErrorInfo().Detach(), false);
}

// Raises _com_error for a failing HRESULT; passes success codes through.
inline HRESULT ComCheck(HRESULT hr)
{
    if (FAILED(hr)) ThrowComError(hr);
    return hr;
}
