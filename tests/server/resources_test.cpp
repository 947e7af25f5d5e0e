// What the built library holds: exactly its four exports, system imports
// only, and its resources (registry script, type library, string table,
// version and manifest).
#include "serverdll.h"

#include "support/comtest.h"

#include "libraryversion.h"

#include <set>
#include <string>
#include <vector>

namespace {

using ResourcesTest = ServerDllTest;

// GetModuleHandleW adds no reference, so callers free nothing; the handle stays good because
// ServerDll keeps the library loaded. It is null when the library is not loaded, which the export
// and import tests check before reading the image.
HMODULE Module()
{
    // The library is loaded; its handle is found by its path.
    return GetModuleHandleW(ServerDll::Get().Path().c_str());
}

// Turns a relative virtual address into a pointer by adding it to the module's base. This works
// without translating file offsets because the loader has already mapped the sections at their
// virtual addresses. The address is not checked: 0 would give the image's own first bytes, so
// callers rule out an empty directory first.
template <class T>
const T* At(HMODULE module, DWORD rva)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module) + rva);
}

// The headers of the loaded image, in the layout of this width.
const IMAGE_NT_HEADERS& Headers(HMODULE module)
{
    // A module handle is the address of the mapped image, which begins with the DOS header;
    // e_lfanew holds the offset of the NT headers from there.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    return *At<IMAGE_NT_HEADERS>(module, dos->e_lfanew);
}

// The index is one of the IMAGE_DIRECTORY_ENTRY_ constants. A directory the image does not have
// reads as address 0.
const IMAGE_DATA_DIRECTORY& Directory(HMODULE module, int index)
{
    return Headers(module).OptionalHeader.DataDirectory[index];
}

#ifdef _WIN64
const WORD kOwnMachine = IMAGE_FILE_MACHINE_AMD64;
const SYSKIND kOwnSysKind = SYS_WIN64;
#else
const WORD kOwnMachine = IMAGE_FILE_MACHINE_I386;
const SYSKIND kOwnSysKind = SYS_WIN32;
#endif

// The attributes of the type library the DLL carries.
TLIBATTR EmbeddedLibraryAttributes()
{
    // Stays all zero when a step below fails. The checks are EXPECT because gtest's ASSERT can't
    // be used in a function that returns a value, hence the explicit returns after them.
    TLIBATTR copy = {};
    ComPtr<ITypeLib> library;
    EXPECT_EQ(S_OK, LoadTypeLibEx(ServerDll::Get().Path().c_str(), REGKIND_NONE, library.Receive()));
    if (!library) return copy;
    TLIBATTR* attributes = nullptr;
    EXPECT_EQ(S_OK, library->GetLibAttr(&attributes));
    if (!attributes) return copy;
    // The structure belongs to the type library until ReleaseTLibAttr, so it is copied first; it
    // holds no pointers, so the copy outlives the library.
    copy = *attributes;
    library->ReleaseTLibAttr(attributes);
    return copy;
}

// Takes the type before the name, the reverse of FindResourceW. A missing resource gives an empty
// string. The bytes are copied by size, so zeros inside binary data are kept, and the locked data
// belongs to the module and needs no release.
std::string Resource(HMODULE module, const wchar_t* type, const wchar_t* name)
{
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const char* data = static_cast<const char*>(LockResource(loaded));
    return std::string(data, SizeofResource(module, found));
}

TEST_F(ResourcesTest, ExportsExactlyTheFourEntryPoints)
{
    HMODULE module = Module();
    ASSERT_NE(nullptr, module);
    const IMAGE_DATA_DIRECTORY& directory = Directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(0u, directory.VirtualAddress);
    const auto* exports = At<IMAGE_EXPORT_DIRECTORY>(module, directory.VirtualAddress);
    const DWORD* names = At<DWORD>(module, exports->AddressOfNames);
    std::set<std::string> exported;
    // The name table holds addresses of zero-terminated names, each relative to the image like the
    // table itself. The set makes their order irrelevant.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) exported.insert(At<char>(module, names[i]));
    EXPECT_EQ((std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                     "DllUnregisterServer"}),
              exported);
    // Counts the address table, which also has entries for functions exported by ordinal alone;
    // the names checked above would not show those.
    EXPECT_EQ(4u, exports->NumberOfFunctions);
}

