// The datasheet listings and filters: one request each to the datasheet data
// service, whose answer goes back to the caller unchanged.
#include "datasheetarrays.h"
#include "requestdocument.h"

#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/requestformat.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

// Runs read-only style queries that share one path: get a call for a chosen service method, set
// its request, execute it, then fetch the response into the caller's string. The members differ in
// the method they choose and in how the request is made: formatted text, none, a DOM document or
// fixed text. No state is kept between calls. The interactive members build on these answers,
// feeding them to their dialogs and to the creation worker, so the element and attribute names in
// them matter there.
STDMETHODIMP TQCExplorerServices::ListObjectDatasheets(IDispatch* pWorkspace, LONG selectedOid, BSTR* bstResult)
{
    return RunMember(L"TQCExplorerServices::ListObjectDatasheets", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kDatasheet, DataMethod::kListDatasheetsByObject);
        // Plain formatting is enough because a signed decimal needs no XML escaping: 42 gives
        // <ObjectId>42</ObjectId>.
        ScopedBstr bstrCommand = GrowableRequest(L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByObject>"
                                                 L"<ObjectId>%ld</ObjectId></ListDatasheetsByObject></XMLMessage>",
                                                 selectedOid);
        SetRequest(activity, spCall.Get(), bstrCommand.Get());
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstResult));
    });
}

// DatasheetCreateByType numbers its dialog rows by the order of the Template elements in this
// answer, then maps each chosen row back to a TemplateId.
STDMETHODIMP TQCExplorerServices::ListDatasheetTemplates(IDispatch* pWorkspace, BSTR* bstrXML)
{
    return RunMember(L"TQCExplorerServices::ListDatasheetTemplates", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kDatasheet, DataMethod::kListTemplates);
        // The service lists every template; it takes no request.
        SetRequest(activity, spCall.Get(), nullptr);
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXML));
    });
}

// Sends one TemplateId element for each array entry, in index order; identifiers "A" and "B" give
// two sibling elements under ListDatasheetsByTemplate. An empty array still sends the request,
// with no TemplateId in it.
STDMETHODIMP TQCExplorerServices::ListDatasheetsByTemplate(IDispatch* pWorkspace, SAFEARRAY** datasheetTemplateIds,
                                                           BSTR* bstrXML)
{
    return RunMember(L"TQCExplorerServices::ListDatasheetsByTemplate", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kDatasheet, DataMethod::kListDatasheetsByTemplate);
        CArrayCopy saTemplates(activity, datasheetTemplateIds, VT_BSTR, L"datasheetTemplateIds");

        CRequestDocument request(activity);
        ComPtr<IXMLDOMElement> spRequest = request.BuildEnvelope(L"ListDatasheetsByTemplate");
        const ArrayBounds bounds = saTemplates.Bounds();
        for (ULONG position = 0; position < bounds.Count(); ++position) {
            ComPtr<IXMLDOMElement> spTemplate = request.CreateElement(L"TemplateId");
            // Identifiers are free text, so they go in through the DOM, which escapes characters
            // such as & and <.
            request.SetText(spTemplate.Get(), saTemplates.TextAt(bounds.IndexAt(position)).Get());
            request.AppendChild(spRequest.Get(), spTemplate.Get());
        }
        SetRequest(activity, spCall.Get(), request.Serialize().Get());
        // Execute has to follow SetRequest and precede GetResponseXml; a failure here leaves the
        // member before bstrXML is handed to the call.
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXML));
    });
}

// The flag selects only the service method: zero lists the datasheet filters, and any other value,
// not just VARIANT_TRUE, gets the configurations.
STDMETHODIMP TQCExplorerServices::GetFilters(IDispatch* pWorkspace, VARIANT_BOOL bNewWorkspace, BSTR* bstrXML)
{
    return RunMember(L"TQCExplorerServices::GetFilters", [&](CActivity& activity) {
        // A new workspace asks for the configurations; the request is the same.
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kDatasheet,
                              bNewWorkspace ? DataMethod::kGetConfigurations : DataMethod::kListDatasheetFilters);
        ScopedBstr bstrCommand(L"<XMLMessage TargetId=\"1\" Status=\"2\">"
                               L"<ListDatasheetFilters PageId=\"-1\" FieldId=\"-1\"/>"
                               L"</XMLMessage>");
        SetRequest(activity, spCall.Get(), bstrCommand.Get());
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXML));
    });
}
