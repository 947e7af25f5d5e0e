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

// The attributes of the library's own type library (identifier, version,
// locale, platform), copied out of the library.
HRESULT OwnTypeLibAttributes(const CCustomModule& module, TLIBATTR& copy) noexcept
{
    wchar_t path[MAX_PATH * 4];
    ComPtr<ITypeLib> library;
    HRESULT hr = module.LoadOwnTypeLib(path, MAX_PATH * 4, library);
    if (FAILED(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (FAILED(hr)) return hr;
    copy = *attributes;
    library->ReleaseTLibAttr(attributes);
    return S_OK;
}

// The type library's key of this build's version, "TypeLib\{LIBID}\17c.0",
// followed by `below` (which starts with a backslash, or is empty).
bool TypeLibVersionKey(const TLIBATTR& own, const wchar_t* below, wchar_t* keyName, size_t capacity) noexcept
{
    wchar_t libid[40];
    if (!StringFromGUID2(own.guid, libid, 40)) return false;
    const int written = swprintf(keyName, capacity, L"TypeLib\\%ls\\%x.%x%ls", libid, own.wMajorVerNum,
                                 own.wMinorVerNum, below);
    return written > 0 && static_cast<size_t>(written) < capacity;
}

// The server path of the build of the other width when it is registered beside
// this one: its type library's platform key (win32 or win64) under the version
// and locale of this build's own, in the tree both registry views share. On a
// system with one view that key never exists.
bool OtherWidthServer(const TLIBATTR& own, wchar_t* path, DWORD capacity) noexcept
{
#ifdef _WIN64
    const wchar_t* const otherPlatform = L"win32";
#else
    const wchar_t* const otherPlatform = L"win64";
#endif
    wchar_t below[32];
    wchar_t keyName[128];
    if (swprintf(below, 32, L"\\%lx\\%ls", static_cast<unsigned long>(own.lcid), otherPlatform) < 0 ||
        !TypeLibVersionKey(own, below, keyName, 128)) {
        return false;
    }
    // Asked without opening the key: nothing to close.
    DWORD bytes = capacity * sizeof(wchar_t);
    return RegGetValueW(HKEY_CLASSES_ROOT, keyName, nullptr, RRF_RT_REG_SZ, nullptr, path, &bytes) == ERROR_SUCCESS;
}

bool OtherWidthRegistered(const CCustomModule& module) noexcept
{
    TLIBATTR own;
    wchar_t path[MAX_PATH * 4];
    return SUCCEEDED(OwnTypeLibAttributes(module, own)) && OtherWidthServer(own, path, MAX_PATH * 4);
}

// Unregistering a type library removes the interface entries of both registry
// views and keeps the help folder of whichever width registered first. The
// build of the other width, still registered, gets its type library
// registered again, as its own registration does it: the help folder is
// derived anew from its path.
HRESULT RestoreOtherWidthTypeLib(const TLIBATTR& own, wchar_t* otherPath) noexcept
{
    wchar_t helpKey[128];
    if (!TypeLibVersionKey(own, L"\\HELPDIR", helpKey, 128)) return E_FAIL;
    const LONG deleted = RegDeleteKeyW(HKEY_CLASSES_ROOT, helpKey);
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(deleted);
    ComPtr<ITypeLib> library;
    const HRESULT hr = LoadTypeLibEx(otherPath, REGKIND_NONE, library.Receive());
    if (FAILED(hr)) return hr;
    return RegisterTypeLib(library.Get(), otherPath, nullptr);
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
    TLIBATTR own;
    hr = OwnTypeLibAttributes(*this, own);
    if (FAILED(hr)) return hr;
    wchar_t otherPath[MAX_PATH * 4];
    const bool otherWidth = OtherWidthServer(own, otherPath, MAX_PATH * 4);
    hr = UnRegisterTypeLib(own.guid, own.wMajorVerNum, own.wMinorVerNum, own.lcid, own.syskind);
    if (FAILED(hr)) return hr;
    return otherWidth ? RestoreOtherWidthTypeLib(own, otherPath) : S_OK;
}