TEST_F(ResourcesTest, ImportsOnlySystemLibraries)
{
    HMODULE module = Module();
    ASSERT_NE(nullptr, module);
    const IMAGE_DATA_DIRECTORY& directory = Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(0u, directory.VirtualAddress);
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "advapi32.dll", "ole32.dll", "oleaut32.dll",
                                          "msvcrt.dll", "ntdll.dll"};
    // The descriptor array has no count: an entry with a zero Name ends it.
    for (const auto* entry = At<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress); entry->Name; ++entry) {
        std::string name = At<char>(module, entry->Name);
        // Import names keep the case they were linked with, so KERNEL32.dll must become
        // kernel32.dll to match the set. tolower needs a non-negative value, hence the cast to
        // unsigned char.
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(system.count(name)) << name << " is not a system library";
    }
}

TEST_F(ResourcesTest, TheRegistryScriptIsStoredLineForLine)
{
    // The placeholders between percent signs are expected unreplaced, since they are filled in
    // only at registration. Tabs count in the comparison.
    const char* const lines[] = {
        "HKCR",
        "{",
        "\tTQCExplorerSvcs.TQCExplorerServices.%MajorVersion% = s 'TQCExplorerServices Class'",
        "\t{",
        "\t\tCLSID = s '%CLSID_TQCExplorerServices%'",
        "\t}",
        "\tTQCExplorerSvcs.TQCExplorerServices = s 'TQCExplorerServices Class'",
        "\t{",
        "\t\tCLSID = s '%CLSID_TQCExplorerServices%'",
        "\t\tCurVer = s 'TQCExplorerSvcs.TQCExplorerServices.%MajorVersion%'",
        "\t}",
        "\tNoRemove CLSID",
        "\t{",
        "\t\tForceRemove %CLSID_TQCExplorerServices% = s 'TQCExplorerServices Class'",
        "\t\t{",
        "\t\t\tProgID = s 'TQCExplorerSvcs.TQCExplorerServices.%MajorVersion%'",
        "\t\t\tVersionIndependentProgID = s 'TQCExplorerSvcs.TQCExplorerServices'",
        "\t\t\tForceRemove 'Programmable'",
        "\t\t\tInprocServer32 = s '%MODULE%'",
        "\t\t\t{",
        "\t\t\t\tval ThreadingModel = s '%ThreadingModel%'",
        "\t\t\t}",
        "\t\t\t'TypeLib' = s '%LIBID%'",
        "\t\t}",
        "\t}",
        "}",
    };
    std::string expected;
    // Every line, the last included, must end in CR LF.
    for (const char* line : lines) expected += std::string(line) + "\r\n";
    std::string script = Resource(Module(), L"REGISTRY", MAKEINTRESOURCEW(101));
    // Resource data may be padded after the text.
    while (!script.empty() && script.back() == '\0') script.pop_back();
    EXPECT_EQ(expected, script);
}

TEST_F(ResourcesTest, TheStringTableNamesTheProject)
{
    wchar_t text[64] = {};
    // LoadStringW returns the characters copied without the terminator: 15 for the name compared
    // below.
    EXPECT_EQ(15, LoadStringW(Module(), 100, text, 64));
    EXPECT_EQ(L"TQCExplorerSvcs", std::wstring(text));
}

TEST_F(ResourcesTest, TheTypeLibraryResourceDescribesTheLibrary)
{
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the type library without registering it, so the registry stays as it was.
    ASSERT_EQ(S_OK, LoadTypeLibEx(dll.Path().c_str(), REGKIND_NONE, library.Receive()));
    ScopedBstr name;
    ScopedBstr help;
    // Index -1 asks for the name and help text of the library itself rather than of one of its
    // types.
    ASSERT_EQ(S_OK, library->GetDocumentation(-1, name.Receive(), help.Receive(), nullptr, nullptr));
    EXPECT_EQ(L"TQCExplorerSvcs", FromBstr(name.Get()));
    EXPECT_EQ(L"TQCExplorerSvcs Version 38.0", FromBstr(help.Get()));
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(CLSID_TQCExplorerServices, coclass.Receive()));
    ScopedBstr classHelp;
    ASSERT_EQ(S_OK, coclass->GetDocumentation(MEMBERID_NIL, nullptr, classHelp.Receive(), nullptr, nullptr));
    EXPECT_EQ(L"TQCExplorerServices\tClass", FromBstr(classHelp.Get()));
}

