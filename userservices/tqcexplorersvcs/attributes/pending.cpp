// Members of this subsystem that are not built yet: each answers E_NOTIMPL
// through the member frame. Remove an entry when its member is built.
#include "../core/pendingmember.h"
#include "../tqcexplorerservices.h"

// The parameters are unnamed because none is read, but their types and order must still match the
// declaration in the class, or this no longer defines the member. PendingMember receives only the
// name, so the SAFEARRAY** and BSTR* outputs keep whatever the caller put there; only the returned
// HRESULT tells the caller that no data came back.
STDMETHODIMP TQCExplorerServices::GetObjectAttributes(LONG, BSTR, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, BSTR, BSTR, IDispatch *, BSTR, SAFEARRAY **, BSTR, BSTR *)
{
    return PendingMember(L"ITQQExplorerServices::GetObjectAttributes");
}

// SetObjectProperties returns S_OK without doing anything; this member reports a failure instead,
// so a caller can tell that nothing was stored.
STDMETHODIMP TQCExplorerServices::SetObjectAttributes(BSTR, IDispatch *)
{
    return PendingMember(L"TQCExplorerServices::SetObjectAttributes");
}

// The VARIANT comes by value and is neither read nor cleared here, so releasing what it holds
// stays with the caller. The BSTR* output is not written.
STDMETHODIMP TQCExplorerServices::GetAttributeProperties(IDispatch *, LONG, BSTR, BSTR, LONG, BSTR, VARIANT, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetAttributeProperties");
}

STDMETHODIMP TQCExplorerServices::GetObjectProperties(IDispatch *, LONG, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetObjectProperties");
}

STDMETHODIMP TQCExplorerServices::GetUnitOptions(IDispatch *, LONG, BSTR, BSTR, BSTR, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetUnitOptions");
}

STDMETHODIMP TQCExplorerServices::SetAttributeToUnits(IDispatch *, LONG, BSTR, BSTR, BSTR, BSTR, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::SetAttributeToUnits");
}

// No argument is looked at, so a null workspace or an empty string gets the same answer as a valid
// one.
STDMETHODIMP TQCExplorerServices::AssertAttribute(IDispatch *, BSTR)
{
    return PendingMember(L"TQCExplorerServices::AssertAttribute");
}

// Nothing is removed before the failure is returned, so a caller has nothing to undo.
STDMETHODIMP TQCExplorerServices::RemoveAttribute(IDispatch *, BSTR)
{
    return PendingMember(L"TQCExplorerServices::RemoveAttribute");
}

// The workspace is not touched: the literal is the only thing passed on, and the attribute keeps
// its class.
STDMETHODIMP TQCExplorerServices::ChangeAttributeClass(IDispatch *, BSTR)
{
    return PendingMember(L"TQCExplorerServices::ChangeAttributeClass");
}

STDMETHODIMP TQCExplorerServices::get_DoSubProjectsExist(IDispatch *, VARIANT_BOOL *)
{
    return PendingMember(L"TQCExplorerServices::get_DoSubProjectsExist");
}

STDMETHODIMP TQCExplorerServices::GetUnreleasedData(IDispatch *, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetUnreleasedData");
}

STDMETHODIMP TQCExplorerServices::GetUnretrievedData(IDispatch *, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetUnretrievedData");
}

STDMETHODIMP TQCExplorerServices::GetPreRetrieveData(IDispatch *, LONG, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetPreRetrieveData");
}

STDMETHODIMP TQCExplorerServices::GetModifyViewAttrPriviledge(IDispatch *, VARIANT_BOOL *)
{
    return PendingMember(L"TQCExplorerServices::GetModifyViewAttrPriviledge");
}

STDMETHODIMP TQCExplorerServices::GetObjectHierarchy(IDispatch *, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetObjectHierarchy");
}

STDMETHODIMP TQCExplorerServices::GetDocumentHierarchy(IDispatch *, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetDocumentHierarchy");
}

STDMETHODIMP TQCExplorerServices::GetUnfiledObjects(IDispatch *, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetUnfiledObjects");
}
