// The library's entry routine and its four exports.
#include "custommodule.h"

#include "../core/mingwruntime.h"

#include "../tqcexplorerservices.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    return _Module.OnDllMain(instance, reason, g_objectMap, &LIBID_TQCExplorerSvcs);
}

STDAPI DllCanUnloadNow()
{
    return _Module.CanUnloadNow();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return _Module.GetClassObject(rclsid, riid, ppv);
}

// Registration reports running out of memory by exceptions inside it.
STDAPI DllRegisterServer()
{
    if (!PrepareThreadForExceptions()) return E_OUTOFMEMORY;
    return _Module.RegisterServer();
}

STDAPI DllUnregisterServer()
{
    if (!PrepareThreadForExceptions()) return E_OUTOFMEMORY;
    return _Module.UnregisterServer();
}
