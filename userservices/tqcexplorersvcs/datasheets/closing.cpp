// CloseDatasheets: one CloseDocuments request naming each document with its
// status. Not on the interface: the creation worker calls it.
#include "datasheetarrays.h"
#include "requestdocument.h"

#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

HRESULT TQCExplorerServices::CloseDatasheets(IDispatch* pWorkspace, SAFEARRAY** documentIds, SAFEARRAY** statuses,
                                             BSTR* response) noexcept
{
    return RunMember(L"TQCExplorerServices::CloseDatasheets", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kDatasheet, DataMethod::kCloseDocuments);
        CArrayCopy saDocuments(activity, documentIds, VT_I4, L"documentIds");
        CArrayCopy saStatuses(activity, statuses, VT_I4, L"statuses");
        CheckOneDimension(activity, saDocuments, saStatuses);

        CRequestDocument request(activity);
        ComPtr<IXMLDOMElement> spClose = request.BuildEnvelope(L"CloseDocuments");
        // Each document goes with the status at its own index value.
        const ArrayBounds bounds = saDocuments.Bounds();
        for (ULONG position = 0; position < bounds.Count(); ++position) {
            const LONGLONG i = bounds.IndexAt(position);
            ComPtr<IXMLDOMElement> spDatasheet = request.CreateElement(L"Datasheet");
            request.SetLongAttribute(spDatasheet.Get(), L"DocumentId", saDocuments.LongAt(i));
            request.SetIntAttribute(spDatasheet.Get(), L"Status", saStatuses.LongAt(i, saDocuments));
            request.AppendChild(spClose.Get(), spDatasheet.Get());
        }
        SetRequest(activity, spCall.Get(), request.Serialize().Get());
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(response));
    });
}
