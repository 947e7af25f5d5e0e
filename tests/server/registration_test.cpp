// Self-registration of the built library: the entries DllRegisterServer
// writes under HKEY_CLASSES_ROOT, their stability when registering again,
// what DllUnregisterServer removes and keeps, and the type library.
//
// The real registration of the private prefix is only ever (re)written here,
// never removed: other tests and the script clients rely on it. Removal is
// tested against a scratch key that stands in for HKEY_CLASSES_ROOT in this
// process (RegOverridePredefKey), which also lets a registration from nothing
// be compared with the expected entries exactly. Failures of the platform and
// of memory are made inside the library by replacing its imports.
#include "importpatch.h"
#include "registrytree.h"
#include "serverdll.h"

#include "support/comtest.h"

#include "libraryversion.h"

#include <cwctype>
#include <set>

namespace {

const wchar_t kVersionedProgId[] = L"TQCExplorerSvcs.TQCExplorerServices.380";
const wchar_t kProgId[] = L"TQCExplorerSvcs.TQCExplorerServices";
const wchar_t kClassName[] = L"TQCExplorerServices Class";

std::wstring RegistryForm(REFGUID guid)
{
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

// The type library's version key under TypeLib\{...}: major.minor in
// hexadecimal, as the platform writes it (380.0 gives 17c.0).
std::wstring LibraryVersionKey()
{
    wchar_t version[16];
    swprintf(version, 16, L"%x.%x", TQ_LIBRARY_MAJOR, TQ_LIBRARY_MINOR);
    return L"TypeLib\\" + RegistryForm(LIBID_TQCExplorerSvcs) + L"\\" + version;
}

std::wstring ClassKey()
{
    return L"CLSID\\" + RegistryForm(CLSID_TQCExplorerServices);
}

RegistryTree ExpectedVersionedProgId()
{
    return {{L"", {{L"", Sz(kClassName)}}}, {L"CLSID", {{L"", Sz(RegistryForm(CLSID_TQCExplorerServices))}}}};
}

RegistryTree ExpectedProgId()
{
    return {{L"", {{L"", Sz(kClassName)}}},
            {L"CLSID", {{L"", Sz(RegistryForm(CLSID_TQCExplorerServices))}}},
            {L"CurVer", {{L"", Sz(kVersionedProgId)}}}};
}

RegistryTree ExpectedClassKey(const std::wstring& modulePath)
{
    return {{L"", {{L"", Sz(kClassName)}}},
            {L"ProgID", {{L"", Sz(kVersionedProgId)}}},
            {L"VersionIndependentProgID", {{L"", Sz(kProgId)}}},
            {L"Programmable", {}},
            {L"InprocServer32", {{L"", Sz(modulePath)}, {L"ThreadingModel", Sz(L"Apartment")}}},
            {L"TypeLib", {{L"", Sz(RegistryForm(LIBID_TQCExplorerSvcs))}}}};
}

void ExpectTree(const RegistryTree& expected, HKEY root, const std::wstring& path)
{
    const RegistryTree actual = ReadTree(root, path);
    EXPECT_EQ(expected, actual) << "under " << Narrow(path) << ", expected:\n"
                                << Describe(expected) << "actual:\n"
                                << Describe(actual);
}

void ExpectClassEntries(HKEY root, const std::wstring& modulePath)
{
    ExpectTree(ExpectedVersionedProgId(), root, kVersionedProgId);
    ExpectTree(ExpectedProgId(), root, kProgId);
    ExpectTree(ExpectedClassKey(modulePath), root, ClassKey());
}

// Everything registration touches that is ours alone.
RegistryTree OwnEntries()
{
    RegistryTree all;
    for (const std::wstring& path :
         {std::wstring(kVersionedProgId), std::wstring(kProgId), ClassKey(),
          L"TypeLib\\" + RegistryForm(LIBID_TQCExplorerSvcs), L"Interface\\" + RegistryForm(IID_ITQCExplorerServices)}) {
        for (const auto& [relative, values] : ReadTree(HKEY_CLASSES_ROOT, path)) {
            all[path + L"|" + relative] = values;
        }
    }
    return all;
}

void ExpectTypeLibraryLoads()
{
    ComPtr<ITypeLib> library;
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_TQCExplorerSvcs, TQ_LIBRARY_MAJOR, TQ_LIBRARY_MINOR, 0x409, library.Receive()));
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, library->GetLibAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(LIBID_TQCExplorerSvcs, attributes->guid));
    EXPECT_EQ(380, attributes->wMajorVerNum);
    EXPECT_EQ(TQ_LIBRARY_MINOR, attributes->wMinorVerNum);
    EXPECT_EQ(0x409u, attributes->lcid);
    library->ReleaseTLibAttr(attributes);
    ComPtr<ITypeInfo> interfaceInfo;
    EXPECT_EQ(S_OK, library->GetTypeInfoOfGuid(IID_ITQCExplorerServices, interfaceInfo.Receive()));
    ComPtr<ITypeInfo> classInfo;
    EXPECT_EQ(S_OK, library->GetTypeInfoOfGuid(CLSID_TQCExplorerServices, classInfo.Receive()));
}

