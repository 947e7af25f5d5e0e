/*
 * Stands in for a workspace and its service call with fixed answers. Successful queries return the
 * object itself with a reference added, GetResponseXml hands the caller a new string to free, and
 * Execute either succeeds at once or returns the configured failure after trying to leave an error
 * object on the thread.
 */
#include "noopworkspace.h"

STDMETHODIMP NoopCall::QueryInterface(REFIID iid, void** ppv)
{
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataServiceCall)) {
        *ppv = static_cast<IDataServiceCall*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP NoopCall::GetResponseXml(BSTR* out)
{
    *out = SysAllocString(response);
    return S_OK;
}

STDMETHODIMP NoopCall::Execute(LONG)
{
    if (executeFailure == S_OK) return S_OK;
    ICreateErrorInfo* created = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&created))) {
        created->SetDescription(const_cast<LPOLESTR>(L"The data service failed"));
        created->SetSource(const_cast<LPOLESTR>(L"TQDBExplorerSvcs"));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            // The thread takes its own reference, so the one held here is released.
            SetErrorInfo(0, info);
            info->Release();
        }
        created->Release();
    }
    return executeFailure;
}

STDMETHODIMP NoopWorkspace::QueryInterface(REFIID iid, void** ppv)
{
    // IUnknown is answered through IDispatch, since COM identifies an object by that one pointer.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
        *ppv = static_cast<IDispatch*>(this);
    } else if (IsEqualIID(iid, IID_IWorkspace)) {
        *ppv = static_cast<IWorkspace*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}
