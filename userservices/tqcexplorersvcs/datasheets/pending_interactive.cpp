// Members of this subsystem that are not built yet: each answers E_NOTIMPL
// through the member frame. Remove an entry when its member is built.
#include "../core/pendingmember.h"
#include "../tqcexplorerservices.h"

STDMETHODIMP TQCExplorerServices::CreateDatasheetsByObject(IDispatch *, LONG, SAFEARRAY **, SAFEARRAY **)
{
    return PendingMember(L"TQCExplorerServices::CreateDatasheetByObject");
}

STDMETHODIMP TQCExplorerServices::DatasheetCreateByType(IDispatch *, SAFEARRAY **)
{
    return PendingMember(L"TQCExplorerServices::DatasheetCreateByType");
}

HRESULT STDMETHODCALLTYPE TQCExplorerServices::CreateDatasheetByObject(IDispatch*, BSTR, LONG, SAFEARRAY**, SAFEARRAY**)
{
    return PendingMember(L"TQCExplorerServices::CreateDatasheetByObject");
}
