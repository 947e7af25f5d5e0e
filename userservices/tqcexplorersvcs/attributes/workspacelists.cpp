// Lists that describe the workspace's state and structure, returned as the
// explorer data service answers them. All but the pre-retrieve data of one
// folder are asked by the service method's name alone.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/requestformat.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

namespace {

// Common body of the lists that need no argument beyond the workspace. As a free function it has
// no `this`, so the member passes itself in as `services` for WriterServiceCall. No request is set
// before Execute: the method name alone selects the list.
HRESULT AskForList(TQCExplorerServices& services, const wchar_t* activityName, const wchar_t* method,
                   IDispatch* pWorkspace, BSTR* bstrXML)
{
    return RunMember(activityName, [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall = WriterServiceCall(activity, services, pWorkspace, method);
        TQ_CHECK(activity, spCall->Execute(0));
        // Reached only after Execute succeeded, because a failed check throws; the response then
        // goes to the caller unparsed.
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXML));
    });
}

} // namespace

// This member and the four after it hold no logic of their own. The literal names the activity and
// the DataMethod constant selects the service method; the compiler does not tie the two together,
// so they must be kept paired by hand.
STDMETHODIMP TQCExplorerServices::GetUnreleasedData(IDispatch* pWorkspace, BSTR* bstrXML)
{
    return AskForList(*this, L"TQCExplorerServices::GetUnreleasedData", DataMethod::kGetUnreleasedData, pWorkspace,
                      bstrXML);
}

STDMETHODIMP TQCExplorerServices::GetUnretrievedData(IDispatch* pWorkspace, BSTR* bstrXML)
{
    return AskForList(*this, L"TQCExplorerServices::GetUnretrievedData", DataMethod::kGetUnretrievedData, pWorkspace,
                      bstrXML);
}

STDMETHODIMP TQCExplorerServices::GetObjectHierarchy(IDispatch* pWorkspace, BSTR* bstrXML)
{
    return AskForList(*this, L"TQCExplorerServices::GetObjectHierarchy", DataMethod::kGetObjectHierarchy, pWorkspace,
                      bstrXML);
}

STDMETHODIMP TQCExplorerServices::GetDocumentHierarchy(IDispatch* pWorkspace, BSTR* bstrXML)
{
    return AskForList(*this, L"TQCExplorerServices::GetDocumentHierarchy", DataMethod::kGetDocumentHierarchy,
                      pWorkspace, bstrXML);
}

STDMETHODIMP TQCExplorerServices::GetUnfiledObjects(IDispatch* pWorkspace, BSTR* bstrXML)
{
    return AskForList(*this, L"TQCExplorerServices::GetUnfiledObjects", DataMethod::kGetUnfiledObjects, pWorkspace,
                      bstrXML);
}

// Does not go through AskForList, which has no place for the folder's identifier in a request.
STDMETHODIMP TQCExplorerServices::GetPreRetrieveData(IDispatch* pWorkspace, LONG lFolderOID, BSTR* bstrXML)
{
    return RunMember(L"TQCExplorerServices::GetPreRetrieveData", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kExplorer, DataMethod::kGetPreRetrieveData);
        // Folder 42 gives a GetPreRetrieveData element with OID="42".
        const ScopedBstr bstrCommand =
            FixedBufferRequest(L"<GetPreRetrieveData OID=\"%d\"  />", static_cast<int>(lFolderOID));
        // The request must be in place before Execute, which is given no request text itself.
        SetRequest(activity, spCall.Get(), bstrCommand.Get());
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXML));
    });
}
