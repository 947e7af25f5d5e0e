// Compares a standalone type library with the one embedded in a DLL: the
// same library attributes, the platform of this program's width, the same
// type names, the same members of ITQCExplorerServices (names, dispatch
// identifiers, kinds, parameter names, types and flags, help strings), and
// the same member dump of every interface the class implements.
// Usage: tqc_tlbcompare <file.tlb> <file.dll>; prints "TLB SAME <n> TABLE
// <t>", n the members of all those interfaces as the shared member reader
// lists them, t the functions of ITQCExplorerServices' table part as the
// platform's type information counts them (read here, not by that reader),
// and exits 0 when they match.
#include "typelibrarymembers.h"

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

namespace {

#ifdef _WIN64
// A 64-bit build of the tool accepts only libraries marked SYS_WIN64, a 32-bit build only
// SYS_WIN32. Summary holds each library to this value.
const SYSKIND kOwnSysKind = SYS_WIN64;
#else
const SYSKIND kOwnSysKind = SYS_WIN32;
#endif

// Owns one COM reference, so the early returns in Summary and Compare need no cleanup. The pointer
// is filled through &p and must be null at that moment, or the earlier reference is lost. A copy
// would release the same reference twice.
template <class T>
struct Released
{
    T* p = nullptr;
    ~Released()
    {
        if (p) p->Release();
    }
};

struct Text
{
    BSTR b = nullptr;
    ~Text() { SysFreeString(b); }
    // The length comes from the BSTR's own prefix. A null BSTR reads as empty text, so a missing
    // help string and an empty one compare equal.
    std::wstring Get() const { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }
};

int Fail(const char* what, const std::wstring& detail = L"")
{
    std::printf("TLB DIFFERENT: %s %ls\n", what, detail.c_str());
    return 1;
}

std::wstring Hex(unsigned long value)
{
    // An unsigned long has 32 bits on Windows, so at most eight digits and the terminator are
    // written; a dispatch identifier of -4 becomes "fffffffc".
    wchar_t text[16];
    std::swprintf(text, 16, L"%lx", value);
    return text;
}

// One line per member of the interface's own functions.
bool Describe(ITypeInfo* info, std::wstring& out, UINT& count)
{
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes))) return false;
    // The count is copied out first, because the structure belongs to the type info and is gone
    // after ReleaseTypeAttr.
    count = attributes->cFuncs;
    info->ReleaseTypeAttr(attributes);
    for (UINT i = 0; i < count; ++i) {
        FUNCDESC* function = nullptr;
        if (FAILED(info->GetFuncDesc(i, &function))) return false;
        // GetNames puts the member's name first and its parameter names after it; found says how
        // many entries were filled.
        BSTR names[32] = {};
        UINT found = 0;
        info->GetNames(function->memid, names, 32, &found);
        Text help;
        info->GetDocumentation(function->memid, nullptr, &help.b, nullptr, nullptr);
        // A line starts with identifier, invoke kind, return type and optional-parameter count, in
        // hexadecimal: a method 0x10 returning HRESULT without optional parameters gives "10 1 19
        // 0".
        out += Hex(static_cast<unsigned long>(function->memid)) + L" " + Hex(function->invkind) + L" " +
               Hex(function->elemdescFunc.tdesc.vt) + L" " + Hex(static_cast<unsigned long>(function->cParamsOpt));
        for (UINT n = 0; n < found; ++n) {
            out += L" ";
            out += names[n] ? names[n] : L"";
            SysFreeString(names[n]);
        }
        for (SHORT p = 0; p < function->cParams; ++p) {
            const ELEMDESC& param = function->lprgelemdescParam[p];
            // Type and flags are joined by a slash, and a pointer adds the type it points to. A
            // BSTR* marked out and retval gives "1a/a*8".
            out += L" " + Hex(param.tdesc.vt) + L"/" + Hex(param.paramdesc.wParamFlags);
            if (param.tdesc.vt == VT_PTR && param.tdesc.lptdesc) out += L"*" + Hex(param.tdesc.lptdesc->vt);
        }
        out += L" \"" + help.Get() + L"\"\n";
        // The parameter descriptions lie inside this structure, so it is released only after the
        // line is complete.
        info->ReleaseFuncDesc(function);
    }
    return true;
}

