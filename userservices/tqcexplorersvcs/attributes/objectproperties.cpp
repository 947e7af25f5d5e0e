// Object and attribute properties.
#include "../tqcexplorerservices.h"

// Kept on the interface for clients that call it; it has no effect.
STDMETHODIMP TQCExplorerServices::SetObjectProperties(IDispatch*, LONG, BSTR)
{
    return S_OK;
}

// Kept on the interface for clients that call it; it has no effect.
STDMETHODIMP TQCExplorerServices::SetAttributeProperties(IDispatch*, LONG, BSTR, BSTR)
{
    return S_OK;
}
