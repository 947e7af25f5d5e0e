// Folder edits: create a folder, delete one, paste contents. Only
// CreateFolder reads the service's answer (the new folder's identifier).
#include "../core/dataservicecall.h"
#include "../core/decimaltext.h"
#include "../core/memberframe.h"
#include "../core/scopedbstr.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

STDMETHODIMP TQCExplorerServices::CreateFolder(BSTR bstrClass, BSTR bstrDisplayName, LONG nParentOID,
                                               IDispatch* pWorkspace, LONG* pOID)
{
    return RunMember(L"TQCExplorerServices::CreateFolder", [&](CActivity& activity) {
        activity.CheckPointer(pOID);
        ComPtr<IDataServiceCall> spCall = WriterServiceCall(activity, *this, pWorkspace, DataMethod::kCreateFolder);
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(L"CreateFolder");
        request.AddTextAttribute(L"Class", bstrClass);
        request.AddTextAttribute(L"DisplayName", bstrDisplayName);
        request.AddLongAttribute(L"ParentOID", nParentOID);
        request.EndElement(L"CreateFolder");
        TQ_CHECK(activity, spCall->Execute(0));
        ScopedBstr response;
        TQ_CHECK(activity, spCall->GetResponseXml(response.Receive()));
        // An empty answer leaves the caller's value as it was.
        LONG newOid = 0;
        if (ReadDecimalIdentifier(response.Get(), newOid)) *pOID = newOid;
    });
}

STDMETHODIMP TQCExplorerServices::DeleteFolder(IDispatch* pWorkspace, LONG iFolderID)
{
    return RunMember(L"TQCExplorerServices::DeleteFolder", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall = WriterServiceCall(activity, *this, pWorkspace, DataMethod::kDeleteFolder);
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(L"DeleteFolder");
        request.AddLongAttribute(L"FolderID", iFolderID);
        request.EndElement(L"DeleteFolder");
        TQ_CHECK(activity, spCall->Execute(0));
    });
}

// bstrOID is the caller's complete paste request, sent as it is.
STDMETHODIMP TQCExplorerServices::PasteFolderContents(BSTR bstrOID, IDispatch* pWorkspace)
{
    return RunMember(L"TQCExplorerServices::PasteFolderContents", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            WriterServiceCall(activity, *this, pWorkspace, DataMethod::kPasteFolderContents);
        SetRequest(activity, spCall.Get(), bstrOID);
        TQ_CHECK(activity, spCall->Execute(0));
    });
}
