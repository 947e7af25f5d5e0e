// Object and attribute properties.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/requestformat.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

STDMETHODIMP TQCExplorerServices::GetObjectProperties(IDispatch* pWorkspace, LONG lOID, BSTR* bstrProperties)
{
    return RunMember(L"TQCExplorerServices::GetObjectProperties", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kExplorer, DataMethod::kGetObjectProperties);
        // The member has no list of objects: "MultipleOIDs" is always empty.
        const ScopedBstr bstrCommand =
            FixedBufferRequest(L"<GetObjectProperties OID=\"%d\" MultipleOIDs=\"%s\"  />", static_cast<int>(lOID), L"");
        SetRequest(activity, spCall.Get(), bstrCommand.Get());
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrProperties));
    });
}

// Kept on the interface for clients that call it; it has no effect.
STDMETHODIMP TQCExplorerServices::SetObjectProperties(IDispatch*, LONG, BSTR)
{
    return S_OK;
}

// Kept on the interface for clients that call it; it has no effect.
STDMETHODIMP TQCExplorerServices::SetAttributeProperties(IDispatch*, LONG, BSTR, BSTR)
{
    return S_OK;
}
