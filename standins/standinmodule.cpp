#include "standinmodule.h"

#include "standinworkspace.h"

#include "../userservices/tqcexplorersvcs/core/comptr.h"
#include "../userservices/tqcexplorersvcs/server/registrar.h"

#include <cstring>
#include <string>

CStandInModule _Module;

ObjectMapEntry g_standInObjects[] = {
    {&CLSID_StandInWorkspace, &CStandInWorkspace::UpdateRegistry, &CStandInWorkspace::CreateInstance, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

std::wstring RegistryForm(REFGUID guid)
{
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

} // namespace

HRESULT CStandInModule::ModulePath(wchar_t* path, DWORD capacity) const noexcept
{
    const DWORD length = GetModuleFileNameW(GetModuleInstance(), path, capacity);
    if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
    if (length >= capacity) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    return S_OK;
}

HRESULT CStandInModule::UpdateRegistryFromResource(UINT resourceId, bool registering) noexcept
{
    try {
        HRSRC found = FindResourceW(GetModuleInstance(), MAKEINTRESOURCEW(resourceId), L"REGISTRY");
        if (!found) return HRESULT_FROM_WIN32(GetLastError());
        HGLOBAL loaded = LoadResource(GetModuleInstance(), found);
        const char* script = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
        if (!script) return HRESULT_FROM_WIN32(GetLastError());
        const size_t length = strnlen(script, SizeofResource(GetModuleInstance(), found));

        wchar_t path[MAX_PATH * 4];
        HRESULT hr = ModulePath(path, MAX_PATH * 4);
        if (FAILED(hr)) return hr;
        std::wstring quoted;
        for (const wchar_t* p = path; *p; ++p) {
            quoted += *p;
            if (*p == L'\'') quoted += L'\'';
        }

        CRegistrar registrar;
        registrar.AddReplacement(L"LIBID", RegistryForm(GetTypeLibId()).c_str());
        registrar.AddReplacement(L"CLSID_StandInWorkspace", RegistryForm(CLSID_StandInWorkspace).c_str());
        registrar.AddReplacement(L"Module", quoted.c_str());
        return registering ? registrar.RegisterScript(script, length) : registrar.UnregisterScript(script, length);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CStandInModule::RegisterServer() noexcept
{
    for (ObjectMapEntry* entry = GetObjectMap(); entry && entry->clsid; ++entry) {
        HRESULT hr = entry->updateRegistry(true);
        if (FAILED(hr)) return hr;
    }
    wchar_t path[MAX_PATH * 4];
    HRESULT hr = ModulePath(path, MAX_PATH * 4);
    if (FAILED(hr)) return hr;
    ComPtr<ITypeLib> library;
    hr = LoadTypeLibEx(path, REGKIND_NONE, library.Receive());
    if (FAILED(hr)) return hr;
    return RegisterTypeLib(library.Get(), path, nullptr);
}

HRESULT CStandInModule::UnregisterServer() noexcept
{
    for (ObjectMapEntry* entry = GetObjectMap(); entry && entry->clsid; ++entry) {
        HRESULT hr = entry->updateRegistry(false);
        if (FAILED(hr)) return hr;
    }
    return UnRegisterTypeLib(LIBID_TQStandIns, 1, 0, 0x409, SYS_WIN32);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        _Module.Init(g_standInObjects, instance, &LIBID_TQStandIns);
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        _Module.Term();
    }
    return TRUE;
}

STDAPI DllCanUnloadNow()
{
    return _Module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return _Module.GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer()
{
    return _Module.RegisterServer();
}

STDAPI DllUnregisterServer()
{
    return _Module.UnregisterServer();
}
