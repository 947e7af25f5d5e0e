// Members of this subsystem that are not built yet: each answers E_NOTIMPL
// through the member frame. Remove an entry when its member is built.
#include "../core/pendingmember.h"
#include "../tqcexplorerservices.h"

STDMETHODIMP TQCExplorerServices::CreatePbsV2Container(IDispatch *, BSTR, BSTR, BSTR, LONG *)
{
    return PendingMember(L"TQCExplorerServices::CreatePbsV2Container");
}
