// LocateGraphicObject: the drawings that show a graphic object, from the
// flow-diagram data service.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/requestformat.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

STDMETHODIMP TQCExplorerServices::LocateGraphicObject(IDispatch* pWorkspace, LONG iGraphicID, BSTR* bstrXML)
{
    return RunMember(L"TQCExplorerServices::LocateGraphicObject", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kDrawing, DataMethod::kListDiagramsForObject);
        ScopedBstr bstrCommand = FixedBufferRequest(L"<Object ServerReference=\"%d\" />", static_cast<int>(iGraphicID));
        SetRequest(activity, spCall.Get(), bstrCommand.Get());
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXML));
    });
}
