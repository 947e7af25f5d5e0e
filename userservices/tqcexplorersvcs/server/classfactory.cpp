#include "classfactory.h"

STDMETHODIMP CComClassFactory::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

// The module's cache holds the first reference. Every further one is a
// client's, and the library must stay loaded while a client can call the
// factory: the first of them locks the module, the last one unlocks it.
STDMETHODIMP_(ULONG) CComClassFactory::AddRef()
{
    const ULONG count = ++m_refCount;
    if (count == kCachedReferences + 1) CComModule::Current().Lock();
    return count;
}

STDMETHODIMP_(ULONG) CComClassFactory::Release()
{
    const ULONG count = --m_refCount;
    if (count == kCachedReferences) {
        CComModule::Current().Unlock();
    } else if (count == 0) {
        delete this;
    }
    return count;
}

STDMETHODIMP CComClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return m_creator(outer, iid, ppv);
}

STDMETHODIMP CComClassFactory::LockServer(BOOL lock)
{
    if (lock) {
        CComModule::Current().AddServerLock();
    } else {
        CComModule::Current().ReleaseServerLock();
    }
    return S_OK;
}
