// Resolves addresses of a PE file with the platform's symbol API, as a
// debugger or a crash-report tool does: SymInitialize with the given symbol
// path, SymLoadModuleEx on the file (not loaded into this process), then
// SymFromAddr for each address. Addresses are given and printed relative to
// the image base, so both widths print alike.
//   tqc_symbolprobe <symbol path> <PE file> <hex RVA>...
// Prints "module <type> <PDB GUID><age> <loaded PDB file name>" (type: pdb,
// export, none, ... as dbghelp reports it), then one line per address,
// "<RVA> <name>+0x<displacement>", "<RVA> <name>+0x<displacement> nearest"
// or "<RVA> none". Exit code 0 when the module loaded.
//
// Two steps stand in for what Wine 8's dbghelp lacks; each says so in its
// output line, and neither runs where dbghelp did the work itself:
// - A symbol path "srv*<store>" needs the symbol server, which Wine 8 does
//   not have (it takes the element for a folder name). When dbghelp found no
//   PDB, the probe looks the file up in the store as the symbol server does,
//   under <PDB name>\<GUID><age>\ from the file's CodeView record, and has
//   dbghelp load the module again with that folder as its path:
//   "symsrv <PDB name>\<GUID><age>" (or "symsrv none").
// - Wine 8 gives each public symbol of a PDB a size of one byte, so
//   SymFromAddr names only a function's first byte. For an address it does
//   not name, the probe takes the nearest public symbol below it, as the
//   platform's dbghelp does for publics ("nearest").
#include <windows.h>
#include <dbghelp.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t* SymTypeName(SYM_TYPE type)
{
    switch (type) {
    case SymNone: return L"none";
    case SymCoff: return L"coff";
    case SymCv: return L"codeview";
    case SymPdb: return L"pdb";
    case SymExport: return L"export";
    case SymDeferred: return L"deferred";
    case SymSym: return L"sym";
    case SymDia: return L"dia";
    case SymVirtual: return L"virtual";
    default: return L"other";
    }
}

// The PDB's file name without its folder: the folder is the symbol store's.
const wchar_t* FileName(const wchar_t* path)
{
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p) {
        if (*p == L'\\' || *p == L'/') name = p + 1;
    }
    return *name ? name : L"-";
}

// Ends the symbol handler's session on every way out.
class SymbolSession
{
public:
    explicit SymbolSession(HANDLE process) noexcept : m_process(process) {}
    ~SymbolSession() { SymCleanup(m_process); }
    SymbolSession(const SymbolSession&) = delete;
    SymbolSession& operator=(const SymbolSession&) = delete;

private:
    HANDLE m_process;
};

// The file's bytes, empty when it cannot be read.
std::vector<unsigned char> ReadFileBytes(const wchar_t* path)
{
    std::vector<unsigned char> bytes;
    FILE* file = _wfopen(path, L"rb");
    if (!file) return bytes;
    unsigned char chunk[65536];
    size_t count;
    while ((count = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
    fclose(file);
    return bytes;
}

template <class T>
bool ReadAt(const std::vector<unsigned char>& bytes, size_t offset, T* value)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(value, bytes.data() + offset, sizeof(T));
    return true;
}

// "<PDB name>\<GUID><age>", the store's folder of the PDB that the PE
// file's CodeView (RSDS) record names; empty when it has none.
std::wstring PdbKey(const wchar_t* path)
{
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    LONG header = 0;
    IMAGE_FILE_HEADER file = {};
    WORD magic = 0;
    if (!ReadAt(bytes, offsetof(IMAGE_DOS_HEADER, e_lfanew), &header) || !ReadAt(bytes, header + 4, &file) ||
        !ReadAt(bytes, header + 24, &magic))
        return L"";
    const size_t optional = header + 24;
    const size_t directories = optional + (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC
                                               ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory)
                                               : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory));
    IMAGE_DATA_DIRECTORY debug = {};
    if (!ReadAt(bytes, directories + IMAGE_DIRECTORY_ENTRY_DEBUG * sizeof(IMAGE_DATA_DIRECTORY), &debug)) return L"";
    // The debug directory's file offset, from the section that holds it.
    size_t position = 0;
    for (WORD i = 0; i < file.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section = {};
        if (!ReadAt(bytes, optional + file.SizeOfOptionalHeader + i * sizeof(section), &section)) return L"";
        if (debug.VirtualAddress >= section.VirtualAddress &&
            debug.VirtualAddress < section.VirtualAddress + section.SizeOfRawData)
            position = debug.VirtualAddress - section.VirtualAddress + section.PointerToRawData;
    }
    for (DWORD done = 0; position && done + sizeof(IMAGE_DEBUG_DIRECTORY) <= debug.Size;
         done += sizeof(IMAGE_DEBUG_DIRECTORY)) {
        IMAGE_DEBUG_DIRECTORY entry = {};
        if (!ReadAt(bytes, position + done, &entry)) return L"";
        if (entry.Type != IMAGE_DEBUG_TYPE_CODEVIEW) continue;
        DWORD signature = 0;
        GUID guid = {};
        DWORD age = 0;
        if (!ReadAt(bytes, entry.PointerToRawData, &signature) || signature != 0x53445352 /* "RSDS" */ ||
            !ReadAt(bytes, entry.PointerToRawData + 4, &guid) || !ReadAt(bytes, entry.PointerToRawData + 20, &age))
            return L"";
        std::wstring name;
        for (size_t at = entry.PointerToRawData + 24; at < bytes.size() && bytes[at]; ++at) name += bytes[at];
        const wchar_t* base = FileName(name.c_str());
        wchar_t key[MAX_PATH];
        swprintf(key, MAX_PATH, L"%ls\\%08lX%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X%lX", base,
                 static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                 guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7],
                 static_cast<unsigned long>(age));
        return key;
    }
    return L"";
}

