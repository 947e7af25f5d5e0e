/*
 * Loads one interface's type information from its registered type library on first use, keeps a
 * single reference to it in m_pInfo and answers IDispatch requests from that. GetIDsOfNames and
 * Invoke borrow the pointer through HeldTI, while GetTypeInfo goes through GetTI, which adds a
 * reference for the caller. A successful load also registers Release with the module, which gives
 * the kept reference back at termination.
 */
#include "commodule.h"
#include "dispatchimpl.h"

#include "../core/comptr.h"

namespace {
// The locale the type library is built and registered for.
const LCID kTypeLibLocale = 0x409;
}

void CComTypeInfoHolder::Release(void* context) noexcept
{
    CComTypeInfoHolder* holder = static_cast<CComTypeInfoHolder*>(context);
    ComPtr<ITypeInfo> info;
    // The exchange empties the field before the reference is dropped, so a later HeldTI would load
    // afresh instead of handing out a dead pointer.
    info.Attach(holder->m_pInfo.exchange(nullptr));
}

HRESULT CComTypeInfoHolder::HeldTI(ITypeInfo*& held) noexcept
{
    held = m_pInfo.load(std::memory_order_acquire);
    if (held) return S_OK;
    CComModule& module = CComModule::Current();
    CModuleLockScope scope(module);
    // Another thread may have finished the load while this one waited for the lock. Without this
    // second test its reference would be overwritten and leaked, and Release registered twice.
    if (!m_pInfo.load(std::memory_order_relaxed)) {
        ComPtr<ITypeLib> library;
        HRESULT hr = LoadRegTypeLib(*m_plibid, m_wMajor, m_wMinor, kTypeLibLocale, library.Receive());
        if (FAILED(hr)) return hr;
        ComPtr<ITypeInfo> info;
        hr = library->GetTypeInfoOfGuid(*m_pguid, info.Receive());
        if (FAILED(hr)) return hr;
        // Pairs with the acquire load above, which reads the pointer without the lock.
        m_pInfo.store(info.Detach(), std::memory_order_release);
        module.AddTermFunction(&CComTypeInfoHolder::Release, this);
    }
    held = m_pInfo.load(std::memory_order_relaxed);
    return S_OK;
}

HRESULT CComTypeInfoHolder::GetTI(ITypeInfo** ppInfo) noexcept
{
    *ppInfo = nullptr;
    ITypeInfo* held = nullptr;
    const HRESULT hr = HeldTI(held);
    if (FAILED(hr)) return hr;
    held->AddRef();
    *ppInfo = held;
    return S_OK;
}

HRESULT CComTypeInfoHolder::GetTypeInfo(UINT itinfo, LCID, ITypeInfo** ppInfo) noexcept
{
    if (!ppInfo) return E_POINTER;
    *ppInfo = nullptr;
    if (itinfo != 0) return DISP_E_BADINDEX;
    return GetTI(ppInfo);
}

HRESULT CComTypeInfoHolder::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* dispids) noexcept
{
    // The platform's type information reads both arrays unchecked.
    if (!names || !dispids) return E_POINTER;
    ITypeInfo* info = nullptr;
    const HRESULT hr = HeldTI(info);
    if (FAILED(hr)) return hr;
    return info->GetIDsOfNames(names, count, dispids);
}

HRESULT CComTypeInfoHolder::Invoke(IDispatch* instance, DISPID dispid, REFIID riid, LCID, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) noexcept
{
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    const HRESULT hr = HeldTI(info);
    if (FAILED(hr)) return hr;
    return info->Invoke(instance, dispid, flags, params, result, excepInfo, argErr);
}
