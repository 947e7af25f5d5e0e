// A light workspace for long runs (soak, fuzzing): one reusable call object
// that answers a settable response and can fail Execute with an error
// object; no records are kept, so millions of calls stay cheap.
#pragma once

#include "OutsideContract_h.h"
#include "core/checkedsize.h"
#include "core/comptr.h"
#include "stubdispatch.h"

#include <windows.h>

#include <string>

// A call object that answers everything and fails Execute when told to,
// leaving an error object as a real data service would.
class LightCall final : public IDataServiceCall
{
public:
    // Read on each Execute, so a run can switch between success and failure without a new call
    // object.
    bool failExecute = false;
    std::wstring response = L"<Result><Datasheet DocumentId=\"5\" Status=\"1\"/></Result>";

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        return QueryInterfaceFromTable({{IID_IDataServiceCall, this}}, iid, ppv);
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(SetServer)(BSTR) override { return S_OK; }
    STDMETHOD(SetMethod)(BSTR) override { return S_OK; }
    STDMETHOD(SetRequestXml)(BSTR) override { return S_OK; }
    STDMETHOD(GetResponseXml)(BSTR* response) override
    {
        if (!FitsIn<UINT>(this->response.size())) return E_OUTOFMEMORY;
        *response = SysAllocStringLen(this->response.data(), static_cast<UINT>(this->response.size()));
        return *response ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHOD(Initialize)(LONG) override { return S_OK; }
    STDMETHOD(Execute)(LONG) override
    {
        if (!failExecute) return S_OK;
        ComPtr<ICreateErrorInfo> created;
        CreateErrorInfo(created.Receive());
        created->SetDescription(const_cast<LPOLESTR>(L"The data service is busy"));
        ComPtr<IErrorInfo> info;
        info.QueryFrom(created.Get());
        SetErrorInfo(0, info.Get());
        return static_cast<HRESULT>(0x80040154L);
    }
    STDMETHOD(StartElement)(BSTR) override { return S_OK; }
    STDMETHOD(AddAttribute)(BSTR, VARIANT) override { return S_OK; }
    STDMETHOD(CloseStartTag)() override { return S_OK; }
    STDMETHOD(AddText)(BSTR) override { return S_OK; }
    STDMETHOD(EndElement)(BSTR) override { return S_OK; }
    STDMETHOD(AddValueElement)(BSTR, VARIANT) override { return S_OK; }
    STDMETHOD(AddRawXml)(BSTR) override { return S_OK; }

    ULONG refs = 0;
};

class LightWorkspace final : public StubDispatch<>, public IWorkspace
{
public:
    LightCall call;
    ULONG refs = 0;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        return QueryInterfaceFromTable({{IID_IDispatch, Dispatch()}, {IID_IWorkspace, static_cast<IWorkspace*>(this)}},
                                       iid, ppv);
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    IDispatch* Dispatch() { return static_cast<IDispatch*>(this); }

    STDMETHOD(CreateServiceCall)(IDataServiceCall** result) override
    {
        // The caller receives a counted reference, but to the same object each time: calls held
        // together share `response` and `failExecute`.
        call.AddRef();
        *result = &call;
        return S_OK;
    }
};

