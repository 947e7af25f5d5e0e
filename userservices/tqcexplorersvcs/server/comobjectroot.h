// Reference counting and object wrappers of the COM server framework: a
// small hand-written equivalent of the usual class-framework pieces.
#pragma once

#include "commodule.h"

#include <windows.h>
#include <unknwn.h>

#include <initializer_list>
#include <new>

// One row of a class's interface table: an interface identifier and the
// object's pointer for that interface.
struct InterfaceEntry
{
    const IID& iid;
    IUnknown* pointer;
};

// QueryInterface answered from a class's interface table. IUnknown is always
// answered with the first row's pointer, so every way to the object's identity
// yields the same pointer; any other identifier gets the pointer of the first
// row that names it, or E_NOINTERFACE. The pointer is AddRef'd through its own
// table, which for an aggregated object is the outer object's count.
inline HRESULT QueryInterfaceFromTable(std::initializer_list<InterfaceEntry> table, REFIID iid, void** ppv) noexcept
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (table.size() == 0) return E_NOINTERFACE;
    IUnknown* found = IsEqualIID(iid, IID_IUnknown) ? table.begin()->pointer : nullptr;
    for (const InterfaceEntry& entry : table) {
        if (found) break;
        if (IsEqualIID(iid, entry.iid)) found = entry.pointer;
    }
    if (!found) return E_NOINTERFACE;
    found->AddRef();
    *ppv = found;
    return S_OK;
}

// Counts references without interlocked operations: an instance lives in
// the apartment that created it.
class CComSingleThreadModel
{
public:
    static ULONG Increment(ULONG* value) noexcept { return ++*value; }
    static ULONG Decrement(ULONG* value) noexcept { return --*value; }
};

template <class ThreadModel>
class CComObjectRootEx
{
public:
    HRESULT FinalConstruct() noexcept { return S_OK; }
    void SetOuterUnknown(IUnknown* outer) noexcept { m_pOuterUnknown = outer; }

protected:
    CComObjectRootEx() noexcept = default;
    ~CComObjectRootEx() = default;

    ULONG InternalAddRef() noexcept { return ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() noexcept { return ThreadModel::Decrement(&m_dwRef); }

    ULONG m_dwRef = 0;
    IUnknown* m_pOuterUnknown = nullptr; // the controlling object when aggregated
};

// A plain instance: owns its reference count and locks the module while alive.
template <class Base>
class CComObject final : public Base
{
public:
    CComObject() noexcept { CComModule::Current().Lock(); }
    virtual ~CComObject() { CComModule::Current().Unlock(); }

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override { return this->_InternalQueryInterface(iid, ppv); }
    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override
    {
        const ULONG count = this->InternalRelease();
        if (count == 0) delete this;
        return count;
    }

    // Creates an instance and asks it for `iid`; the instance goes again
    // when that fails.
    static HRESULT CreateInstance(REFIID iid, void** ppv) noexcept
    {
        CComObject* object = new (std::nothrow) CComObject;
        if (!object) return E_OUTOFMEMORY;
        object->InternalAddRef();
        HRESULT hr = object->FinalConstruct();
        if (SUCCEEDED(hr)) hr = object->QueryInterface(iid, ppv);
        object->Release();
        return hr;
    }
};

// The inner part of an aggregated instance: every IUnknown call goes to the
// controlling outer object.
template <class Base>
class CComContainedObject final : public Base
{
public:
    explicit CComContainedObject(IUnknown* outer) noexcept { this->SetOuterUnknown(outer); }
    virtual ~CComContainedObject() = default;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override { return this->m_pOuterUnknown->QueryInterface(iid, ppv); }
    STDMETHOD_(ULONG, AddRef)() override { return this->m_pOuterUnknown->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return this->m_pOuterUnknown->Release(); }

    HRESULT InnerQueryInterface(REFIID iid, void** ppv) noexcept { return this->_InternalQueryInterface(iid, ppv); }
};

// An aggregated instance: its own IUnknown is the non-delegating one the outer
// object holds; everything else is the contained object.
template <class Base>
class CComAggObject final : public IUnknown
{
public:
    explicit CComAggObject(IUnknown* outer) noexcept : m_contained(outer) { CComModule::Current().Lock(); }
    virtual ~CComAggObject() { CComModule::Current().Unlock(); }
    CComAggObject(const CComAggObject&) = delete;
    CComAggObject& operator=(const CComAggObject&) = delete;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained.InnerQueryInterface(iid, ppv);
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_dwRef; }
    STDMETHOD_(ULONG, Release)() override
    {
        const ULONG count = --m_dwRef;
        if (count == 0) delete this;
        return count;
    }

    static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) noexcept
    {
        CComAggObject* object = new (std::nothrow) CComAggObject(outer);
        if (!object) return E_OUTOFMEMORY;
        object->AddRef();
        HRESULT hr = object->m_contained.FinalConstruct();
        if (SUCCEEDED(hr)) hr = object->QueryInterface(iid, ppv);
        object->Release();
        return hr;
    }

private:
    ULONG m_dwRef = 0;
    CComContainedObject<Base> m_contained;
};

// Ties a class to its class identifier and to the standard class factory:
// a plain instance without an outer object, an aggregated one with it.
template <class T, const CLSID* pclsid>
class CComCoClass
{
public:
    static const CLSID& GetObjectCLSID() noexcept { return *pclsid; }

    static HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID iid, void** ppv) noexcept
    {
        if (outer) return CComAggObject<T>::CreateInstance(outer, iid, ppv);
        return CComObject<T>::CreateInstance(iid, ppv);
    }
};