#ifdef _WIN64
const wchar_t kOwnPlatform[] = L"win64";
const wchar_t kOtherPlatform[] = L"win32";
#else
const wchar_t kOwnPlatform[] = L"win32";
const wchar_t kOtherPlatform[] = L"win64";
#endif

// The key naming the type library's file for a locale and platform.
std::wstring TypeLibPathKey(const wchar_t* locale, const wchar_t* platform)
{
    return LibraryVersionKey() + L"\\" + locale + L"\\" + platform;
}

class RegistrationTest : public ServerDllTest
{
};

TEST_F(RegistrationTest, RegistrationWritesEveryEntryOfTheClass)
{
    ASSERT_EQ(S_OK, dll.RegisterServer());
    ExpectClassEntries(HKEY_CLASSES_ROOT, dll.Path());
    // The path is the library's full path, as the loader sees it.
    const std::optional<std::wstring> server = ReadString(HKEY_CLASSES_ROOT, ClassKey() + L"\\InprocServer32");
    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(dll.Path(), *server);
    EXPECT_TRUE(dll.Path().size() > 3 && (*server)[1] == L':') << Narrow(*server);
}

TEST_F(RegistrationTest, RegisteringAgainLeavesTheSameEntries)
{
    ASSERT_EQ(S_OK, dll.RegisterServer());
    const RegistryTree once = OwnEntries();
    ASSERT_EQ(S_OK, dll.RegisterServer());
    const RegistryTree twice = OwnEntries();
    EXPECT_EQ(once, twice) << "once:\n" << Describe(once) << "twice:\n" << Describe(twice);
    ExpectClassEntries(HKEY_CLASSES_ROOT, dll.Path());
}

TEST_F(RegistrationTest, TheTypeLibraryLoadsByItsIdentifierAndVersion)
{
    ASSERT_EQ(S_OK, dll.RegisterServer());
    ExpectTypeLibraryLoads();
    const std::wstring libraryKey = LibraryVersionKey();
    // Each width registers under its own platform key of the same version.
#ifdef _WIN64
    const wchar_t* const platform = L"\\409\\win64";
#else
    const wchar_t* const platform = L"\\409\\win32";
#endif
    EXPECT_EQ(std::optional<std::wstring>(dll.Path()), ReadString(HKEY_CLASSES_ROOT, libraryKey + platform));
}

// The library's own locale, and the neutral one the type-library marshaler
// looks the library up under whatever the user's locale.
TEST_F(RegistrationTest, TheTypeLibraryIsNamedUnderItsOwnAndTheNeutralLocale)
{
    ASSERT_EQ(S_OK, dll.RegisterServer());
    for (const wchar_t* locale : {L"409", L"0"}) {
        SCOPED_TRACE(Narrow(locale));
        EXPECT_EQ(std::optional<std::wstring>(dll.Path()), ReadString(HKEY_CLASSES_ROOT, TypeLibPathKey(locale, kOwnPlatform)));
    }
    ComPtr<ITypeLib> library;
    EXPECT_EQ(S_OK, LoadRegTypeLib(LIBID_TQCExplorerSvcs, TQ_LIBRARY_MAJOR, TQ_LIBRARY_MINOR, LOCALE_NEUTRAL, library.Receive()));
}

