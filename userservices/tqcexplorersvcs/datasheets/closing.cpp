// CloseDatasheets: one CloseDocuments request naming each document with its
// status. Not on the interface: the creation worker calls it.
#include "closing.h"

#include "datasheetarrays.h"
#include "requestdocument.h"

#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

#include <new>

namespace {

void CloseSteps(CActivity& activity, IDispatch* pWorkspace, SAFEARRAY** documentIds, SAFEARRAY** statuses,
                BSTR* response)
{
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
}

} // namespace

// The member frame, watching for the library's own exhaustion: it reaches
// the frame as std::bad_alloc (the library's wrappers turn a failed
// allocation of the platform into one), or stops the frame before its steps
// run, while a component's answer, E_OUTOFMEMORY included, comes through a
// check.
HRESULT CloseDatasheetsNotingExhaustion(IDispatch* pWorkspace, SAFEARRAY** documentIds, SAFEARRAY** statuses,
                                        BSTR* response, bool& exhausted) noexcept
{
    exhausted = false;
    bool ran = false;
    const HRESULT hr = RunMember(L"TQCExplorerServices::CloseDatasheets", [&](CActivity& a) {
        ran = true;
        try {
            CloseSteps(a, pWorkspace, documentIds, statuses, response);
        } catch (const std::bad_alloc&) {
            exhausted = true;
            throw;
        }
    });
    if (!ran) exhausted = true;
    return hr;
}

HRESULT TQCExplorerServices::CloseDatasheets(IDispatch* pWorkspace, SAFEARRAY** documentIds, SAFEARRAY** statuses,
                                             BSTR* response) noexcept
{
    bool exhausted = false;
    return CloseDatasheetsNotingExhaustion(pWorkspace, documentIds, statuses, response, exhausted);
}
