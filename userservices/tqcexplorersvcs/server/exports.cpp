// The library's entry routine and its four exports.
#include "custommodule.h"

#include "../core/mingwruntime.h"

#include "../tqcexplorerservices.h"

// A library that could not report a failure without ending its host refuses
// to load instead: LoadLibrary then answers ERROR_DLL_INIT_FAILED. Unloaded
// by FreeLibrary (no reserved pointer), it gives back the memory the runtime
// took at load; at process exit everything goes anyway.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH && !PrepareRuntimeAtLoad()) return FALSE;
    const BOOL done = _Module.OnDllMain(instance, reason, g_objectMap, &LIBID_TQCExplorerSvcs);
    if (reason == DLL_PROCESS_DETACH && !reserved) ReleaseRuntimeAtUnload();
    return done;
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
