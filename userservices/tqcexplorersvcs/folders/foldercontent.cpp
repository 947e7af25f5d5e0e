// Adding objects to a folder and removing them: one ObjectID element per
// readable identifier of the caller's list.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/numbertext.h"
#include "../core/safearrays.h"
#include "../core/scopedbstr.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"


namespace {

// `name` is both the service method and the request element. An unusable
// list or an unreadable identifier is no failure: it adds no ObjectID.
HRESULT FolderContentEdit(TQCExplorerServices& services, const wchar_t* activityName, const wchar_t* name,
                          IDispatch* pWorkspace, LONG iFolderID, SAFEARRAY* ContentIDs)
{
    return RunMember(activityName, [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall = WriterServiceCall(activity, services, pWorkspace, name);
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(name);
        request.AddLongAttribute(L"FolderID", iFolderID);
        request.CloseStartTag();
        const CIntegerList saContentIDs(ContentIDs);
        for (ULONG position = 0; position < saContentIDs.Count(); ++position) {
            LONG oid = 0;
            if (!saContentIDs.IntegerAt(position, oid)) continue;
            wchar_t szDigits[16];
            DecimalText(szDigits, oid);
            ScopedBstr bstrOid(szDigits);
            request.StartElement(L"ObjectID");
            request.CloseStartTag();
            request.AddText(bstrOid.Get());
            request.EndElement(L"ObjectID");
        }
        request.EndElement(name);
        TQ_CHECK(activity, spCall->Execute(0));
    });
}

} // namespace

STDMETHODIMP TQCExplorerServices::AddFolderContent(IDispatch* pWorkspace, LONG iFolderID, SAFEARRAY* ContentIDs)
{
    return FolderContentEdit(*this, L"TQCExplorerServices::AddFolderContent", DataMethod::kAddFolderContent, pWorkspace,
                             iFolderID, ContentIDs);
}

STDMETHODIMP TQCExplorerServices::RemoveFolderContent(IDispatch* pWorkspace, LONG iFolderID, SAFEARRAY* ContentIDs)
{
    return FolderContentEdit(*this, L"TQCExplorerServices::RemoveFolderContent", DataMethod::kRemoveFolderContent,
                             pWorkspace, iFolderID, ContentIDs);
}
