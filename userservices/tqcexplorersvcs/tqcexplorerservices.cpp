/*
 * Builds and tears down the service object, registers its class and answers its interface queries,
 * with the default server name allocated in FinalConstruct and freed in the destructor.
 */
#include "tqcexplorerservices.h"

#include "server/custommodule.h"
#include "server/resource.h"

TQCExplorerServices::TQCExplorerServices() noexcept = default;

HRESULT TQCExplorerServices::FinalConstruct() noexcept
{
    m_bstrDefaultServer = SysAllocString(L"TQDBExplorerSvcs.Main");
    return m_bstrDefaultServer ? S_OK : E_OUTOFMEMORY;
}

TQCExplorerServices::~TQCExplorerServices()
{
    // SysFreeString ignores null, so this also holds after a failed FinalConstruct.
    SysFreeString(m_bstrDefaultServer);
}

HRESULT TQCExplorerServices::UpdateRegistry(bool registering)
{
    return _Module.UpdateRegistryFromResource(IDR_TQCEXPLORERSERVICES, registering);
}

HRESULT TQCExplorerServices::_InternalQueryInterface(REFIID iid, void** ppv) noexcept
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IUnknown* found = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_ITQCExplorerServices)) {
        // IUnknown is inherited through two bases, so the cast must name one. Using the same base
        // each time keeps the IUnknown pointer identical, as COM identity requires.
        found = static_cast<ITQCExplorerServices*>(this);
    } else if (IsEqualIID(iid, IID_ISupportErrorInfo)) {
        found = static_cast<ISupportErrorInfo*>(this);
    } else {
        return E_NOINTERFACE;
    }
    found->AddRef(); // through the wrapper: the outer object's count when aggregated
    *ppv = found;
    return S_OK;
}

STDMETHODIMP TQCExplorerServices::InterfaceSupportsErrorInfo(REFIID riid)
{
    // S_FALSE is a success code, so FAILED() cannot tell the two answers apart.
    return IsEqualIID(riid, IID_ITQCExplorerServices) ? S_OK : S_FALSE;
}
