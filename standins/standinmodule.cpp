/*
 * Connects the exported entry points of an in-process COM server to one module object, and
 * registers and unregisters its classes and two type libraries. The object map pairs class
 * identifiers with a registration function and a creator, and DllMain hands it to the module
 * before class objects can be asked for. Registration functions call back into the module, which
 * fills identifiers and its own path into a registry script from the resources and runs it.
 * Classes are registered before the type libraries, and removed before them too.
 */
#include "standinmodule.h"

#include "documenthandler.h"
#include "resource.h"
#include "selectcasedlg.h"
#include "selectdatasheetsdlg.h"
#include "standinworkspace.h"

#include "../userservices/tqcexplorersvcs/core/comptr.h"
#include "../userservices/tqcexplorersvcs/server/registrar.h"

#include <cstring>
#include <string>

CStandInModule _Module;

namespace {

// The stand-ins' type library registers under version 1.0 and locale 0x409.
const WORD kLibraryMajor = 1;
const WORD kLibraryMinor = 0;
const LCID kLibraryLocale = 0x409;

// True when the stand-ins of the other width are registered beside these:
// their type library's platform key (win32 or win64) names a server path in
// the machine's classes of that width's view, even one whose file is gone.
// The ProgIDs of the workspace are shared by both views, and that build's
// registration keeps them.
bool OtherWidthRegistered() noexcept
{
    TLIBATTR library = {};
    library.guid = LIBID_TQStandIns;
    library.lcid = kLibraryLocale;
    library.wMajorVerNum = kLibraryMajor;
    library.wMinorVerNum = kLibraryMinor;
    wchar_t path[MAX_PATH * 4];
    // Every answer but Absent counts as registered, so a doubtful lookup leaves the shared keys in
    // place. The path is only a buffer the call needs.
    return CComModule::OtherWidthServer(library, path, MAX_PATH * 4) != CComModule::OtherWidth::Absent;
}

} // namespace

// The map is passed on without a length, so the row of nulls marks its end and new classes go
// above it.
ObjectMapEntry g_standInObjects[] = {
    {&CLSID_StandInWorkspace, &CStandInWorkspace::UpdateRegistry, &CStandInWorkspace::CreateInstance, nullptr},
    {&CLSID_TQCSelectCaseDlg, &CSelectCaseDlg::UpdateRegistry, &CSelectCaseDlg::CreateInstance, nullptr},
    {&CLSID_SelectDatasheetsDlg, &CSelectDatasheetsDlg::UpdateRegistry, &CSelectDatasheetsDlg::CreateInstance, nullptr},
    {&CLSID_SelectDatasheetsByTypeDlg, &CSelectDatasheetsByTypeDlg::UpdateRegistry, &CSelectDatasheetsByTypeDlg::CreateInstance,
     nullptr},
    {&CLSID_DocumentHandler, &CDocumentHandler::UpdateRegistry, &CDocumentHandler::CreateInstance, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

HRESULT CStandInModule::UpdateRegistryFromResource(UINT resourceId, bool registering) noexcept
{
    // With both pointers null, CLSID and NAME get no replacement, so a script run this way must
    // not use them.
    return UpdateRegistryScript(resourceId, registering, nullptr, nullptr);
}

HRESULT CStandInModule::UpdateComponentRegistry(REFCLSID clsid, const wchar_t* name, bool registering) noexcept
{
    // Formatting the identifier allocates outside the try block of UpdateRegistryScript, and an
    // exception leaving a noexcept function would end the process.
    try {
        return UpdateRegistryScript(IDR_STANDINCOMPONENT, registering, RegistryForm(clsid).c_str(), name);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CStandInModule::UpdateRegistryScript(UINT resourceId, bool registering, const wchar_t* clsid,
                                             const wchar_t* name) noexcept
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
        registrar.AddReplacement(L"LIBID", RegistryForm(GetTypeLibId()).c_str());
        registrar.AddReplacement(L"CLSID_StandInWorkspace", RegistryForm(CLSID_StandInWorkspace).c_str());
        registrar.AddReplacement(L"Module", QuotedForScript(path).c_str());
        registrar.AddReplacement(L"OUTSIDELIBID", RegistryForm(LIBID_TQCOutsideComponents).c_str());
        if (clsid) registrar.AddReplacement(L"CLSID", clsid);
        if (name) registrar.AddReplacement(L"NAME", name);
        // Only removal asks about the other width, and it must do so before the script runs, since
        // the answer decides which keys go.
        if (!registering && OtherWidthRegistered()) registrar.KeepSharedKeys();
        return registering ? registrar.RegisterScript(script, length) : registrar.UnregisterScript(script, length);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CStandInModule::RegisterServer() noexcept
{
    HRESULT hr = UpdateClassRegistrations(true);
    if (FAILED(hr)) return hr;
    wchar_t path[MAX_PATH * 4];
    hr = ModulePath(path, MAX_PATH * 4);
    if (FAILED(hr)) return hr;
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads without registering, so the explicit RegisterTypeLib call does that and
    // its failure can be reported.
    hr = LoadTypeLibEx(path, REGKIND_NONE, library.Receive());
    if (FAILED(hr)) return hr;
    hr = RegisterTypeLib(library.Get(), path, nullptr);
    if (FAILED(hr)) return hr;
    // The outside components' type library is the module's second one.
    wchar_t outsidePath[MAX_PATH * 4 + 4];
    // A backslash and a number after the path select a type library resource, as in
    // C:\Kit\TQStandIns.dll\2. The four extra characters of the buffer hold this suffix.
    swprintf(outsidePath, MAX_PATH * 4 + 4, L"%ls\\2", path);
    ComPtr<ITypeLib> outside;
    hr = LoadTypeLibEx(outsidePath, REGKIND_NONE, outside.Receive());
    if (FAILED(hr)) return hr;
    return RegisterTypeLib(outside.Get(), outsidePath, nullptr);
}

HRESULT CStandInModule::UnregisterServer() noexcept
{
    const HRESULT hr = UpdateClassRegistrations(false);
    if (FAILED(hr)) return hr;
    // Each width registers its type libraries under its own platform key.
#ifdef _WIN64
    const SYSKIND platform = SYS_WIN64;
#else
    const SYSKIND platform = SYS_WIN32;
#endif
    // This result is dropped, so a failure here does not keep the second library registered.
    // Version and locale must match the registered ones: 0 here, 0x409 below.
    UnRegisterTypeLib(LIBID_TQCOutsideComponents, 1, 0, 0, platform);
    return UnRegisterTypeLib(LIBID_TQStandIns, kLibraryMajor, kLibraryMinor, kLibraryLocale, platform);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    return _Module.OnDllMain(instance, reason, g_standInObjects, &LIBID_TQStandIns);
}

STDAPI DllCanUnloadNow()
{
    return _Module.CanUnloadNow();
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
