// The IDispatch part every test double shares: no type information and no
// calls by name. A double derives from StubDispatch<its interface> and
// overrides only what its test needs (Invoke for a value object, say); its
// QueryInterface comes from the framework's interface table.
#pragma once

#include "server/comobjectroot.h"

#include <windows.h>
#include <oaidl.h>

template <class Interface = IDispatch>
class StubDispatch : public Interface
{
public:
    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override
    {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};
