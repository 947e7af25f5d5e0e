// Members of this subsystem that are not built yet: each answers E_NOTIMPL
// through the member frame. Remove an entry when its member is built.
#include "../core/pendingmember.h"
#include "../tqcexplorerservices.h"

// The parameters are unnamed because none is read, and the same holds for the other entries here.
// The text passed on is the name the member reports under. A program may hold one definition of a
// member, so an entry and a built member cannot be linked together.
STDMETHODIMP TQCExplorerServices::GetSubFolders(IDispatch *, LONG, LONG, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetSubFolders");
}

STDMETHODIMP TQCExplorerServices::GetFolderContents(IDispatch *, LONG, BSTR, BSTR, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetFolderContents");
}

// The LONG pointer is neither checked nor written, so a caller has to look at the HRESULT before
// using the identifier.
STDMETHODIMP TQCExplorerServices::CreateFolder(BSTR, BSTR, LONG, IDispatch *, LONG *)
{
    return PendingMember(L"TQCExplorerServices::CreateFolder");
}

STDMETHODIMP TQCExplorerServices::PasteFolderContents(BSTR, IDispatch *)
{
    return PendingMember(L"TQCExplorerServices::PasteFolderContents");
}

// The array is not looked at, so even a null list gets the same answer.
STDMETHODIMP TQCExplorerServices::AddFolderContent(IDispatch *, LONG, SAFEARRAY *)
{
    return PendingMember(L"TQCExplorerServices::AddFolderContent");
}

STDMETHODIMP TQCExplorerServices::RemoveFolderContent(IDispatch *, LONG, SAFEARRAY *)
{
    return PendingMember(L"TQCExplorerServices::RemoveFolderContent");
}

STDMETHODIMP TQCExplorerServices::DeleteFolder(IDispatch *, LONG)
{
    return PendingMember(L"TQCExplorerServices::DeleteFolder");
}

// The BSTR pointer is left as it was; a caller should set it to null beforehand if it frees it
// regardless of the result.
STDMETHODIMP TQCExplorerServices::GetOpenEnumerations(IDispatch *, VARIANT_BOOL, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetOpenEnumerations");
}

STDMETHODIMP TQCExplorerServices::AddOpenEnumerationOption(IDispatch *, BSTR, BSTR, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::AddOpenEnumerationOption");
}

STDMETHODIMP TQCExplorerServices::ModifyOpenEnumerationOption(IDispatch *, BSTR, BSTR, BSTR, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::ModifyOpenEnumerationOption");
}

STDMETHODIMP TQCExplorerServices::QueryEnumerationOptionUsage(IDispatch *, BSTR, BSTR, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::QueryEnumerationOptionUsage");
}

STDMETHODIMP TQCExplorerServices::GetFolderInfoForPbs(IDispatch *, LONG, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetFolderInfoForPbs");
}

STDMETHODIMP TQCExplorerServices::LocateGraphicObject(IDispatch *, LONG, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::LocateGraphicObject");
}

// Reports under GetFolderContents, the name the folder and pipe queries share, so a log entry with
// that name may come from either member.
STDMETHODIMP TQCExplorerServices::GetPipeContents(IDispatch *, LONG, BSTR, LONG, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetFolderContents");
}

// The failure code means that no verdict was reached, which differs from an answer that the folder
// must stay.
STDMETHODIMP TQCExplorerServices::CanDeleteFolder(IDispatch *, LONG, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::CanDeleteFolder");
}

STDMETHODIMP TQCExplorerServices::GetDocumentFolderContentDeep(IDispatch *, LONG, BSTR *)
{
    return PendingMember(L"TQCExplorerServices::GetDocumentFolderContentDeep");
}
