// CreatePbsV2Container: a new PBS container from a template under a parent.
// The request is built with the DOM so the caller's texts arrive escaped; the
// answer is the new object's identifier as decimal text.
#include "../core/dataservicecall.h"
#include "../core/decimaltext.h"
#include "../core/memberframe.h"
#include "../core/servicenames.h"
#include "../datasheets/requestdocument.h"
#include "../tqcexplorerservices.h"

STDMETHODIMP TQCExplorerServices::CreatePbsV2Container(IDispatch* pWorkspace, BSTR templateOid, BSTR displayName,
                                                       BSTR ParentOid, LONG* objOid)
{
    return RunMember(L"TQCExplorerServices::CreatePbsV2Container", [&](CActivity& activity) {
        activity.CheckPointer(objOid);
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kExplorer, DataMethod::kCreatePbsV2Container);

        CRequestDocument request(activity);
        ComPtr<IXMLDOMElement> spContainer = request.CreateElement(L"CreatePbsV2Container");
        request.SetTextAttribute(spContainer.Get(), L"templateOid", templateOid);
        request.SetTextAttribute(spContainer.Get(), L"DisplayName", displayName);
        request.SetTextAttribute(spContainer.Get(), L"ParentOID", ParentOid);
        request.SetDocumentElement(spContainer.Get());
        SetRequest(activity, spCall.Get(), request.Serialize().Get());
        TQ_CHECK(activity, spCall->Execute(0));

        ScopedBstr bstrResponse;
        TQ_CHECK(activity, spCall->GetResponseXml(bstrResponse.Receive()));
        // An empty or non-numeric answer gives 0.
        LONG newOid = 0;
        ReadDecimalIdentifier(bstrResponse.Get(), newOid);
        *objOid = newOid;
    });
}
