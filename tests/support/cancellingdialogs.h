// Stand-ins for the two choice dialogs of the datasheet members for long
// runs (fuzzing, benchmarks): every row offered is counted, then the dialog
// is cancelled, so a run measures the listing parse and the dialog fill.
// Register it under both class identifiers with CoRegisterClassObject.
#pragma once

#include "OutsideContract_h.h"

#include <windows.h>

// Stands in for both choice dialogs: counts the rows it is given, then cancels.
class CancellingDialogs final : public ISelectDatasheetsDlg, public ISelectDatasheetsByTypeDlg, public IClassFactory
{
public:
    long rows = 0;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, IID_ISelectDatasheetsDlg)) {
            *ppv = static_cast<ISelectDatasheetsDlg*>(this);
        } else if (IsEqualIID(iid, IID_ISelectDatasheetsByTypeDlg)) {
            *ppv = static_cast<ISelectDatasheetsByTypeDlg*>(this);
        } else if (IsEqualIID(iid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    STDMETHOD(AddTemplateEntry)(LONG, BSTR, BSTR, BSTR, VARIANT_BOOL, LONG) override { return ++rows, S_OK; }
    STDMETHOD(AddDocumentEntry)(LONG, LONG, BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL, LONG) override
    {
        return ++rows, S_OK;
    }
    STDMETHOD(ShowModal)(IDispatch*, VARIANT_BOOL* confirmed) override
    {
        *confirmed = VARIANT_FALSE;
        return S_OK;
    }
    STDMETHOD(GetSelection)(SAFEARRAY** selection) override
    {
        *selection = nullptr;
        return E_UNEXPECTED;
    }
    STDMETHOD(GetCreateAsBuilt)(VARIANT_BOOL* asBuilt) override
    {
        *asBuilt = VARIANT_FALSE;
        return S_OK;
    }
    STDMETHOD(AddTemplate)(BSTR) override { return ++rows, S_OK; }
    STDMETHOD(ShowModal)(VARIANT_BOOL* confirmed) override
    {
        *confirmed = VARIANT_FALSE;
        return S_OK;
    }
    STDMETHOD(CreateInstance)(IUnknown*, REFIID iid, void** ppv) override { return QueryInterface(iid, ppv); }
    STDMETHOD(LockServer)(BOOL) override { return S_OK; }
};