// A scratch key standing in for HKEY_CLASSES_ROOT in this process while the
// fixture lives, as the classes of a scratch machine key standing in for
// HKEY_LOCAL_MACHINE: the library reads the other width's registration from
// the machine's classes, and finds none of the real machine's there.
class ScratchClassesRootTest : public ServerDllTest
{
protected:
    static constexpr const wchar_t* kMachine = L"Software\\TQCExplorerSvcsTests\\Machine";
    static constexpr const wchar_t* kScratch = L"Software\\TQCExplorerSvcsTests\\Machine\\Software\\Classes";

    void SetUp() override
    {
        ServerDllTest::SetUp();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TQCExplorerSvcsTests");
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kScratch, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 KEY_ALL_ACCESS, nullptr, &scratch, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kMachine, 0, KEY_ALL_ACCESS, &machine));
        ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine));
        Redirect(scratch);
    }
    void TearDown() override
    {
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        if (scratch) RegCloseKey(scratch);
        if (machine) RegCloseKey(machine);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TQCExplorerSvcsTests");
        ServerDllTest::TearDown();
    }

    // Points HKEY_CLASSES_ROOT at `key` and proves that it took effect, so
    // that nothing below can reach the real registration.
    void Redirect(HKEY key)
    {
        ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CLASSES_ROOT, key));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(scratch, L"Probe", 0, REG_SZ,
                                                reinterpret_cast<const BYTE*>(L"here"), 5 * sizeof(wchar_t)));
        ASSERT_EQ(std::optional<std::wstring>(L"here"), ReadString(HKEY_CLASSES_ROOT, L"", L"Probe"));
        ASSERT_EQ(std::optional<std::wstring>(L"here"), ReadString(HKEY_LOCAL_MACHINE, L"Software\\Classes", L"Probe"));
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(scratch, L"Probe"));
        redirected = true;
    }

    // Key names in lower case: the registry ignores letter case, and the
    // platform writes "Typelib" where the script would say "TypeLib".
    std::set<std::wstring> TopLevelKeys() const
    {
        std::set<std::wstring> keys;
        for (const auto& entry : ReadTree(scratch, L"")) {
            if (entry.first.empty() || entry.first.find(L'\\') != std::wstring::npos) continue;
            std::wstring lower = entry.first;
            for (wchar_t& c : lower) c = towlower(c);
            keys.insert(lower);
        }
        return keys;
    }

    HKEY scratch = nullptr;
    HKEY machine = nullptr;
    bool redirected = false;
};

TEST_F(ScratchClassesRootTest, RegistrationFromNothingWritesExactlyTheTable)
{
    ASSERT_TRUE(redirected);
    ASSERT_EQ(S_OK, dll.RegisterServer());
    ExpectClassEntries(scratch, dll.Path());
    EXPECT_EQ((std::set<std::wstring>{L"tqcexplorersvcs.tqcexplorerservices.380", L"tqcexplorersvcs.tqcexplorerservices",
                                      L"clsid", L"typelib", L"interface"}),
              TopLevelKeys());
    // The class is the only one under CLSID.
    for (const auto& entry : ReadTree(scratch, L"CLSID")) {
        EXPECT_TRUE(entry.first.empty() || entry.first.rfind(RegistryForm(CLSID_TQCExplorerServices), 0) == 0)
            << Narrow(entry.first);
    }
    ExpectTypeLibraryLoads();
    EXPECT_EQ(std::optional<std::wstring>(dll.Path()), ReadString(scratch, TypeLibPathKey(L"0", kOwnPlatform)));
}

