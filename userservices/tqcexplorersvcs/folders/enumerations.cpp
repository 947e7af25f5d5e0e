// Open enumerations: list them, add, replace and query the usage of an
// option. The data service decides what a value means (an empty
// replacement, say); the answers are handed back unchanged.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

STDMETHODIMP TQCExplorerServices::GetOpenEnumerations(IDispatch* pWorkspace, VARIANT_BOOL vbGetComponentEnumsOnly,
                                                      BSTR* bstrXML)
{
    return RunMember(L"TQCExplorerServices::GetOpenEnumerations", [&](CActivity& activity) {
        // Any non-zero flag asks for the component enumerations only.
        const wchar_t* method = vbGetComponentEnumsOnly != 0 ? DataMethod::kGetComponentOpenEnumerations
                                                             : DataMethod::kGetAllOpenEnumerations;
        ComPtr<IDataServiceCall> spCall = WriterServiceCall(activity, *this, pWorkspace, method);
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXML));
    });
}

STDMETHODIMP TQCExplorerServices::AddOpenEnumerationOption(IDispatch* pWorkspace, BSTR strEnumerationName,
                                                           BSTR bstrNewOption, BSTR* bstrXML)
{
    return RunMember(L"TQCExplorerServices::AddOpenEnumerationOption", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            WriterServiceCall(activity, *this, pWorkspace, DataMethod::kAddOpenEnumerationOption);
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(L"AddOpenEnumerationOption");
        request.AddTextAttribute(L"EnumerationName", strEnumerationName);
        request.AddTextAttribute(L"NewOption", bstrNewOption);
        request.EndElement(L"AddOpenEnumerationOption");
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXML));
    });
}

STDMETHODIMP TQCExplorerServices::ModifyOpenEnumerationOption(IDispatch* pWorkspace, BSTR strEnumerationName,
                                                              BSTR strOriginalOption, BSTR strReplacementOption,
                                                              BSTR* bstrXML)
{
    return RunMember(L"TQCExplorerServices::ModifyOpenEnumerationOption", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            WriterServiceCall(activity, *this, pWorkspace, DataMethod::kModifyOpenEnumerationOption);
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(L"ModifyOpenEnumerationOption");
        request.AddTextAttribute(L"EnumerationName", strEnumerationName);
        request.AddTextAttribute(L"OptionToReplace", strOriginalOption);
        request.AddTextAttribute(L"ReplacementOption", strReplacementOption);
        request.EndElement(L"ModifyOpenEnumerationOption");
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXML));
    });
}

STDMETHODIMP TQCExplorerServices::QueryEnumerationOptionUsage(IDispatch* pWorkspace, BSTR strEnumerationName,
                                                              BSTR strOption, BSTR* bstrXML)
{
    return RunMember(L"TQCExplorerServices::QueryEnumerationOptionUsage", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            WriterServiceCall(activity, *this, pWorkspace, DataMethod::kQueryEnumerationOptionUsage);
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(L"QueryEnumerationOptionUsage");
        request.AddTextAttribute(L"EnumerationName", strEnumerationName);
        request.AddTextAttribute(L"Option", strOption);
        request.EndElement(L"QueryEnumerationOptionUsage");
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXML));
    });
}
