// AssertAttribute, RemoveAttribute and ChangeAttributeClass: the client's
// edit XML delivered unchanged to the service method of the same name.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

namespace {

// The three edits differ only in the two names passed in, so a change here reaches all of them.
// The client's XML is the whole request: no element is added around it and nothing here parses it,
// so its shape is a matter between the client and the service method.
HRESULT SendAttributeEdit(const wchar_t* activityName, const wchar_t* method, IDispatch* pWorkspace, BSTR bstrXML)
{
    return RunMember(activityName, [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall = DirectServiceCall(activity, pWorkspace, DataServer::kExplorer, method);
        SetRequest(activity, spCall.Get(), bstrXML);
        // The response is not read, so the HRESULT is all the caller learns about the edit. A
        // failing code throws inside the check and ends the lambda.
        TQ_CHECK(activity, spCall->Execute(0));
    });
}

} // namespace

STDMETHODIMP TQCExplorerServices::AssertAttribute(IDispatch* pWorkspace, BSTR bstrXML)
{
    return SendAttributeEdit(L"TQCExplorerServices::AssertAttribute", DataMethod::kAssertAttribute, pWorkspace,
                             bstrXML);
}

STDMETHODIMP TQCExplorerServices::RemoveAttribute(IDispatch* pWorkspace, BSTR bstrXML)
{
    return SendAttributeEdit(L"TQCExplorerServices::RemoveAttribute", DataMethod::kRemoveAttribute, pWorkspace,
                             bstrXML);
}

STDMETHODIMP TQCExplorerServices::ChangeAttributeClass(IDispatch* pWorkspace, BSTR bstrXML)
{
    return SendAttributeEdit(L"TQCExplorerServices::ChangeAttributeClass", DataMethod::kChangeAttributeClass,
                             pWorkspace, bstrXML);
}