TEST_F(ScratchClassesRootTest, UnregistrationRemovesTheProgIdsAndTheClassAndKeepsClsid)
{
    ASSERT_TRUE(redirected);
    ASSERT_EQ(S_OK, dll.RegisterServer());
    ASSERT_EQ(S_OK, dll.UnregisterServer());
    EXPECT_FALSE(KeyExists(scratch, kVersionedProgId));
    EXPECT_FALSE(KeyExists(scratch, kProgId));
    EXPECT_FALSE(KeyExists(scratch, ClassKey()));
    EXPECT_TRUE(KeyExists(scratch, L"CLSID")) << "CLSID is never removed";
    EXPECT_FALSE(KeyExists(scratch, LibraryVersionKey()));
    EXPECT_FALSE(KeyExists(scratch, LibraryVersionKey() + L"\\0"));
    ComPtr<ITypeLib> library;
    EXPECT_NE(S_OK, LoadRegTypeLib(LIBID_TQCExplorerSvcs, TQ_LIBRARY_MAJOR, TQ_LIBRARY_MINOR, 0x409, library.Receive()));
    EXPECT_NE(S_OK, LoadRegTypeLib(LIBID_TQCExplorerSvcs, TQ_LIBRARY_MAJOR, TQ_LIBRARY_MINOR, LOCALE_NEUTRAL, library.Receive()));

    // And registering again restores the same entries.
    ASSERT_EQ(S_OK, dll.RegisterServer());
    ExpectClassEntries(scratch, dll.Path());
}

TEST_F(ScratchClassesRootTest, UnregistrationLeavesEntriesOfOthersInPlace)
{
    ASSERT_TRUE(redirected);
    ASSERT_EQ(S_OK, dll.RegisterServer());
    // Another product's value below our ProgID and another class beside ours.
    HKEY foreign = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(scratch, (std::wstring(kProgId) + L"\\Extra").c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &foreign, nullptr));
    RegCloseKey(foreign);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(scratch, L"CLSID\\{00000000-0000-0000-0000-000000000001}", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &foreign, nullptr));
    RegCloseKey(foreign);

    ASSERT_EQ(S_OK, dll.UnregisterServer());
    EXPECT_FALSE(KeyExists(scratch, kVersionedProgId));
    EXPECT_EQ((RegistryTree{{L"", {}}, {L"Extra", {}}}), ReadTree(scratch, kProgId))
        << "the script's own values go, the key stays while something else is in it";
    EXPECT_TRUE(KeyExists(scratch, L"CLSID\\{00000000-0000-0000-0000-000000000001}"));
    EXPECT_FALSE(KeyExists(scratch, ClassKey()));
}

// The neutral locale's key holds both widths' entries: unregistering removes
// this width's and leaves the other's, and with it the locale key.
TEST_F(ScratchClassesRootTest, UnregistrationLeavesTheOtherWidthsNeutralLocaleEntry)
{
    ASSERT_TRUE(redirected);
    ASSERT_EQ(S_OK, dll.RegisterServer());
    const std::wstring elsewhere = L"C:\\elsewhere\\TQCExplorerSvcs.dll";
    HKEY planted = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(scratch, TypeLibPathKey(L"0", kOtherPlatform).c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &planted, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(planted, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(elsewhere.c_str()),
                                            static_cast<DWORD>((elsewhere.size() + 1) * sizeof(wchar_t))));
    RegCloseKey(planted);

    ASSERT_EQ(S_OK, dll.UnregisterServer());
    EXPECT_FALSE(KeyExists(scratch, TypeLibPathKey(L"0", kOwnPlatform)));
    EXPECT_EQ(std::optional<std::wstring>(elsewhere), ReadString(scratch, TypeLibPathKey(L"0", kOtherPlatform)));
    EXPECT_FALSE(KeyExists(scratch, ClassKey()));
}

