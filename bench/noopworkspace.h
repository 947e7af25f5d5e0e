// A workspace whose call objects do nothing but answer, so a benchmark
// measures the library's own cost around the outside calls.
#pragma once

#include "OutsideContract_h.h"

#include <windows.h>

class NoopCall final : public IDataServiceCall
{
public:
    // When set, Execute fails with this HRESULT and leaves an error object.
    HRESULT executeFailure = S_OK;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    STDMETHOD_(ULONG, Release)() override { return --m_refs; }
    STDMETHOD(SetServer)(BSTR) override { return S_OK; }
    STDMETHOD(SetMethod)(BSTR) override { return S_OK; }
    STDMETHOD(SetRequestXml)(BSTR) override { return S_OK; }
    STDMETHOD(GetResponseXml)(BSTR* response) override;
    STDMETHOD(Initialize)(LONG) override { return S_OK; }
    STDMETHOD(Execute)(LONG) override;
    STDMETHOD(StartElement)(BSTR) override { return S_OK; }
    STDMETHOD(AddAttribute)(BSTR, VARIANT) override { return S_OK; }
    STDMETHOD(CloseStartTag)() override { return S_OK; }
    STDMETHOD(AddText)(BSTR) override { return S_OK; }
    STDMETHOD(EndElement)(BSTR) override { return S_OK; }
    STDMETHOD(AddValueElement)(BSTR, VARIANT) override { return S_OK; }
    STDMETHOD(AddRawXml)(BSTR) override { return S_OK; }

    // A response for members that read one (empty: "<R/>").
    const wchar_t* response = L"<R/>";

private:
    ULONG m_refs = 1; // lives on the benchmark's stack
};

class NoopWorkspace final : public IDispatch, public IWorkspace
{
public:
    NoopCall call;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    STDMETHOD_(ULONG, Release)() override { return --m_refs; }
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
    STDMETHOD(CreateServiceCall)(IDataServiceCall** result) override
    {
        call.AddRef();
        *result = &call;
        return S_OK;
    }

    IDispatch* Dispatch() { return static_cast<IDispatch*>(this); }

private:
    ULONG m_refs = 1;
};
