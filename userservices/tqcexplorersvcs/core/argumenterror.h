// Failure of an argument check in a helper library (array shape, element
// type, index): an exception of another kind than TQComException, which ends
// the member through OnOtherException with the code it carries.
#pragma once

#include <windows.h>

struct CArgumentError
{
    HRESULT hr;
    const wchar_t* message; // a literal of ours
};

// The array library's invalid-argument failure with `message`.
[[noreturn]] inline void ThrowArgumentError(const wchar_t* message)
{
    throw CArgumentError{E_INVALIDARG, message};
}