// Both widths are built from one IDL: the same identifier, version and
// locale, each type library for the platform of its own build.
TEST_F(ResourcesTest, TheLibraryAndItsTypeLibraryAreBuiltForTheWidthOfTheirCaller)
{
    EXPECT_EQ(kOwnMachine, Headers(Module()).FileHeader.Machine);
    ComPtr<ITypeLib> library;
    ASSERT_EQ(S_OK, LoadTypeLibEx(dll.Path().c_str(), REGKIND_NONE, library.Receive()));
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, library->GetLibAttr(&attributes));
    const TLIBATTR copy = *attributes;
    library->ReleaseTLibAttr(attributes);
    EXPECT_EQ(kOwnSysKind, copy.syskind);
    EXPECT_TRUE(IsEqualGUID(LIBID_TQCExplorerSvcs, copy.guid));
    EXPECT_EQ(380, copy.wMajorVerNum);
    EXPECT_EQ(TQ_LIBRARY_MINOR, copy.wMinorVerNum);
    EXPECT_EQ(0x409u, copy.lcid);
}

TEST_F(ResourcesTest, TheVersionResourceCarriesTheVersionAndItsTexts)
{
    const std::string version = Resource(Module(), MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1));
    ASSERT_FALSE(version.empty());
    const DWORD signature = 0xFEEF04BD;
    // The length is given because the signature's bytes, BD 04 EF FE in memory, have no
    // terminator. The fixed block is searched for since it follows a header and key text.
    const size_t at = version.find(std::string(reinterpret_cast<const char*>(&signature), 4));
    ASSERT_NE(std::string::npos, at);
    VS_FIXEDFILEINFO fixed;
    // Copied out rather than cast in place, as the position found in the string need not be
    // aligned for the structure.
    memcpy(&fixed, version.data() + at, sizeof fixed);
    // The type library's version, then 0 and the build number of this build.
    const TLIBATTR library = EmbeddedLibraryAttributes();
    // MAKELONG takes the low word first, so the major version lands in the high word: 380 and a
    // minor version of 5 give 0x017C0005.
    EXPECT_EQ(MAKELONG(library.wMinorVerNum, library.wMajorVerNum), static_cast<LONG>(fixed.dwFileVersionMS));
    EXPECT_EQ(MAKELONG(TQ_BUILD_NUMBER, 0), static_cast<LONG>(fixed.dwFileVersionLS));
    EXPECT_EQ(fixed.dwFileVersionMS, fixed.dwProductVersionMS);
    EXPECT_EQ(fixed.dwFileVersionLS, fixed.dwProductVersionLS);
    EXPECT_EQ(static_cast<DWORD>(VFT_DLL), fixed.dwFileType);

    // The texts of block 040904B0 (language 0x0409, code page 1200), as UTF-16.
    const std::wstring wide(reinterpret_cast<const wchar_t*>(version.data()), version.size() / sizeof(wchar_t));
    // The block's name is the language and code page in hex: 04B0 is 1200.
    EXPECT_NE(std::wstring::npos, wide.find(L"040904B0")) << "language 0x0409, code page 1200";
    // Keys and values are looked for anywhere in the resource; which value belongs to which key is
    // not compared.
    for (const wchar_t* text : {L"FileDescription", L"TQCExplorerSvcs Module", L"InternalName", L"OriginalFilename",
                                L"TQCExplorerSvcs.dll", L"FileVersion", L"ProductVersion"}) {
        EXPECT_NE(std::wstring::npos, wide.find(text)) << Narrow(text);
    }
    wchar_t versionText[64];
    // The same four numbers as in the fixed block, highest word first: major 380, minor 5 and
    // build 7 would read "380, 5, 0, 7".
    swprintf(versionText, 64, L"%u, %u, 0, %u", library.wMajorVerNum, library.wMinorVerNum, TQ_BUILD_NUMBER);
    EXPECT_NE(std::wstring::npos, wide.find(versionText)) << Narrow(versionText);
}

TEST_F(ResourcesTest, TheManifestAsksForTheInvokersLevel)
{
    // The manifest is matched as plain text, so the attributes must be written with double quotes
    // and no spaces around the equals sign.
    const std::string manifest = Resource(Module(), MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(2));
    EXPECT_NE(std::string::npos, manifest.find("level=\"asInvoker\"")) << manifest;
    EXPECT_NE(std::string::npos, manifest.find("uiAccess=\"false\"")) << manifest;
}

} // namespace
