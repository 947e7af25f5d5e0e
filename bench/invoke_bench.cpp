// The cost of a call by name: GetUnitSets through IDispatch::Invoke against a
// minimal dual object with the same signature served by ITypeInfo::Invoke.
#include "benchmark.h"
#include "support/lightworkspace.h"

#include "core/comptr.h"
#include "server/comobjectroot.h"
#include "tqcexplorerservices.h"

#include <initguid.h>

#include "DualProbe_h.h"

#include <cstdio>

namespace {

const long kIterations = 100000;

// Does exactly the outside calls GetUnitSets makes, with no frame around them.
class DualProbe final : public IDualProbe
{
public:
    explicit DualProbe(ITypeInfo* info) : m_info(info) {}

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IDualProbe)) {
            *ppv = static_cast<IDualProbe*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        *count = 1;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override
    {
        m_info->AddRef();
        *info = m_info;
        return S_OK;
    }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return m_info->GetIDsOfNames(names, count, ids);
    }
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                      UINT* argErr) override
    {
        return m_info->Invoke(static_cast<IDualProbe*>(this), id, flags, params, result, excep, argErr);
    }
    STDMETHOD(GetUnitSets)(IDispatch* pWorkspace, BSTR* result) override
    {
        ComPtr<IWorkspace> workspace;
        workspace.QueryFrom(pWorkspace);
        ComPtr<IDataServiceCall> call;
        workspace->CreateServiceCall(call.Receive());
        call->Initialize(0);
        BSTR server = SysAllocString(L"TQDBExplorerSvcs.Main");
        call->SetServer(server);
        BSTR method = SysAllocString(L"GetUnitSets");
        call->SetMethod(method);
        call->Execute(0);
        const HRESULT hr = call->GetResponseXml(result);
        SysFreeString(method);
        SysFreeString(server);
        return hr;
    }

private:
    ITypeInfo* m_info;
};

void InvokeOnce(IDispatch* target, IDispatch* workspace)
{
    {
        VARIANT argument;
        VariantInit(&argument);
        argument.vt = VT_DISPATCH;
        argument.pdispVal = workspace;
        DISPPARAMS params = {&argument, nullptr, 1, 0};
        VARIANT result;
        VariantInit(&result);
        target->Invoke(0x60020120, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        VariantClear(&result);
    }
}

} // namespace

TQ_BENCHMARK(invoke_getunitsets)
{
    ComPtr<ITypeLib> library;
    ComPtr<ITypeInfo> info;
    if (FAILED(LoadTypeLibEx(TQ_DUAL_PROBE_TLB, REGKIND_NONE, library.Receive())) ||
        FAILED(library->GetTypeInfoOfGuid(IID_IDualProbe, info.Receive()))) {
        std::printf("ratio invoke-getunitsets unavailable (probe type library not found)\n");
        return;
    }
    DualProbe probe(info.Get());
    LightWorkspace workspace;
    workspace.call.response = L"<R/>";
    ComPtr<ITQCExplorerServices> services;
    CComObject<TQCExplorerServices>::CreateInstance(IID_ITQCExplorerServices,
                                                    reinterpret_cast<void**>(services.Receive()));
    const PairTiming timing = MeasurePair([&] { InvokeOnce(services.Get(), workspace.Dispatch()); },
                                          [&] { InvokeOnce(&probe, workspace.Dispatch()); }, kIterations);
    PrintRatio("invoke-getunitsets", timing.measured, timing.baseline, 1.05);
}
