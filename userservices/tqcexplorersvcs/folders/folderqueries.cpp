// Folder queries: sub-folders, folder and pipe contents, document-folder
// contents, the PBS view's folder information and whether a folder may be
// deleted. Each sends one request to the explorer data service and hands
// its answer back unchanged.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/requestformat.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

namespace {

// Folder and pipe contents are one request: element and method
// "GetFolderContents", the folder, one selecting attribute and the caller's
// data request as raw content. Both report under the folder member's name.
template <class AddSelector>
HRESULT FolderContents(TQCExplorerServices& services, IDispatch* pWorkspace, LONG FolderOID, BSTR bstrDataReq,
                       BSTR* bstrXMLFolderInfo, AddSelector addSelector)
{
    return RunMember(L"TQCExplorerServices::GetFolderContents", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            WriterServiceCall(activity, services, pWorkspace, DataMethod::kGetFolderContents);
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(L"GetFolderContents");
        request.AddLongAttribute(L"FolderOID", FolderOID);
        addSelector(request);
        request.CloseStartTag();
        request.AddRawXml(bstrDataReq);
        request.EndElement(L"GetFolderContents");
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXMLFolderInfo));
    });
}

// A query whose whole request is `pattern` with the selected object's
// identifier in place of its "%ld".
HRESULT FormattedQuery(const wchar_t* activityName, const wchar_t* method, const wchar_t* pattern,
                       IDispatch* pWorkspace, LONG selectedOid, BSTR* result)
{
    return RunMember(activityName, [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall = DirectServiceCall(activity, pWorkspace, DataServer::kExplorer, method);
        ScopedBstr bstrCommand = GrowableRequest(pattern, static_cast<long>(selectedOid));
        SetRequest(activity, spCall.Get(), bstrCommand.Get());
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(result));
    });
}

} // namespace

STDMETHODIMP TQCExplorerServices::GetSubFolders(IDispatch* pWorkspace, LONG FolderOID, LONG iDepth, BSTR* FoldersXML)
{
    return RunMember(L"TQCExplorerServices::GetSubFolders", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall = WriterServiceCall(activity, *this, pWorkspace, DataMethod::kGetSubFolders);
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(L"GetSubFolders");
        request.AddLongAttribute(L"FolderOID", FolderOID);
        request.AddLongAttribute(L"Depth", iDepth);
        request.EndElement(L"GetSubFolders");
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(FoldersXML));
    });
}

// FolderOID 12 with the filter "abc" sends FolderOID="12" and Filter="abc" on the start tag,
// followed by bstrDataReq as content. The lambda may capture by reference because FolderContents
// runs it before returning.
STDMETHODIMP TQCExplorerServices::GetFolderContents(IDispatch* pWorkspace, LONG FolderOID, BSTR bstrDataReq,
                                                    BSTR bstrFilter, BSTR* bstrXMLFolderInfo)
{
    return FolderContents(*this, pWorkspace, FolderOID, bstrDataReq, bstrXMLFolderInfo,
                          [&](CRequestWriter& request) { request.AddTextAttribute(L"Filter", bstrFilter); });
}

// Differs from GetFolderContents only in the selecting attribute: a numeric Pipe instead of the
// text Filter. In the activity the two cannot be told apart by name.
STDMETHODIMP TQCExplorerServices::GetPipeContents(IDispatch* pWorkspace, LONG FolderOID, BSTR bstrDataReq,
                                                  LONG PipeOID, BSTR* bstrXMLFolderInfo)
{
    return FolderContents(*this, pWorkspace, FolderOID, bstrDataReq, bstrXMLFolderInfo,
                          [&](CRequestWriter& request) { request.AddLongAttribute(L"Pipe", PipeOID); });
}

STDMETHODIMP TQCExplorerServices::CanDeleteFolder(IDispatch* pWorkspace, LONG selectedOid, BSTR* bstResult)
{
    return RunMember(L"TQCExplorerServices::CanDeleteFolder", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall = WriterServiceCall(activity, *this, pWorkspace, DataMethod::kCanDeleteFolder);
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(L"CanDeleteFolder");
        request.AddLongAttribute(L"FolderID", selectedOid);
        request.EndElement(L"CanDeleteFolder");
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstResult));
    });
}

STDMETHODIMP TQCExplorerServices::GetDocumentFolderContentDeep(IDispatch* pWorkspace, LONG selectedOid,
                                                               BSTR* bstResult)
{
    return FormattedQuery(L"TQCExplorerServices::GetDocumentFolderContentDeep",
                          DataMethod::kGetDocumentFolderContentDeep, L"<GetDocumentFolderContentDeep OID=\"%ld\"/>",
                          pWorkspace, selectedOid, bstResult);
}

STDMETHODIMP TQCExplorerServices::GetFolderInfoForPbs(IDispatch* pWorkspace, LONG selectedOid, BSTR* bstrXML)
{
    return FormattedQuery(L"TQCExplorerServices::GetFolderInfoForPbs", DataMethod::kGetFolderInfoForPbs,
                          L"<GetFolderInfoForPbs OID=\"%ld\"/>", pWorkspace, selectedOid, bstrXML);
}
