// The library's module: the framework module plus registry update with this
// system's replacement map.
#pragma once

#include "commodule.h"

#include "../core/comptr.h"

#include <oaidl.h>

class CCustomModule : public CComModule
{
public:
    // Runs the registry script in resource `resourceId` of type "REGISTRY".
    HRESULT UpdateRegistryFromResource(UINT resourceId, bool registering) noexcept;

    // The type library in the library's own resource, and the library's path.
    HRESULT LoadOwnTypeLib(wchar_t* path, DWORD capacity, ComPtr<ITypeLib>& library) const noexcept;

    HRESULT RegisterServer() noexcept;
    HRESULT UnregisterServer() noexcept;
};

extern CCustomModule _Module;
extern ObjectMapEntry g_objectMap[];
