// The cost of a call by name: GetUnitSets through IDispatch::Invoke against a
// minimal dual object with the same signature served by ITypeInfo::Invoke.
#include "barecalls.h"
#include "benchmark.h"
#include "support/lightworkspace.h"

#include "core/comptr.h"
#include "tqcexplorerservices.h"

#include <initguid.h>

#include "DualProbe_h.h"

namespace {

const long kIterations = 100000;

// Does exactly the outside calls GetUnitSets makes, with no frame around them.
template <class Interface, const IID* piid>
class DualProbe : public Interface
{
public:
    explicit DualProbe(ITypeInfo* info) : m_info(info) {}
    virtual ~DualProbe() = default;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, *piid)) {
            *ppv = static_cast<Interface*>(this);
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
        return m_info->Invoke(static_cast<Interface*>(this), id, flags, params, result, excep, argErr);
    }
    STDMETHOD(GetUnitSets)(IDispatch* pWorkspace, BSTR* result) override
    {
        HRESULT hr = S_OK;
        BareDirectCalls(pWorkspace, L"GetUnitSets", nullptr,
                        [&](IDataServiceCall* call) { hr = call->GetResponseXml(result); });
        return hr;
    }

private:
    ITypeInfo* m_info;
};

using NarrowProbe = DualProbe<IDualProbe, &IID_IDualProbe>;

// The other 43 functions of the wide probe are never called.
#define TQ_PROBE_SLOTS(X)                                                                                           \
    X(01) X(02) X(03) X(04) X(05) X(06) X(07) X(08) X(09) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18)   \
    X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(32) X(33) X(34) X(35) X(36)   \
    X(37) X(38) X(39) X(40) X(41) X(42) X(43)
#define TQ_PROBE_SLOT(n)                                                                                             \
    STDMETHOD(Slot##n)() override { return E_NOTIMPL; }

class WideProbe final : public DualProbe<IDualProbeWide, &IID_IDualProbeWide>
{
public:
    using DualProbe::DualProbe;
    TQ_PROBE_SLOTS(TQ_PROBE_SLOT)
};

ComPtr<ITypeInfo> ProbeTypeInfo(ITypeLib* library, REFIID iid)
{
    ComPtr<ITypeInfo> info;
    if (library) library->GetTypeInfoOfGuid(iid, info.Receive());
    return info;
}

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
    LoadTypeLibEx(TQ_DUAL_PROBE_TLB, REGKIND_NONE, library.Receive());
    ComPtr<ITypeInfo> narrowInfo = ProbeTypeInfo(library.Get(), IID_IDualProbe);
    ComPtr<ITypeInfo> wideInfo = ProbeTypeInfo(library.Get(), IID_IDualProbeWide);
    if (!narrowInfo || !wideInfo) {
        PrintUnavailable("invoke-getunitsets", "probe type library not found");
        return;
    }
    NarrowProbe probe(narrowInfo.Get());
    WideProbe wideProbe(wideInfo.Get());
    LightWorkspace workspace;
    workspace.call.response = L"<R/>";
    ComPtr<ITQCExplorerServices> services = NewServices();
    // Our GetUnitSets, the probe with 44 functions in our interface's places
    // and the one-function probe, in alternating repetitions. The size of the
    // type information is a cost of Invoke that our interface cannot leave
    // out, so the member is judged against the 44-function probe.
    const std::vector<double> timing = MeasureAlternating({[&] { InvokeOnce(services.Get(), workspace.Dispatch()); },
                                                           [&] { InvokeOnce(&wideProbe, workspace.Dispatch()); },
                                                           [&] { InvokeOnce(&probe, workspace.Dispatch()); }},
                                                          kIterations);
    PrintJudgedBy("invoke-getunitsets", timing[0], timing[2], "invoke-getunitsets-per-44-function-probe");
    PrintRatio("invoke-getunitsets-per-44-function-probe", timing[0], timing[1], 1.10);
    // Not a target: what the size of the type information costs Invoke.
    PrintBreakdown("invoke-probe-44-functions-per-1", timing[1], timing[2]);
}
