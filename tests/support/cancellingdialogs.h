// Stand-ins for the two choice dialogs of the datasheet members for long
// runs (fuzzing, benchmarks): every row offered is counted, then the dialog
// is cancelled, so a run measures the listing parse and the dialog fill.
// Register it under both class identifiers with CoRegisterClassObject.
#pragma once

#include "OutsideContract_h.h"
#include "stubdispatch.h"

#include <windows.h>

// Stands in for both choice dialogs: counts the rows it is given, then cancels.
class CancellingDialogs final : public StubDispatch<ISelectDatasheetsDlg>,
                                public StubDispatch<ISelectDatasheetsByTypeDlg>,
                                public IClassFactory
{
public:
    long rows = 0;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        ISelectDatasheetsDlg* const datasheets = this;
        return QueryInterfaceFromTable({{IID_ISelectDatasheetsDlg, datasheets},
                                        {IID_IDispatch, datasheets},
                                        {IID_ISelectDatasheetsByTypeDlg, static_cast<ISelectDatasheetsByTypeDlg*>(this)},
                                        {IID_IClassFactory, static_cast<IClassFactory*>(this)}},
                                       iid, ppv);
    }
    // Lives as long as the run that registered it.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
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
