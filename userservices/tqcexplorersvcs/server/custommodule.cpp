#include "custommodule.h"

#include "registrar.h"

#include "../core/comptr.h"
#include "../tqcexplorerservices.h"

#include <cstring>
#include <string>

CCustomModule _Module;

ObjectMapEntry g_objectMap[] = {
    {&CLSID_TQCExplorerServices, &TQCExplorerServices::UpdateRegistry, &TQCExplorerServices::CreateInstance, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

const WORD kMajorVersion = 380;
const WORD kMinorVersion = 0;

std::wstring Decimal(int value)
{
    wchar_t text[16];
    swprintf(text, 16, L"%d", value);
    return text;
}

// True when the build of the other width is registered beside this one: its
// type library's platform key (win32 or win64) under the version and locale
// of this build's own, in the tree both registry views share. On a system
// with one view that key never exists.
bool OtherWidthRegistered(const CCustomModule& module) noexcept
{
#ifdef _WIN64
    const wchar_t* const otherPlatform = L"win32";
#else
    const wchar_t* const otherPlatform = L"win64";
#endif
    wchar_t path[MAX_PATH * 4];
    ComPtr<ITypeLib> library;
    if (FAILED(module.LoadOwnTypeLib(path, MAX_PATH * 4, library))) return false;
    TLIBATTR* attributes = nullptr;
    if (FAILED(library->GetLibAttr(&attributes))) return false;
    const TLIBATTR copy = *attributes;
    library->ReleaseTLibAttr(attributes);
    wchar_t keyName[128];
    if (swprintf(keyName, 128, L"TypeLib\\%ls\\%x.%x\\%lx\\%ls", CComModule::RegistryForm(copy.guid).c_str(),
                 copy.wMajorVerNum, copy.wMinorVerNum, static_cast<unsigned long>(copy.lcid), otherPlatform) < 0) {
        return false;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

} // namespace

HRESULT CCustomModule::UpdateRegistryFromResource(UINT resourceId, bool registering) noexcept
{
    try {
        const char* script = nullptr;
        size_t length = 0;
        HRESULT hr = RegistryScript(resourceId, script, length);
        if (FAILED(hr)) return hr;
        wchar_t path[MAX_PATH * 4];
        hr = ModulePath(path, MAX_PATH * 4);
        if (FAILED(hr)) return hr;

        CRegistrar registrar;
        registrar.AddReplacement(L"ThreadingModel", L"Apartment");
        registrar.AddReplacement(L"MajorVersion", Decimal(kMajorVersion).c_str());
        registrar.AddReplacement(L"MinorVersion", Decimal(kMinorVersion).c_str());
        registrar.AddReplacement(L"LIBID", RegistryForm(GetTypeLibId()).c_str());
        registrar.AddReplacement(L"CLSID_TQCExplorerServices", RegistryForm(CLSID_TQCExplorerServices).c_str());
        registrar.AddReplacement(L"Module", QuotedForScript(path).c_str());
        registrar.AddReplacement(L"Module_Raw", path);
        // The build of the other width, registered side by side, keeps the
        // ProgIDs both views share.
        if (!registering && OtherWidthRegistered(*this)) {
            registrar.KeepSharedKeys();
        }
        return registering ? registrar.RegisterScript(script, length) : registrar.UnregisterScript(script, length);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CCustomModule::LoadOwnTypeLib(wchar_t* path, DWORD capacity, ComPtr<ITypeLib>& library) const noexcept
{
    const HRESULT hr = ModulePath(path, capacity);
    if (FAILED(hr)) return hr;
    return LoadTypeLibEx(path, REGKIND_NONE, library.Receive());
}

HRESULT CCustomModule::RegisterServer() noexcept
{
    HRESULT hr = UpdateClassRegistrations(true);
    if (FAILED(hr)) return hr;
    wchar_t path[MAX_PATH * 4];
    ComPtr<ITypeLib> library;
    hr = LoadOwnTypeLib(path, MAX_PATH * 4, library);
    if (FAILED(hr)) return hr;
    // The type library names no help file, so no help directory is given.
    return RegisterTypeLib(library.Get(), path, nullptr);
}

HRESULT CCustomModule::UnregisterServer() noexcept
{
    HRESULT hr = UpdateClassRegistrations(false);
    if (FAILED(hr)) return hr;
    wchar_t path[MAX_PATH * 4];
    ComPtr<ITypeLib> library;
    hr = LoadOwnTypeLib(path, MAX_PATH * 4, library);
    if (FAILED(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (FAILED(hr)) return hr;
    const TLIBATTR copy = *attributes;
    library->ReleaseTLibAttr(attributes);
    return UnRegisterTypeLib(copy.guid, copy.wMajorVerNum, copy.wMinorVerNum, copy.lcid, copy.syskind);
}
