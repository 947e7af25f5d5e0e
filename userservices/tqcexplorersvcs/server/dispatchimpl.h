// IDispatch served from the type information of a dual interface in the
// registered type library.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <atomic>

// The type information of one interface, loaded on first use under the
// module's lock and held for the life of the module. A failed load caches
// nothing, so a later call tries again.
class CComTypeInfoHolder
{
public:
    const GUID* m_pguid;
    const GUID* m_plibid;
    WORD m_wMajor;
    WORD m_wMinor;
    std::atomic<ITypeInfo*> m_pInfo;

    HRESULT GetTI(ITypeInfo** ppInfo) noexcept;
    // The held type information, loading it first if needed; not AddRef'd
    // (it lives as long as the module).
    HRESULT HeldTI(ITypeInfo*& info) noexcept;
    HRESULT GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** ppInfo) noexcept;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids) noexcept;
    HRESULT Invoke(IDispatch* instance, DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) noexcept;

private:
    static void Release(void* context) noexcept;
};

template <class T, const IID* piid, const GUID* plibid, WORD wMajor, WORD wMinor, class tihclass = CComTypeInfoHolder>
class IDispatchImpl : public T
{
public:
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override
    {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT itinfo, LCID lcid, ITypeInfo** ppInfo) override
    {
        return _tih.GetTypeInfo(itinfo, lcid, ppInfo);
    }
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids) override
    {
        return _tih.GetIDsOfNames(riid, names, count, lcid, dispids);
    }
    STDMETHOD(Invoke)(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excepInfo, UINT* argErr) override
    {
        return _tih.Invoke(static_cast<T*>(this), dispid, riid, lcid, flags, params, result, excepInfo, argErr);
    }

protected:
    static tihclass _tih;
};

template <class T, const IID* piid, const GUID* plibid, WORD wMajor, WORD wMinor, class tihclass>
tihclass IDispatchImpl<T, piid, plibid, wMajor, wMinor, tihclass>::_tih = {piid, plibid, wMajor, wMinor, nullptr};
