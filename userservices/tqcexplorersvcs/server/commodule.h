// The module object of the server framework: instance handle, type library
// identifier, object map, lock count and the cached class factories.
#pragma once

#include "../core/comptr.h"

#include <windows.h>
#include <oaidl.h>
#include <unknwn.h>

#include <atomic>
#include <string>

using CreatorFunction = HRESULT(WINAPI*)(IUnknown* outer, REFIID iid, void** ppv);
using UpdateRegistryFunction = HRESULT (*)(bool registering);

// One creatable class of the module.
struct ObjectMapEntry
{
    const CLSID* clsid;
    UpdateRegistryFunction updateRegistry;
    CreatorFunction createInstance;
    IUnknown* classFactory; // created on the first request, kept until Term
};

class CComModule
{
public:
    CComModule() noexcept;
    ~CComModule();
    CComModule(const CComModule&) = delete;
    CComModule& operator=(const CComModule&) = delete;

    // The module of this library (there is exactly one).
    static CComModule& Current() noexcept;

    void Init(ObjectMapEntry* objectMap, HINSTANCE instance, const GUID* libid) noexcept;
    // Releases the cached class factories and everything registered with AddTermFunction.
    void Term() noexcept;

    LONG Lock() noexcept { return ++m_lockCount; }
    LONG Unlock() noexcept { return --m_lockCount; }
    LONG GetLockCount() const noexcept { return m_lockCount; }

    // A client's server lock (IClassFactory::LockServer). Releasing one that
    // was never taken changes nothing, so a stray release cannot drive the
    // lock count below zero and keep the library loaded for good.
    void AddServerLock() noexcept;
    void ReleaseServerLock() noexcept;

    HINSTANCE GetModuleInstance() const noexcept { return m_instance; }
    const GUID& GetTypeLibId() const noexcept { return *m_libid; }
    ObjectMapEntry* GetObjectMap() const noexcept { return m_objectMap; }

    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** ppv) noexcept;

    // The work of a server library's entry routine: initialise on process
    // attach (no thread notifications), terminate on detach.
    BOOL OnDllMain(HINSTANCE instance, DWORD reason, ObjectMapEntry* objectMap, const GUID* libid) noexcept;
    // S_OK when no instance and no server lock is alive, else S_FALSE.
    HRESULT CanUnloadNow() const noexcept { return m_lockCount == 0 ? S_OK : S_FALSE; }

    // Registration support shared by every module of ours.
    // The library file's full path.
    HRESULT ModulePath(wchar_t* path, DWORD capacity) const noexcept;
    // The 8-bit text of a "REGISTRY" resource, without the zero bytes a
    // resource may be padded with.
    HRESULT RegistryScript(UINT resourceId, const char*& script, size_t& length) const noexcept;
    // Runs every class's registry update in one direction, stopping at the first failure.
    HRESULT UpdateClassRegistrations(bool registering) noexcept;
    // A GUID in registry form: braces, uppercase hexadecimal.
    static std::wstring RegistryForm(REFGUID guid);
    // A text for a quoted script value: each single quote doubled.
    static std::wstring QuotedForScript(const wchar_t* text);
    // The key of a type library's version, "TypeLib\{LIBID}\17c.0", followed
    // by `below` (which starts with a backslash, or is empty).
    static bool TypeLibVersionKey(const TLIBATTR& library, const wchar_t* below, wchar_t* keyName,
                                  size_t capacity) noexcept;
    // RegisterTypeLib names the file only under the library's own locale;
    // the type-library marshaler looks the library up under the neutral
    // locale 0, whatever the user's. These write and remove this width's
    // path there, "TypeLib\{LIBID}\17c.0\0\win32" (win64 in 64-bit builds),
    // and the locale key once no width's path is left in it.
    static HRESULT RegisterNeutralLocalePath(const TLIBATTR& library, const wchar_t* path) noexcept;
    static HRESULT UnregisterNeutralLocalePath(const TLIBATTR& library) noexcept;
    // What the other width's entry of a type library names: the platform key
    // (win32 or win64) under the library's version and locale, read from the
    // machine's classes in that width's own registry view (never the
    // user's). On a system with one view that key never exists.
    enum class OtherWidth {
        Absent,     // no entry
        Foreign,    // an entry whose file is missing or holds another type library
        Own,        // the other width's build of this type library
        Unreadable, // an entry whose file is there but cannot be read now: `failure` says why
    };
    // `library` is this build's type library. Own only when the file's type
    // library has the same identifier, version and locale and the other
    // width's system kind; `verified` then holds it, loaded from `path`.
    static OtherWidth OtherWidthServer(const TLIBATTR& library, wchar_t* path, DWORD capacity,
                                       ComPtr<ITypeLib>* verified = nullptr, HRESULT* failure = nullptr) noexcept;

    // Guards first creations shared by all apartments (class factory, type info).
    void EnterLock() noexcept { EnterCriticalSection(&m_section); }
    void LeaveLock() noexcept { LeaveCriticalSection(&m_section); }

    using TermFunction = void (*)(void* context);
    void AddTermFunction(TermFunction function, void* context) noexcept;

private:
    HINSTANCE m_instance = nullptr;
    const GUID* m_libid = nullptr;
    ObjectMapEntry* m_objectMap = nullptr;
    std::atomic<LONG> m_lockCount{0};
    std::atomic<LONG> m_serverLocks{0};
    CRITICAL_SECTION m_section;
    struct TermEntry { TermFunction function; void* context; };
    TermEntry m_terms[8] = {};
    int m_termCount = 0;
};

// Holds the module's critical section for a scope.
class CModuleLockScope
{
public:
    explicit CModuleLockScope(CComModule& module) noexcept : m_module(module) { m_module.EnterLock(); }
    ~CModuleLockScope() { m_module.LeaveLock(); }
    CModuleLockScope(const CModuleLockScope&) = delete;
    CModuleLockScope& operator=(const CModuleLockScope&) = delete;

private:
    CComModule& m_module;
};
