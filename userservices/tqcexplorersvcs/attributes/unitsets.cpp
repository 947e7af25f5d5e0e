// GetUnitSets: the names of the workspace's unit sets, as the explorer data
// service returns them.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

STDMETHODIMP TQCExplorerServices::GetUnitSets(IDispatch* pWorkspace, BSTR* bstrSets)
{
    return RunMember(L"TQCExplorerServices::GetUnitSets", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kExplorer, DataMethod::kGetUnitSets);
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrSets));
    });
}
