#include "custommodule.h"

#include "registrar.h"

#include "../core/comptr.h"
#include "libraryversion.h"
#include "../tqcexplorerservices.h"

#include <cstring>
#include <string>

CCustomModule _Module;

ObjectMapEntry g_objectMap[] = {
    {&CLSID_TQCExplorerServices, &TQCExplorerServices::UpdateRegistry, &TQCExplorerServices::CreateInstance, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

// The type library's version, as the IDL declares it.
const WORD kMajorVersion = TQ_LIBRARY_MAJOR;
const WORD kMinorVersion = TQ_LIBRARY_MINOR;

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

// The other width's entry, even one whose file is gone or is not its build,
// belongs to that width's registration: the ProgIDs both share are kept.
bool OtherWidthRegistered(const CCustomModule& module) noexcept
{
    TLIBATTR own;
    wchar_t path[MAX_PATH * 4];
    return SUCCEEDED(OwnTypeLibAttributes(module, own)) &&
           CComModule::OtherWidthServer(own, path, MAX_PATH * 4) != CComModule::OtherWidth::Absent;
}

// Unregistering a type library removes the interface entries of both registry
// views and keeps the help folder of whichever width registered first. The
// build of the other width, still registered, gets its type library
// registered again, as its own registration does it: the help folder is
// derived anew from its path.
HRESULT RestoreOtherWidthTypeLib(const TLIBATTR& own, ITypeLib* other, wchar_t* otherPath) noexcept
{
    wchar_t helpKey[128];
    if (!CComModule::TypeLibVersionKey(own, L"\\HELPDIR", helpKey, 128)) return E_FAIL;
    const LONG deleted = RegDeleteKeyW(HKEY_CLASSES_ROOT, helpKey);
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(deleted);
    return RegisterTypeLib(other, otherPath, nullptr);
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
    hr = RegisterTypeLib(library.Get(), path, nullptr);
    if (FAILED(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (FAILED(hr)) return hr;
    hr = RegisterNeutralLocalePath(*attributes, path);
    library->ReleaseTLibAttr(attributes);
    return hr;
}

HRESULT CCustomModule::UnregisterServer() noexcept
{
    TLIBATTR own;
    HRESULT hr = OwnTypeLibAttributes(*this, own);
    if (FAILED(hr)) return hr;
    // Only the other width's own build of this type library is registered
    // again; an entry naming anything else, or a file that is gone, is left
    // as it is. A file that is there but cannot be read now (another program
    // holds it locked) leaves unknown what to keep: nothing is removed, and
    // unregistering again later can tell.
    wchar_t otherPath[MAX_PATH * 4];
    ComPtr<ITypeLib> other;
    HRESULT unreadable = S_OK;
    const CComModule::OtherWidth found = CComModule::OtherWidthServer(own, otherPath, MAX_PATH * 4, &other, &unreadable);
    if (found == CComModule::OtherWidth::Unreadable) return unreadable;
    const bool otherWidth = found == CComModule::OtherWidth::Own;
    hr = UpdateClassRegistrations(false);
    if (FAILED(hr)) return hr;
    // Before the platform's removal, which keeps the version key while any
    // locale's entry is in it.
    hr = UnregisterNeutralLocalePath(own);
    if (FAILED(hr)) return hr;
    hr = UnRegisterTypeLib(own.guid, own.wMajorVerNum, own.wMinorVerNum, own.lcid, own.syskind);
    if (FAILED(hr)) return hr;
    return otherWidth ? RestoreOtherWidthTypeLib(own, other.Get(), otherPath) : S_OK;
}
