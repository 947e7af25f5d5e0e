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

std::wstring RegistryForm(REFGUID guid)
{
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

std::wstring Decimal(int value)
{
    wchar_t text[16];
    swprintf(text, 16, L"%d", value);
    return text;
}

} // namespace

HRESULT CCustomModule::ModulePath(wchar_t* path, DWORD capacity) const noexcept
{
    const DWORD length = GetModuleFileNameW(GetModuleInstance(), path, capacity);
    if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
    if (length >= capacity) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    return S_OK;
}

HRESULT CCustomModule::UpdateRegistryFromResource(UINT resourceId, bool registering) noexcept
{
    try {
        HRSRC found = FindResourceW(GetModuleInstance(), MAKEINTRESOURCEW(resourceId), L"REGISTRY");
        if (!found) return HRESULT_FROM_WIN32(GetLastError());
        HGLOBAL loaded = LoadResource(GetModuleInstance(), found);
        const char* script = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
        if (!script) return HRESULT_FROM_WIN32(GetLastError());
        // Resource data may be padded with zero bytes after the text.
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
        registrar.AddReplacement(L"ThreadingModel", L"Apartment");
        registrar.AddReplacement(L"MajorVersion", Decimal(kMajorVersion).c_str());
        registrar.AddReplacement(L"MinorVersion", Decimal(kMinorVersion).c_str());
        registrar.AddReplacement(L"LIBID", RegistryForm(GetTypeLibId()).c_str());
        registrar.AddReplacement(L"CLSID_TQCExplorerServices", RegistryForm(CLSID_TQCExplorerServices).c_str());
        registrar.AddReplacement(L"Module", quoted.c_str());
        registrar.AddReplacement(L"Module_Raw", path);
        return registering ? registrar.RegisterScript(script, length) : registrar.UnregisterScript(script, length);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

namespace {

// Runs every class's registry script in one direction, stopping at the first failure.
HRESULT UpdateClassRegistrations(ObjectMapEntry* objectMap, bool registering)
{
    for (ObjectMapEntry* entry = objectMap; entry && entry->clsid; ++entry) {
        const HRESULT hr = entry->updateRegistry(registering);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

} // namespace

HRESULT CCustomModule::LoadOwnTypeLib(wchar_t* path, DWORD capacity, ComPtr<ITypeLib>& library) const noexcept
{
    const HRESULT hr = ModulePath(path, capacity);
    if (FAILED(hr)) return hr;
    return LoadTypeLibEx(path, REGKIND_NONE, library.Receive());
}

HRESULT CCustomModule::RegisterServer() noexcept
{
    HRESULT hr = UpdateClassRegistrations(GetObjectMap(), true);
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
    HRESULT hr = UpdateClassRegistrations(GetObjectMap(), false);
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
