// The platform's COM error exception (_com_error), raised by our wrappers of
// outside objects such as the DOM when a call fails.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <comdef.h>

// Throws _com_error with `hr` and the thread's current error object, if any.
[[noreturn]] inline void ThrowComError(HRESULT hr)
{
    IErrorInfo* errorInfo = nullptr;
    if (GetErrorInfo(0, &errorInfo) != S_OK) errorInfo = nullptr;
    throw _com_error(hr, errorInfo, false);
}

// Raises _com_error for a failing HRESULT; passes success codes through.
inline HRESULT ComCheck(HRESULT hr)
{
    if (FAILED(hr)) ThrowComError(hr);
    return hr;
}
