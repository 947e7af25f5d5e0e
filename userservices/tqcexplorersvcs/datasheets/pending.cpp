// Members of this subsystem that are not built yet: each answers E_NOTIMPL
// through the member frame. Remove an entry when its member is built.
#include "../core/pendingmember.h"
#include "../tqcexplorerservices.h"

STDMETHODIMP TQCExplorerServices::GetFilters(IDispatch *, VARIANT_BOOL, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetFilters");
}

STDMETHODIMP TQCExplorerServices::ListObjectDatasheets(IDispatch *, LONG, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::ListObjectDatasheets");
}

STDMETHODIMP TQCExplorerServices::CreateDatasheets(IDispatch *, SAFEARRAY **, SAFEARRAY **, LONG, VARIANT_BOOL, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::CreateDatasheets");
}

STDMETHODIMP TQCExplorerServices::ListDatasheetTemplates(IDispatch *, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::ListDatasheetTemplates");
}

STDMETHODIMP TQCExplorerServices::ListDatasheetsByTemplate(IDispatch *, SAFEARRAY **, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::ListDatasheetsByTemplate");
}

HRESULT TQCExplorerServices::CloseDatasheets(IDispatch*, SAFEARRAY**, SAFEARRAY**, BSTR*) noexcept
{
    return PendingMember(L"TQCExplorerServices::CloseDatasheets");
}
