// CreateDatasheets: one CreateDocuments request pairing object identifiers
// with template identifiers by index value; the answer goes back unchanged.
#include "datasheetarrays.h"
#include "requestdocument.h"

#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

// Turns paired object and template identifiers into one XML request and returns the service's
// answer. The call object comes first, then the array copies and their dimension check, and only
// then is the document built. Setting the request, executing and fetching the response must stay
// in that order, and a failing step ends the member before the next one runs.
STDMETHODIMP TQCExplorerServices::CreateDatasheets(IDispatch* pWorkspace, SAFEARRAY** ObjectIds,
                                                   SAFEARRAY** datasheetTemplateIds, LONG nCaseId,
                                                   VARIANT_BOOL bCreateAsBuilt, BSTR* bstrXMLResult)
{
    return RunMember(L"TQCExplorerServices::CreateDatasheets", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kDatasheet, DataMethod::kCreateDocuments);
        CArrayCopy saObjects(activity, ObjectIds, VT_I4, L"ObjectIds");
        CArrayCopy saTemplates(activity, datasheetTemplateIds, VT_BSTR, L"datasheetTemplateIds");
        // Must precede the loop, which addresses both arrays with a single index.
        CheckOneDimension(activity, saObjects, saTemplates);

        CRequestDocument request(activity);
        ComPtr<IXMLDOMElement> spMessage = request.StartEnvelope();
        ComPtr<IXMLDOMElement> spCreate = request.CreateElement(L"CreateDocuments");
        request.SetLongAttribute(spCreate.Get(), L"CaseId", nCaseId);
        // Any nonzero flag becomes 1, so VARIANT_TRUE, which is -1, is not written as "-1".
        request.SetIntAttribute(spCreate.Get(), L"CreateAsBuiltSummary", bCreateAsBuilt ? 1 : 0);
        request.AppendChild(spMessage.Get(), spCreate.Get());

        // Pairs go by index value: the template at each object's own index.
        const ArrayBounds bounds = saObjects.Bounds();
        // Only the objects' bounds drive the loop: with no objects, CreateDocuments is still sent,
        // without children.
        for (ULONG position = 0; position < bounds.Count(); ++position) {
            const LONGLONG i = bounds.IndexAt(position);
            ComPtr<IXMLDOMElement> spDatasheet = request.CreateElement(L"Datasheet");
            request.SetLongAttribute(spDatasheet.Get(), L"ObjectId", saObjects.LongAt(i));
            request.SetTextAttribute(spDatasheet.Get(), L"TemplateId", saTemplates.TextAt(i, saObjects).Get());
            request.AppendChild(spCreate.Get(), spDatasheet.Get());
        }
        // The serialized temporary lives until this statement ends, so its pointer is valid
        // throughout SetRequest.
        SetRequest(activity, spCall.Get(), request.Serialize().Get());
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXMLResult));
    });
}
