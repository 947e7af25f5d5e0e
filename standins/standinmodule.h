// The stand-in library's module: the framework module plus registration of
// its class and type library.
#pragma once

#include "../userservices/tqcexplorersvcs/server/commodule.h"

class CStandInModule : public CComModule
{
public:
    HRESULT UpdateRegistryFromResource(UINT resourceId, bool registering) noexcept;
    // Registers one outside component (dialog, DocumentHandler) by its class identifier.
    HRESULT UpdateComponentRegistry(REFCLSID clsid, const wchar_t* name, bool registering) noexcept;
    HRESULT RegisterServer() noexcept;
    HRESULT UnregisterServer() noexcept;

private:
    HRESULT UpdateRegistryScript(UINT resourceId, bool registering, const wchar_t* clsid, const wchar_t* name) noexcept;
};

extern CStandInModule _Module;
extern ObjectMapEntry g_standInObjects[];
