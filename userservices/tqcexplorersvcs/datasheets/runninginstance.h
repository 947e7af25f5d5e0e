// Creation of an outside object by class identifier, the way the DOM class
// and the dialog components want it: created for IUnknown, put into its
// running state, then asked for the interface the caller uses.
#pragma once

#include "../core/comptr.h"

#include <windows.h>

// All class contexts. Returns the HRESULT of the first step that fails;
// `*ppv` is null on any failure and the half-made object is released.
HRESULT CreateRunningInstance(REFCLSID clsid, REFIID iid, void** ppv) noexcept;

template <class T>
HRESULT CreateRunningInstance(REFCLSID clsid, REFIID iid, ComPtr<T>& object) noexcept
{
    return CreateRunningInstance(clsid, iid, reinterpret_cast<void**>(object.Receive()));
}