// The nearest symbol at or below an address, from every symbol of the module.
struct Nearest
{
    DWORD64 target;
    DWORD64 address;
    std::wstring name;
};

BOOL CALLBACK KeepNearest(PSYMBOL_INFOW symbol, ULONG, PVOID context)
{
    Nearest& nearest = *static_cast<Nearest*>(context);
    if (symbol->Address <= nearest.target && (nearest.name.empty() || symbol->Address > nearest.address)) {
        nearest.address = symbol->Address;
        nearest.name.assign(symbol->Name, symbol->NameLen);
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        fwprintf(stderr, L"usage: tqc_symbolprobe <symbol path> <PE file> <hex RVA>...\n");
        return 2;
    }
    const HANDLE process = GetCurrentProcess();
    SymSetOptions(SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_NO_PROMPTS);
    if (!SymInitializeW(process, argv[1], FALSE)) {
        wprintf(L"SymInitialize failed %lu\n", GetLastError());
        return 1;
    }
    SymbolSession session(process);
    DWORD64 base = SymLoadModuleExW(process, nullptr, argv[2], nullptr, 0, 0, nullptr, 0);
    IMAGEHLP_MODULEW64 module = {};
    module.SizeOfStruct = sizeof(module);
    if (!base || !SymGetModuleInfoW64(process, base, &module)) {
        wprintf(L"SymLoadModuleEx failed %lu\n", GetLastError());
        return 1;
    }
    if (module.SymType != SymPdb && _wcsnicmp(argv[1], L"srv*", 4) == 0) {
        const std::wstring key = PdbKey(argv[2]);
        const std::wstring folder = std::wstring(argv[1] + 4) + L"\\" + key;
        const DWORD attributes = key.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            wprintf(L"symsrv %ls\n", key.c_str());
            SymUnloadModule64(process, base);
            SymSetSearchPathW(process, folder.c_str());
            base = SymLoadModuleExW(process, nullptr, argv[2], nullptr, 0, 0, nullptr, 0);
            if (!base || !SymGetModuleInfoW64(process, base, &module)) {
                wprintf(L"SymLoadModuleEx failed %lu\n", GetLastError());
                return 1;
            }
        } else {
            wprintf(L"symsrv none\n");
        }
    }
    const GUID& g = module.PdbSig70;
    wprintf(L"module %ls %08lX%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X%lX %ls\n", SymTypeName(module.SymType),
            static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
            g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7], static_cast<unsigned long>(module.PdbAge),
            FileName(module.LoadedPdbName));

    for (int i = 3; i < argc; ++i) {
        const unsigned long long rva = wcstoull(argv[i], nullptr, 16);
        // SYMBOL_INFOW ends in a one-character name: room for the rest follows it.
        union {
            SYMBOL_INFOW info;
            unsigned char room[sizeof(SYMBOL_INFOW) + MAX_SYM_NAME * sizeof(wchar_t)];
        } symbol = {};
        symbol.info.SizeOfStruct = sizeof(SYMBOL_INFOW);
        symbol.info.MaxNameLen = MAX_SYM_NAME;
        DWORD64 displacement = 0;
        Nearest nearest = {base + rva, 0, L""};
        if (SymFromAddrW(process, base + rva, &displacement, &symbol.info)) {
            wprintf(L"%llx %ls+0x%llx\n", rva, symbol.info.Name, static_cast<unsigned long long>(displacement));
        } else if (module.SymType == SymPdb && SymEnumSymbolsW(process, base, L"*", KeepNearest, &nearest) &&
                   !nearest.name.empty()) {
            wprintf(L"%llx %ls+0x%llx nearest\n", rva, nearest.name.c_str(),
                    static_cast<unsigned long long>(nearest.target - nearest.address));
        } else {
            wprintf(L"%llx none\n", rva);
        }
    }
    return 0;
}
