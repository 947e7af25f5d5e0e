/*
 * Builds the service object, hands out data service calls primed for use, and answers interface
 * queries. FinalConstruct allocates the default server name that NewDataServiceCall later sets on
 * each call object it gets from the workspace, so construction has to succeed first.
 * WriterServiceCall wraps that for code that reports failures through a CActivity.
 */
#include "tqcexplorerservices.h"

#include "server/custommodule.h"
#include "server/resource.h"
#include "core/dataservicecall.h"
#include "core/memberframe.h"
#include "core/servicenames.h"

TQCExplorerServices::TQCExplorerServices() noexcept = default;

HRESULT TQCExplorerServices::FinalConstruct() noexcept
{
    m_bstrDefaultServer.Reset(SysAllocString(DataServer::kExplorer));
    return m_bstrDefaultServer.Get() ? S_OK : E_OUTOFMEMORY;
}

TQCExplorerServices::~TQCExplorerServices() = default;

HRESULT TQCExplorerServices::NewDataServiceCall(IDispatch* pWorkspace, const wchar_t* method,
                                                IDataServiceCall** ppCall) noexcept
{
    if (!ReadyToThrow()) return E_OUTOFMEMORY;
    CActivity activity;
    activity.Begin(L"TQCExplorerServices::NewDataServiceCall", 1);
    if (!ppCall) return E_POINTER;
    ComPtr<IWorkspace> spWsp;
    // No error object here: the caller's description is built from E_INVALIDARG.
    if (!pWorkspace || FAILED(spWsp.QueryFrom(pWorkspace)) || !spWsp) return E_INVALIDARG;

    RunProtected(activity, [&](CActivity& a) {
        TQ_CHECK(a, spWsp->CreateServiceCall(ppCall));
        // A success code with a null pointer still counts as a failure, E_POINTER, because the
        // next steps dereference the result.
        if (!*ppCall) a.Fail(E_POINTER, kNoCallObjectText);
        TQ_CHECK(a, (*ppCall)->Initialize(0));
        TQ_CHECK(a, (*ppCall)->SetServer(m_bstrDefaultServer.Get()));
        ScopedBstr bstrMethod(method);
        TQ_CHECK(a, (*ppCall)->SetMethod(bstrMethod.Get()));
    });
    return activity.Result();
}

// The returned ComPtr owns the call's reference. A failed HRESULT, such as E_INVALIDARG for a null
// pWorkspace, goes into the caller's activity through TQ_CHECK.
ComPtr<IDataServiceCall> WriterServiceCall(CActivity& activity, TQCExplorerServices& services, IDispatch* pWorkspace,
                                           const wchar_t* method)
{
    ComPtr<IDataServiceCall> spCall;
    const HRESULT hr = services.NewDataServiceCall(pWorkspace, method, spCall.Receive());
    TQ_CHECK(activity, hr);
    return spCall;
}

HRESULT TQCExplorerServices::UpdateRegistry(bool registering)
{
    return _Module.UpdateRegistryFromResource(IDR_TQCEXPLORERSERVICES, registering);
}

HRESULT TQCExplorerServices::_InternalQueryInterface(REFIID iid, void** ppv) noexcept
{
    // ITQCExplorerServices and ISupportErrorInfo both derive from IUnknown, so `this` has no
    // single conversion to it; each row therefore goes through one named base.
    ITQCExplorerServices* const services = this;
    return QueryInterfaceFromTable({{IID_ITQCExplorerServices, services},
                                    {IID_IDispatch, services},
                                    {IID_ISupportErrorInfo, static_cast<ISupportErrorInfo*>(this)}},
                                   iid, ppv);
}

STDMETHODIMP TQCExplorerServices::InterfaceSupportsErrorInfo(REFIID riid)
{
    // S_FALSE is COM's "no" here although it passes SUCCEEDED; IID_IDispatch gets it too.
    return IsEqualIID(riid, IID_ITQCExplorerServices) ? S_OK : S_FALSE;
}