bool Summary(ITypeLib* library, std::wstring& out, UINT& members, std::wstring& what)
{
    TLIBATTR* attributes = nullptr;
    if (FAILED(library->GetLibAttr(&attributes))) return what = L"no library attributes", false;
    // A GUID in braces takes 38 characters and a terminator.
    wchar_t guid[40];
    StringFromGUID2(attributes->guid, guid, 40);
    out += std::wstring(guid) + L" " + Hex(attributes->wMajorVerNum) + L"." + Hex(attributes->wMinorVerNum) + L" " +
           Hex(attributes->lcid) + L"\n";
    const bool ownPlatform = attributes->syskind == kOwnSysKind;
    library->ReleaseTLibAttr(attributes);
    // The platform is tested here and not written to the text, so two libraries that agree on the
    // wrong platform still fail.
    if (!ownPlatform) return what = L"not built for this width", false;
    // The interface is found by its name: only the two files under
    // comparison are read, no generated header.
    Released<ITypeInfo> dispatch;
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        Text name;
        library->GetDocumentation(static_cast<INT>(i), &name.b, nullptr, nullptr, nullptr);
        out += name.Get() + L"\n";
        // Names go into the text in library order, so a changed order is a difference too. Only
        // the first match is fetched, which keeps the held reference from being overwritten.
        if (name.Get() == L"ITQCExplorerServices" && !dispatch.p) library->GetTypeInfo(i, &dispatch.p);
    }
    if (!dispatch.p) return what = L"no ITQCExplorerServices", false;
    // The dual interface's table part holds exactly its own members.
    HREFTYPE table = 0;
    Released<ITypeInfo> vtable;
    // Index -1 asks a dual interface's dispatch description for its table counterpart; the handle
    // it yields must then be turned into an ITypeInfo.
    if (FAILED(dispatch.p->GetRefTypeOfImplType(-1, &table)) || FAILED(dispatch.p->GetRefTypeInfo(table, &vtable.p))) {
        return what = L"no table part of the dual interface", false;
    }
    if (!Describe(vtable.p, out, members)) return what = L"unreadable members", false;
    return true;
}

int Compare(const wchar_t* tlb, const wchar_t* dll)
{
    Released<ITypeLib> standalone;
    Released<ITypeLib> embedded;
    if (FAILED(LoadTypeLibEx(tlb, REGKIND_NONE, &standalone.p))) return Fail("the type library does not load:", tlb);
    if (FAILED(LoadTypeLibEx(dll, REGKIND_NONE, &embedded.p))) return Fail("the DLL's type library does not load:", dll);
    std::wstring a, b, what;
    UINT membersA = 0, membersB = 0;
    if (!Summary(standalone.p, a, membersA, what)) return Fail("standalone:", what);
    if (!Summary(embedded.p, b, membersB, what)) return Fail("embedded:", what);
    if (a != b) {
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        return Fail("at:", a.substr(at, 120) + L" | " + b.substr(at, 120));
    }
    TlbLibrary listA, listB;
    if (!ReadTypeLibrary(standalone.p, listA, what)) return Fail("standalone:", what);
    if (!ReadTypeLibrary(embedded.p, listB, what)) return Fail("embedded:", what);
    const std::wstring dumpA = DumpText(listA);
    const std::wstring dumpB = DumpText(listB);
    if (dumpA != dumpB) {
        size_t at = 0;
        while (at < dumpA.size() && at < dumpB.size() && dumpA[at] == dumpB[at]) ++at;
        return Fail("member dumps differ at:", dumpA.substr(at, 120) + L" | " + dumpB.substr(at, 120));
    }
    const size_t members = AllMembers(listA).size();
    if (members < membersA) return Fail("members:", std::to_wstring(members));
    std::printf("TLB SAME %u TABLE %u\n", static_cast<unsigned>(members), membersA);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::printf("usage: tqc_tlbcompare <file.tlb> <file.dll>\n");
        return 2;
    }
    return Compare(argv[1], argv[2]);
}
