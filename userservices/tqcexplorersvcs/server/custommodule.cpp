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
