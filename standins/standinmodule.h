// The stand-in library's module: the framework module plus registration of
// its class and type library.
#pragma once

#include "../userservices/tqcexplorersvcs/server/commodule.h"

class CStandInModule : public CComModule
{
public:
    HRESULT UpdateRegistryFromResource(UINT resourceId, bool registering) noexcept;
    HRESULT ModulePath(wchar_t* path, DWORD capacity) const noexcept;
    HRESULT RegisterServer() noexcept;
    HRESULT UnregisterServer() noexcept;
};

extern CStandInModule _Module;
extern ObjectMapEntry g_standInObjects[];
