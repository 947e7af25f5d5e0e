#include "commodule.h"

#include "classfactory.h"
#include "registrar.h"

#include <cstring>
#include <new>

namespace {
// Set by the constructor and dereferenced unchecked by Current, so the module object must exist
// before a factory or an instance is created.
CComModule* g_module = nullptr;

// The platform's failure code of the call that just failed; E_FAIL when it
// left none, so that a failure never reads as success.
HRESULT LastErrorOrFail() noexcept
{
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// An open registry key, closed when it goes out of scope.
class RegistryKey
{
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey()
    {
        if (m_key) RegCloseKey(m_key);
    }
    HKEY Get() const noexcept { return m_key; }
    HKEY* Receive() noexcept { return &m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

CComModule::CComModule() noexcept
{
    InitializeCriticalSection(&m_section);
    g_module = this;
}

CComModule::~CComModule()
{
    DeleteCriticalSection(&m_section);
}

CComModule& CComModule::Current() noexcept
{
    return *g_module;
}

void CComModule::Init(ObjectMapEntry* objectMap, HINSTANCE instance, const GUID* libid) noexcept
{
    m_objectMap = objectMap;
    m_instance = instance;
    m_libid = libid;
}

BOOL CComModule::OnDllMain(HINSTANCE instance, DWORD reason, ObjectMapEntry* objectMap, const GUID* libid) noexcept
{
    if (reason == DLL_PROCESS_ATTACH) {
        Init(objectMap, instance, libid);
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        Term();
    }
    return TRUE;
}

void CComModule::AddServerLock() noexcept
{
    // A server lock counts twice: here, to know how many may be given back, and in the lock count
    // that CanUnloadNow reads.
    ++m_serverLocks;
    Lock();
}

void CComModule::ReleaseServerLock() noexcept
{
    LONG held = m_serverLocks.load();
    do {
        if (held <= 0) return;
    } while (!m_serverLocks.compare_exchange_weak(held, held - 1));
    Unlock();
}

void CComModule::AddTermFunction(TermFunction function, void* context) noexcept
{
    CModuleLockScope scope(*this);
    if (m_termCount < static_cast<int>(sizeof(m_terms) / sizeof(m_terms[0]))) m_terms[m_termCount++] = {function, context};
}

void CComModule::Term() noexcept
{
    for (ObjectMapEntry* entry = m_objectMap; entry && entry->clsid; ++entry) {
        IUnknown* factory = entry->classFactory;
        // Cleared before the release, so the entry never names a factory that is gone and a second
        // Term finds nothing to release.
        entry->classFactory = nullptr;
        if (factory) factory->Release();
    }
    while (m_termCount > 0) {
        // The last function registered runs first, and the count drops before the call, so no
        // entry runs twice.
        const TermEntry term = m_terms[--m_termCount];
        term.function(term.context);
    }
}

HRESULT CComModule::GetClassObject(REFCLSID clsid, REFIID iid, void** ppv) noexcept
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (ObjectMapEntry* entry = m_objectMap; entry && entry->clsid; ++entry) {
        if (!IsEqualCLSID(clsid, *entry->clsid)) continue;
        {
            // The lock spans both the test and the creation, so two threads asking for the first
            // time cannot each build a factory.
            CModuleLockScope scope(*this);
            if (!entry->classFactory) {
                CComClassFactory* factory = new (std::nothrow) CComClassFactory(entry->createInstance);
                if (!factory) return E_OUTOFMEMORY;
                // The cache's own reference takes the count from 0 to 1, which does not lock the
                // module. The client's reference, added by QueryInterface below, takes it to 2 and
                // does.
                factory->AddRef();
                entry->classFactory = factory;
            }
        }
        return entry->classFactory->QueryInterface(iid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CComModule::ModulePath(wchar_t* path, DWORD capacity) const noexcept
{
    const DWORD length = GetModuleFileNameW(m_instance, path, capacity);
    if (length == 0) return LastErrorOrFail();
    // A path that does not fit is cut and reported with the full capacity as its length, so length
    // equal to capacity already means failure.
    if (length >= capacity) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    return S_OK;
}

HRESULT CComModule::RegistryScript(UINT resourceId, const char*& script, size_t& length) const noexcept
{
    HRSRC found = FindResourceW(m_instance, MAKEINTRESOURCEW(resourceId), L"REGISTRY");
    if (!found) return LastErrorOrFail();
    HGLOBAL loaded = LoadResource(m_instance, found);
    script = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!script) return LastErrorOrFail();
    // The text lies in the loaded module itself: the caller must not free it and must go by the
    // length, as no terminating zero is promised.
    length = strnlen(script, SizeofResource(m_instance, found));
    return S_OK;
}

HRESULT CComModule::UpdateClassRegistrations(bool registering) noexcept
{
    for (ObjectMapEntry* entry = m_objectMap; entry && entry->clsid; ++entry) {
        const HRESULT hr = entry->updateRegistry(registering);
        // Classes handled before the failure keep their changes; nothing is rolled back.
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

bool CComModule::TypeLibVersionKey(const TLIBATTR& library, const wchar_t* below, wchar_t* keyName,
                                   size_t capacity) noexcept
{
    wchar_t libid[40];
    if (!StringFromGUID2(library.guid, libid, 40)) return false;
    const int written = swprintf(keyName, capacity, L"TypeLib\\%ls\\%x.%x%ls", libid, library.wMajorVerNum,
                                 library.wMinorVerNum, below);
    // A negative result means the key did not fit, so a cut key name is never used.
    return written > 0 && static_cast<size_t>(written) < capacity;
}

namespace {

#ifdef _WIN64
const wchar_t kNeutralLocaleBelow[] = L"\\0\\win64";
#else
const wchar_t kNeutralLocaleBelow[] = L"\\0\\win32";
#endif

HRESULT FromRegistryResult(LONG result) noexcept
{
    return result == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(result);
}

} // namespace

HRESULT CComModule::RegisterNeutralLocalePath(const TLIBATTR& library, const wchar_t* path) noexcept
{
    wchar_t keyName[128];
    if (!TypeLibVersionKey(library, kNeutralLocaleBelow, keyName, 128)) return E_FAIL;
    RegistryKey key;
    const LONG created = RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_SET_VALUE, nullptr, key.Receive(), nullptr);
    if (created != ERROR_SUCCESS) return FromRegistryResult(created);
    const DWORD bytes = static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t));
    return FromRegistryResult(
        RegSetValueExW(key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), bytes));
}

HRESULT CComModule::UnregisterNeutralLocalePath(const TLIBATTR& library) noexcept
{
    wchar_t keyName[128];
    if (!TypeLibVersionKey(library, kNeutralLocaleBelow, keyName, 128)) return E_FAIL;
    const LONG deleted = RegDeleteKeyW(HKEY_CLASSES_ROOT, keyName);
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return FromRegistryResult(deleted);
    // The locale key stays while the other width's path is in it: the
    // version key, and with it the type library's registration, is removed
    // only when nothing but its flags and help folder is left.
    *wcsrchr(keyName, L'\\') = L'\0';
    DWORD subkeys = 0;
    {
        RegistryKey locale;
        const LONG opened = RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName, 0, KEY_QUERY_VALUE, locale.Receive());
        if (opened == ERROR_FILE_NOT_FOUND) return S_OK;
        if (opened != ERROR_SUCCESS) return FromRegistryResult(opened);
        const LONG queried = RegQueryInfoKeyW(locale.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr);
        if (queried != ERROR_SUCCESS) return FromRegistryResult(queried);
    }
    if (subkeys != 0) return S_OK;
    const LONG removed = RegDeleteKeyW(HKEY_CLASSES_ROOT, keyName);
    return removed == ERROR_FILE_NOT_FOUND ? S_OK : FromRegistryResult(removed);
}

CComModule::OtherWidth CComModule::OtherWidthServer(const TLIBATTR& library, wchar_t* path, DWORD capacity,
                                                    ComPtr<ITypeLib>* verified, HRESULT* failure) noexcept
{
#ifdef _WIN64
    const wchar_t* const otherPlatform = L"win32";
    const REGSAM otherView = KEY_WOW64_32KEY;
    const SYSKIND otherKind = SYS_WIN32;
#else
    const wchar_t* const otherPlatform = L"win64";
    const REGSAM otherView = KEY_WOW64_64KEY;
    const SYSKIND otherKind = SYS_WIN64;
#endif
    if (verified) verified->Reset();
    if (capacity == 0) return OtherWidth::Absent;
    path[0] = L'\0';
    wchar_t below[32];
    wchar_t versionKey[128];
    wchar_t keyName[160];
    if (swprintf(below, 32, L"\\%lx\\%ls", static_cast<unsigned long>(library.lcid), otherPlatform) < 0 ||
        !TypeLibVersionKey(library, below, versionKey, 128) ||
        swprintf(keyName, 160, L"Software\\Classes\\%ls", versionKey) < 0) {
        return OtherWidth::Absent;
    }
    // The merged classes view would also answer from the user's own classes,
    // which any program of the user may write.
    RegistryKey key;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_QUERY_VALUE | otherView, key.Receive());
    if (opened != ERROR_SUCCESS) return OtherWidth::Absent;
    DWORD bytes = capacity * sizeof(wchar_t);
    const LONG read = RegGetValueW(key.Get(), nullptr, nullptr, RRF_RT_REG_SZ, nullptr, path, &bytes);
    if (read == ERROR_FILE_NOT_FOUND) return OtherWidth::Absent;
    if (read != ERROR_SUCCESS) {
        path[0] = L'\0';
        return OtherWidth::Foreign;
    }

    ComPtr<ITypeLib> loaded;
    HRESULT unread = S_OK;
    const TypeLibraryFile file = LoadTypeLibraryFile(path, loaded, unread);
    if (failure) *failure = unread;
    if (file == TypeLibraryFile::Unreadable) return OtherWidth::Unreadable;
    if (file != TypeLibraryFile::Loaded) return OtherWidth::Foreign;
    TLIBATTR* attributes = nullptr;
    bool own = false;
    if (SUCCEEDED(loaded->GetLibAttr(&attributes)) && attributes) {
        own = IsEqualGUID(attributes->guid, library.guid) && attributes->wMajorVerNum == library.wMajorVerNum &&
              attributes->wMinorVerNum == library.wMinorVerNum && attributes->lcid == library.lcid &&
              attributes->syskind == otherKind;
        loaded->ReleaseTLibAttr(attributes);
    }
    if (own && verified) verified->Swap(loaded);
    return own ? OtherWidth::Own : OtherWidth::Foreign;
}

std::wstring CComModule::RegistryForm(REFGUID guid)
{
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

std::wstring CComModule::QuotedForScript(const wchar_t* text)
{
    std::wstring quoted;
    for (const wchar_t* p = text; *p; ++p) {
        quoted += *p;
        // The script lexer folds the pair back into one quote, so a folder named it's is written
        // as it''s and read as it's.
        if (*p == L'\'') quoted += L'\'';
    }
    return quoted;
}
