#include "tqcexplorerservices.h"

#include "server/custommodule.h"
#include "server/resource.h"
#include "core/servicenames.h"

TQCExplorerServices::TQCExplorerServices() noexcept = default;

HRESULT TQCExplorerServices::FinalConstruct() noexcept
{
    m_bstrDefaultServer = SysAllocString(DataServer::kExplorer);
    return m_bstrDefaultServer ? S_OK : E_OUTOFMEMORY;
}

TQCExplorerServices::~TQCExplorerServices()
{
    SysFreeString(m_bstrDefaultServer);
}

HRESULT TQCExplorerServices::UpdateRegistry(bool registering)
{
    return _Module.UpdateRegistryFromResource(IDR_TQCEXPLORERSERVICES, registering);
}

HRESULT TQCExplorerServices::_InternalQueryInterface(REFIID iid, void** ppv) noexcept
{
    ITQCExplorerServices* const services = this;
    return QueryInterfaceFromTable({{IID_ITQCExplorerServices, services},
                                    {IID_IDispatch, services},
                                    {IID_ISupportErrorInfo, static_cast<ISupportErrorInfo*>(this)}},
                                   iid, ppv);
}

STDMETHODIMP TQCExplorerServices::InterfaceSupportsErrorInfo(REFIID riid)
{
    return IsEqualIID(riid, IID_ITQCExplorerServices) ? S_OK : S_FALSE;
}
