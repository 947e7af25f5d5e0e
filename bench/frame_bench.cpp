// The cost of the member frame around the outside calls of GetUnitSets.
#include "benchmark.h"
#include "support/lightworkspace.h"

#include "core/comptr.h"
#include "server/comobjectroot.h"
#include "tqcexplorerservices.h"

namespace {

const long kIterations = 200000;

ComPtr<ITQCExplorerServices> NewServices()
{
    ComPtr<ITQCExplorerServices> services;
    CComObject<TQCExplorerServices>::CreateInstance(IID_ITQCExplorerServices,
                                                    reinterpret_cast<void**>(services.Receive()));
    return services;
}

// What GetUnitSets must do at the least: ask for IWorkspace, create and prime
// the call with two new BSTRs, execute, fetch the response.
void BareUnitSetsSequence(IDispatch* pWorkspace, BSTR* result)
{
    IWorkspace* workspace = nullptr;
    pWorkspace->QueryInterface(IID_IWorkspace, reinterpret_cast<void**>(&workspace));
    IDataServiceCall* call = nullptr;
    workspace->CreateServiceCall(&call);
    call->Initialize(0);
    BSTR server = SysAllocString(L"TQDBExplorerSvcs.Main");
    call->SetServer(server);
    BSTR method = SysAllocString(L"GetUnitSets");
    call->SetMethod(method);
    call->Execute(0);
    call->GetResponseXml(result);
    SysFreeString(method);
    SysFreeString(server);
    call->Release();
    workspace->Release();
}

} // namespace

TQ_BENCHMARK(frame_getunitsets)
{
    LightWorkspace workspace;
    workspace.call.response = L"<R/>";
    ComPtr<ITQCExplorerServices> services = NewServices();
    const PairTiming timing = MeasurePair(
        [&] {
            BSTR sets = nullptr;
            services->GetUnitSets(workspace.Dispatch(), &sets);
            SysFreeString(sets);
        },
        [&] {
            BSTR sets = nullptr;
            BareUnitSetsSequence(workspace.Dispatch(), &sets);
            SysFreeString(sets);
        },
        kIterations);
    PrintRatio("frame-getunitsets", timing.measured, timing.baseline, 1.10);

    const long long before = AllocationCount();
    for (int i = 0; i < 1000; ++i) {
        BSTR sets = nullptr;
        services->GetUnitSets(workspace.Dispatch(), &sets);
        SysFreeString(sets);
    }
    PrintAllocations("getunitsets", (AllocationCount() - before) / 1000, 0);
}

TQ_BENCHMARK(failure_getunitsets)
{
    LightWorkspace workspace;
    workspace.call.response = L"<R/>";
    workspace.call.failExecute = true;
    ComPtr<ITQCExplorerServices> services = NewServices();
    const long iterations = kIterations / 10;
    const PairTiming timing = MeasurePair(
        [&] {
            BSTR sets = nullptr;
            services->GetUnitSets(workspace.Dispatch(), &sets);
            IErrorInfo* info = nullptr;
            if (GetErrorInfo(0, &info) == S_OK && info) info->Release();
        },
        [&] {
        ICreateErrorInfo* created = nullptr;
        CreateErrorInfo(&created);
        created->SetDescription(const_cast<LPOLESTR>(L"The data service failed"));
        IErrorInfo* info = nullptr;
        created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
        SetErrorInfo(0, info);
        info->Release();
        created->Release();
        IErrorInfo* taken = nullptr;
        if (GetErrorInfo(0, &taken) == S_OK && taken) taken->Release();
        },
        iterations);
    PrintRatio("failure-getunitsets", timing.measured, timing.baseline, 3.0);

    const long long before = AllocationCount();
    for (int i = 0; i < 100; ++i) {
        BSTR sets = nullptr;
        services->GetUnitSets(workspace.Dispatch(), &sets);
        IErrorInfo* info = nullptr;
        if (GetErrorInfo(0, &info) == S_OK && info) info->Release();
    }
    PrintAllocations("failure-getunitsets", (AllocationCount() - before) / 100, 1);
}