// The other width's type-library entry is taken from the machine's classes
// only, never from the merged view a user's own classes take part in, and its
// type library is registered again only when it is the other width's build:
// here the entry names this width's own build (the same library and version,
// this width's system kind).
TEST_F(ScratchClassesRootTest, TheOtherWidthsEntryIsTakenFromTheMachineAndOnlyForItsOwnBuild)
{
    ASSERT_TRUE(redirected);
#ifdef _WIN64
    const wchar_t* const ownPlatform = L"\\409\\win64";
    const wchar_t* const otherPlatform = L"\\409\\win32";
#else
    const wchar_t* const ownPlatform = L"\\409\\win32";
    const wchar_t* const otherPlatform = L"\\409\\win64";
#endif
    const std::wstring versionKey = LibraryVersionKey();
    struct Case
    {
        const char* name;
        bool inMachineClasses; // else only in the merged view, as a user's own entry
        bool progIdsKept;      // the other width's entry keeps the ProgIDs both share
    };
    const Case cases[] = {{"an entry of the user's classes", false, false},
                          {"an entry of the machine's classes", true, true}};
    HKEY emptyMachine = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\TQCExplorerSvcsTests\\EmptyMachine", 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &emptyMachine, nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(scratch, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_LOCAL_MACHINE, c.inMachineClasses ? machine : emptyMachine));
        ASSERT_EQ(S_OK, dll.RegisterServer());
        HKEY planted = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(scratch, (versionKey + otherPlatform).c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &planted, nullptr));
        const std::wstring& path = dll.Path();
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(planted, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                                static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))));
        RegCloseKey(planted);

        EXPECT_EQ(S_OK, dll.UnregisterServer());
        EXPECT_FALSE(KeyExists(scratch, versionKey + ownPlatform)) << "this width's build was registered again";
        EXPECT_FALSE(KeyExists(scratch, ClassKey()));
        EXPECT_EQ(c.progIdsKept, KeyExists(scratch, kProgId));
        EXPECT_EQ(std::optional<std::wstring>(path), ReadString(scratch, versionKey + otherPlatform))
            << "the entry is left as it is";
    }
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine);
    RegCloseKey(emptyMachine);
}

// The file the other width's entry names is there but another program holds
// it open without sharing (an upgrade, a virus scanner): which of the shared
// entries the other width still needs cannot be told, so unregistration
// fails with the reason before it removes anything; once the file is let go,
// unregistering completes as it does for a file that is not the other
// width's build. A file that is gone is no reason to fail.
TEST_F(ScratchClassesRootTest, AnOtherWidthsFileThatCannotBeReadFailsUnregistrationBeforeAnythingIsRemoved)
{
    ASSERT_TRUE(redirected);
#ifdef _WIN64
    const wchar_t* const otherPlatform = L"\\409\\win32";
#else
    const wchar_t* const otherPlatform = L"\\409\\win64";
#endif
    const std::wstring entryKey = LibraryVersionKey() + otherPlatform;
    wchar_t folder[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring copy = std::wstring(folder) + L"tqc-other-width-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
    ASSERT_TRUE(CopyFileW(dll.Path().c_str(), copy.c_str(), FALSE));
    struct Removal
    {
        const std::wstring& path;
        ~Removal() { DeleteFileW(path.c_str()); }
    } removal{copy};

    auto plant = [&](const std::wstring& path) {
        ASSERT_EQ(S_OK, dll.RegisterServer());
        HKEY planted = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(scratch, entryKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &planted, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(planted, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                                static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))));
        RegCloseKey(planted);
    };

    {
        SCOPED_TRACE("the file held open without sharing");
        plant(copy);
        HANDLE held = CreateFileW(copy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        const RegistryTree before = ReadTree(scratch, L"");
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), dll.UnregisterServer());
        const RegistryTree after = ReadTree(scratch, L"");
        EXPECT_EQ(before, after) << "before:\n" << Describe(before) << "after:\n" << Describe(after);
        CloseHandle(held);
    }
    {
        SCOPED_TRACE("the same file let go: not the other width's build");
        EXPECT_EQ(S_OK, dll.UnregisterServer());
        EXPECT_FALSE(KeyExists(scratch, ClassKey()));
        EXPECT_TRUE(KeyExists(scratch, kProgId)) << "the other width's entry keeps the ProgIDs both share";
        EXPECT_EQ(std::optional<std::wstring>(copy), ReadString(scratch, entryKey)) << "the entry is left as it is";
    }
    {
        SCOPED_TRACE("the file gone");
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(scratch, nullptr));
        plant(copy + L".gone");
        EXPECT_EQ(S_OK, dll.UnregisterServer());
        EXPECT_FALSE(KeyExists(scratch, ClassKey()));
        EXPECT_TRUE(KeyExists(scratch, kProgId));
        EXPECT_EQ(std::optional<std::wstring>(copy + L".gone"), ReadString(scratch, entryKey));
    }
}

TEST_F(ScratchClassesRootTest, ARegistryWriteFailureEndsRegistrationWithItsHresult)
{
    ASSERT_TRUE(redirected);
    // A volatile key where the versioned ProgID goes: its lasting subkey
    // cannot be created below it.
    HKEY blocker = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(scratch, kVersionedProgId, 0, nullptr, REG_OPTION_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &blocker, nullptr));
    RegCloseKey(blocker);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_CHILD_MUST_BE_VOLATILE), dll.RegisterServer());
    // Registration stopped there: what was written before stays, nothing after.
    EXPECT_EQ(std::optional<std::wstring>(kClassName), ReadString(scratch, kVersionedProgId));
    EXPECT_EQ((std::set<std::wstring>{L"tqcexplorersvcs.tqcexplorerservices.380"}), TopLevelKeys());
}

// Stand-in for the library's LockResource: fails and, as the platform may,
// leaves no error code.
LPVOID WINAPI LockNothing(HGLOBAL)
{
    SetLastError(ERROR_SUCCESS);
    return nullptr;
}

TEST_F(ScratchClassesRootTest, AResourceThatCannotBeLockedFailsWithoutWritingAnything)
{
    ASSERT_TRUE(redirected);
    ImportPatch patch(dll.Module(), L"kernel32.dll", "LockResource", reinterpret_cast<const void*>(&LockNothing));
    ASSERT_GT(patch.Slots(), 0) << "the library reads its registry script through LockResource";
    EXPECT_EQ(E_FAIL, dll.RegisterServer());
    EXPECT_EQ(std::set<std::wstring>{}, TopLevelKeys());
    EXPECT_EQ(E_FAIL, dll.UnregisterServer());
}

using MallocFunction = void*(__cdecl*)(size_t);

// Counts the library's allocations down and fails the one that reaches zero,
// once; the ones after it succeed again.
struct AllocationFailure
{
    int left = -1;
    bool failed = false;
    MallocFunction real = nullptr;
};
AllocationFailure g_allocationFailure;

void* __cdecl FailingMalloc(size_t size)
{
    if (g_allocationFailure.left == 0) {
        g_allocationFailure.left = -1;
        g_allocationFailure.failed = true;
        return nullptr;
    }
    if (g_allocationFailure.left > 0) --g_allocationFailure.left;
    return g_allocationFailure.real(size);
}

// Every allocation of registration and unregistration fails in turn: each
// run ends in E_OUTOFMEMORY, none ends the process.
TEST_F(ScratchClassesRootTest, OutOfMemoryAnywhereEndsInEOutOfMemory)
{
    ASSERT_TRUE(redirected);
    struct Case
    {
        const char* name;
        HRESULT (ServerDll::*operation)() const;
    };
    const Case cases[] = {{"registration", &ServerDll::RegisterServer},
                          {"unregistration", &ServerDll::UnregisterServer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int allocations = 0;
        for (;; ++allocations) {
            ASSERT_LT(allocations, 100000);
            ASSERT_EQ(S_OK, dll.RegisterServer());
            HRESULT hr = E_UNEXPECTED;
            {
                // The library's operator new and its C runtime allocate
                // through the malloc it imports.
                ImportPatch patch(dll.Module(), L"msvcrt.dll", "malloc", reinterpret_cast<const void*>(&FailingMalloc));
                ASSERT_EQ(1, patch.Slots());
                g_allocationFailure = {allocations, false, OriginalOf<MallocFunction>(patch)};
                hr = (dll.*c.operation)();
            }
            if (!g_allocationFailure.failed) {
                EXPECT_EQ(S_OK, hr);
                break;
            }
            EXPECT_EQ(E_OUTOFMEMORY, hr) << "allocation " << allocations << " failed";
        }
        EXPECT_GT(allocations, 0) << "nothing was allocated";
    }
}

} // namespace
