// client.cpp: a C++ client of TQCExplorerSvcs.dll through its vtable.
//
// Creates the service object and the stand-in workspace by ProgID, calls a
// few members, passes and receives SAFEARRAYs (CreateDatasheets,
// CreateDatasheetsByObject with a dialog plan set on the workspace), and
// shows one failure the way a C++ client reads it: the HRESULT, then
// ISupportErrorInfo and GetErrorInfo for the error object's source and
// description. It prints its pointer width first, "SAMPLE END" as its last
// line, and exits with 0 when everything went as expected, 1 otherwise.
//
// Build from this folder (samples/) of the kit. TQCExplorerSvcs_i.c holds
// the library's identifiers (CLSID_TQCExplorerServices,
// IID_ITQCExplorerServices, LIBID_TQCExplorerSvcs), TQStandIns_i.c those of
// the stand-in workspace (CLSID_StandInWorkspace, IID_IStandInWorkspace);
// both compile as C++ (g++ takes a .c file as C++) and as C (cl, gcc).
//
//   mingw-w64, 32-bit:
//     i686-w64-mingw32-g++ -municode -Wall -Wextra -O2 -I../include -I../standins/include client.cpp ../include/TQCExplorerSvcs_i.c ../standins/include/TQStandIns_i.c -lole32 -loleaut32 -luuid -static -o client32.exe
//   mingw-w64, 64-bit:
//     x86_64-w64-mingw32-g++ -municode -Wall -Wextra -O2 -I../include -I../standins/include client.cpp ../include/TQCExplorerSvcs_i.c ../standins/include/TQStandIns_i.c -lole32 -loleaut32 -luuid -static -o client64.exe
//   Visual C++ (a developer command prompt of the width you build for; name
//   the program client32.exe or client64.exe after it):
//     cl /EHsc /W4 /I..\include /I..\standins\include client.cpp ..\include\TQCExplorerSvcs_i.c ..\standins\include\TQStandIns_i.c ole32.lib oleaut32.lib uuid.lib /Fe:client64.exe
//
// Run it as a program of the same width as the registered DLL: client32.exe
// uses x86\TQCExplorerSvcs.dll and the x86 stand-ins, client64.exe the x64
// builds.
#include "TQCExplorerSvcs.h"
#include "TQStandIns.h"
#include "standincodes.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

namespace {

int g_problems = 0;

// Notes an answer that is not what the sample project gives.
void Expect(bool condition, const wchar_t* what)
{
    if (!condition) {
        ++g_problems;
        wprintf(L"UNEXPECTED: %ls\n", what);
    }
}

unsigned long Hex(HRESULT hr)
{
    return static_cast<unsigned long>(hr);
}

// --- Small owners, so that every reference, BSTR and SAFEARRAY is freed.

class ComApartment
{
public:
    ComApartment() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    HRESULT Result() const { return m_hr; }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT m_hr;
};

template <class T>
class Ref
{
public:
    Ref() : m_p(nullptr) {}
    ~Ref()
    {
        if (m_p) m_p->Release();
    }
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
    // For an out-parameter: releases what is held first.
    T** Out()
    {
        if (m_p) m_p->Release();
        m_p = nullptr;
        return &m_p;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

private:
    T* m_p;
};

class Bstr
{
public:
    Bstr() : m_b(nullptr) {}
    explicit Bstr(const wchar_t* text) : m_b(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(m_b); }
    BSTR Get() const { return m_b; }
    // The text, never null (a null BSTR is an empty text).
    const wchar_t* Text() const { return m_b ? m_b : L""; }
    bool Contains(const wchar_t* part) const { return wcsstr(Text(), part) != nullptr; }
    BSTR* Out()
    {
        SysFreeString(m_b);
        m_b = nullptr;
        return &m_b;
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

private:
    BSTR m_b;
};

class SafeArray
{
public:
    SafeArray() : m_a(nullptr) {}
    explicit SafeArray(SAFEARRAY* a) : m_a(a) {}
    ~SafeArray()
    {
        if (m_a) SafeArrayDestroy(m_a);
    }
    SAFEARRAY* Get() const { return m_a; }
    SAFEARRAY** Out()
    {
        if (m_a) SafeArrayDestroy(m_a);
        m_a = nullptr;
        return &m_a;
    }
    SafeArray(const SafeArray&) = delete;
    SafeArray& operator=(const SafeArray&) = delete;

private:
    SAFEARRAY* m_a;
};

// --- Arrays for the members' SAFEARRAY parameters.

// A one-dimensional array of VT_I4 (SAFEARRAY(long)), lower bound 0.
SAFEARRAY* LongArray(const LONG* values, ULONG count)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, count);
    for (LONG i = 0; array && i < static_cast<LONG>(count); ++i) SafeArrayPutElement(array, &i, const_cast<LONG*>(&values[i]));
    return array;
}

// A one-dimensional array of VT_BSTR (SAFEARRAY(BSTR)); SafeArrayPutElement
// copies each text.
SAFEARRAY* TextArray(const wchar_t* const* texts, ULONG count)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, count);
    for (LONG i = 0; array && i < static_cast<LONG>(count); ++i) {
        Bstr text(texts[i]);
        SafeArrayPutElement(array, &i, text.Get());
    }
    return array;
}

// A one-dimensional array of VARIANTs holding VT_I4 (SAFEARRAY(VARIANT)).
SAFEARRAY* VariantLongArray(const LONG* values, ULONG count)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, count);
    for (LONG i = 0; array && i < static_cast<LONG>(count); ++i) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = values[i];
        SafeArrayPutElement(array, &i, &value);
    }
    return array;
}

// Prints a one-dimensional array of 32-bit integers that a member handed
// back and counts its elements. The statuses of CreateDatasheetsByObject
// are declared SAFEARRAY(int) (VT_INT); the library fills them as VT_I4,
// so both are read here.
LONG PrintIntegers(const wchar_t* name, SAFEARRAY* array, LONG* first)
{
    VARTYPE type = VT_EMPTY;
    LONG lower = 0, upper = -1;
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type)) ||
        (type != VT_I4 && type != VT_INT) || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper))) {
        wprintf(L"   %ls: not a one-dimensional array of 32-bit integers\n", name);
        return -1;
    }
    wprintf(L"   %ls (%ls, bounds %ld to %ld):", name, type == VT_I4 ? L"VT_I4" : L"VT_INT", lower, upper);
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return -1;
    const LONG count = upper - lower + 1;
    for (LONG i = 0; i < count; ++i) {
        const LONG value = type == VT_I4 ? static_cast<const LONG*>(data)[i] : static_cast<const INT*>(data)[i];
        if (i == 0 && first) *first = value;
        wprintf(L" %ld", value);
    }
    SafeArrayUnaccessData(array);
    wprintf(L"\n");
    return count;
}

// Prints a CRLF-separated text line by line, indented.
void PrintLines(const wchar_t* text, const wchar_t* indent)
{
    while (*text) {
        const wchar_t* end = wcsstr(text, L"\r\n");
        const size_t length = end ? static_cast<size_t>(end - text) : wcslen(text);
        if (length) wprintf(L"%ls%.*ls\n", indent, static_cast<int>(length), text);
        text += length;
        if (end) text += 2;
    }
}

// --- The error object, read the way every COM client reads it.

// After a failed call on `object` (through interface `iid`): whether the
// object offers an error object for that interface, then the object itself.
// Returns true when there was one; `source` and `description` receive it.
bool ReadErrorInfo(IUnknown* object, REFIID iid, Bstr& source, Bstr& description)
{
    Ref<ISupportErrorInfo> support;
    if (FAILED(object->QueryInterface(IID_ISupportErrorInfo, support.OutVoid())) ||
        support->InterfaceSupportsErrorInfo(iid) != S_OK) {
        return false;
    }
    Ref<IErrorInfo> info;
    if (GetErrorInfo(0, info.Out()) != S_OK || !info.Get()) return false; // S_FALSE: none on this thread
    info->GetSource(source.Out());
    info->GetDescription(description.Out());
    return true;
}

void ReportFailure(const wchar_t* member, HRESULT hr, IUnknown* object, REFIID iid)
{
    ++g_problems;
    wprintf(L"%ls failed: 0x%08lX\n", member, Hex(hr));
    Bstr source, description;
    if (ReadErrorInfo(object, iid, source, description)) {
        wprintf(L"   source: %ls\n", source.Text());
        PrintLines(description.Text(), L"   ");
    }
}

// Judges a call on the stand-in workspace (its DialogLog, HandledDocuments,
// RequestLog): true when it succeeded.
bool Succeeded(HRESULT hr, const wchar_t* what)
{
    if (SUCCEEDED(hr)) return true;
    ++g_problems;
    wprintf(L"%ls failed: 0x%08lX\n", what, Hex(hr));
    return false;
}

// --- The session.

HRESULT CreateByProgId(const wchar_t* progId, REFIID iid, void** object)
{
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
    if (FAILED(hr)) wprintf(L"%ls cannot be created (is it registered?): 0x%08lX\n", progId, Hex(hr));
    return hr;
}

int Run()
{
    // First the width: a 32-bit program uses the x86 registrations, a 64-bit
    // one the x64 ones.
    wprintf(L"pointer width: %u bits\n\n", static_cast<unsigned>(sizeof(void*) * 8));

    // The identifier a ProgID leads to is only passed on, never compared with
    // CLSID_TQCExplorerServices: without registration (samples/regfree) it is
    // an alias of the class identifier.
    Ref<ITQCExplorerServices> svc;
    Ref<IStandInWorkspace> ws;
    if (FAILED(CreateByProgId(L"TQCExplorerSvcs.TQCExplorerServices", IID_ITQCExplorerServices, svc.OutVoid())) ||
        FAILED(CreateByProgId(L"TQStandIns.Workspace", IID_IStandInWorkspace, ws.OutVoid()))) {
        return 1;
    }
    HRESULT hr = S_OK;

    wprintf(L"GetUnitSets\n");
    Bstr unitSets;
    hr = svc->GetUnitSets(ws.Get(), unitSets.Out());
    if (FAILED(hr)) {
        ReportFailure(L"GetUnitSets", hr, svc.Get(), IID_ITQCExplorerServices);
    } else {
        wprintf(L"   %ls\n", unitSets.Text());
        Expect(unitSets.Contains(L"<UnitSet Name=\"US\"/>"), L"GetUnitSets lists US");
    }

    wprintf(L"\nGetSubFolders of folder 0 (the top of the tree), one level\n");
    Bstr folders;
    hr = svc->GetSubFolders(ws.Get(), 0, 1, folders.Out());
    if (FAILED(hr)) {
        ReportFailure(L"GetSubFolders", hr, svc.Get(), IID_ITQCExplorerServices);
    } else {
        wprintf(L"   %ls\n", folders.Text());
        Expect(folders.Contains(L"OID=\"100\""), L"the top folder is folder 100");
    }

    wprintf(L"\nGetFolderContents of folder 110\n");
    Bstr request(L"<DataRequest><Attribute Name=\"Description\"/></DataRequest>");
    Bstr noFilter(L"");
    Bstr contents;
    hr = svc->GetFolderContents(ws.Get(), 110, request.Get(), noFilter.Get(), contents.Out());
    if (FAILED(hr)) {
        ReportFailure(L"GetFolderContents", hr, svc.Get(), IID_ITQCExplorerServices);
    } else {
        wprintf(L"   %ls\n", contents.Text());
        Expect(contents.Contains(L"Name=\"P-101A\""), L"folder 110 holds P-101A");
    }

    wprintf(L"\nGetObjectAttributes of object 1001 in the cases 1 and 2, unit set SI\n");
    const LONG caseIds[] = {1, 2};
    SafeArray cases(VariantLongArray(caseIds, 2));
    SAFEARRAY* casesIn = cases.Get();
    Bstr empty(L"");
    Bstr unitSet(L"SI");
    Bstr attributes;
    hr = svc->GetObjectAttributes(1001, empty.Get(), VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                                  VARIANT_FALSE, unitSet.Get(), empty.Get(), ws.Get(), empty.Get(), &casesIn,
                                  empty.Get(), attributes.Out());
    if (FAILED(hr)) {
        ReportFailure(L"GetObjectAttributes", hr, svc.Get(), IID_ITQCExplorerServices);
    } else {
        wprintf(L"   %ls\n", attributes.Text());
        Expect(attributes.Contains(L"CaseId=\"2\""), L"values for case 2");
    }

    // SAFEARRAY(long) and SAFEARRAY(BSTR) in: one datasheet per pair of an
    // object and a template, in case 2, with as-built summaries.
    wprintf(L"\nCreateDatasheets for the objects 1002 and 1003 from DS-VESSEL and DS-COMPRESSOR, case 2\n");
    const LONG objectIds[] = {1002, 1003};
    const wchar_t* const templateIds[] = {L"DS-VESSEL", L"DS-COMPRESSOR"};
    SafeArray objects(LongArray(objectIds, 2));
    SafeArray templates(TextArray(templateIds, 2));
    SAFEARRAY* objectsIn = objects.Get();
    SAFEARRAY* templatesIn = templates.Get();
    Bstr created;
    hr = svc->CreateDatasheets(ws.Get(), &objectsIn, &templatesIn, 2, VARIANT_TRUE, created.Out());
    if (FAILED(hr)) {
        ReportFailure(L"CreateDatasheets", hr, svc.Get(), IID_ITQCExplorerServices);
    } else {
        wprintf(L"   %ls\n", created.Text());
        Expect(created.Contains(L"ObjectId=\"1003\" TemplateId=\"DS-COMPRESSOR\""), L"a compressor datasheet for 1003");
    }

    // SAFEARRAY(long) out: CreateDatasheetsByObject shows the datasheet
    // dialog and the case dialog. The stand-in dialogs answer from the plan
    // set on the workspace: the first row (a new pump datasheet from its
    // template), as built, in the case "Normal operation".
    wprintf(L"\nCreateDatasheetsByObject for object 1005, the dialogs answering from a plan\n");
    Bstr plan(L"Datasheets=0; AsBuilt=yes; Case=Normal operation");
    if (Succeeded(ws->SetDialogPlan(plan.Get()), L"SetDialogPlan")) {
        SafeArray documentIds, statuses;
        hr = svc->CreateDatasheetsByObject(ws.Get(), 1005, documentIds.Out(), statuses.Out());
        if (FAILED(hr)) {
            ReportFailure(L"CreateDatasheetsByObject", hr, svc.Get(), IID_ITQCExplorerServices);
        } else {
            LONG documentId = 0, status = 0;
            const LONG count = PrintIntegers(L"documents", documentIds.Get(), &documentId);
            const LONG statusCount = PrintIntegers(L"statuses", statuses.Get(), &status);
            Expect(count == 1 && statusCount == 1 && status == 1, L"one new document, status 1");
            Bstr dialogs, handled;
            if (Succeeded(ws->get_DialogLog(dialogs.Out()), L"DialogLog")) {
                wprintf(L"   dialogs shown:\n");
                PrintLines(dialogs.Text(), L"      ");
            }
            if (Succeeded(ws->get_HandledDocuments(handled.Out()), L"HandledDocuments")) {
                wprintf(L"   handed to DocumentHandler:\n");
                PrintLines(handled.Text(), L"      ");
            }
            wchar_t expected[40];
            swprintf(expected, 40, L"DocumentId=%ld ", documentId);
            Expect(handled.Contains(expected), L"the new document was handed to DocumentHandler");
            Expect(dialogs.Contains(L"chose 2 \"Normal operation\""), L"the case dialog chose Normal operation");
        }
    }

    // A failure as a client sees it: the data service knows no folder 999.
    wprintf(L"\nA failure: GetSubFolders of folder 999, which does not exist\n");
    Bstr none;
    hr = svc->GetSubFolders(ws.Get(), 999, 1, none.Out());
    wprintf(L"   HRESULT: 0x%08lX\n", Hex(hr));
    Bstr source, description;
    const bool hasErrorInfo = ReadErrorInfo(svc.Get(), IID_ITQCExplorerServices, source, description);
    if (hasErrorInfo) {
        wprintf(L"   IErrorInfo::GetSource: %ls\n", source.Text());
        wprintf(L"   IErrorInfo::GetDescription:\n");
        PrintLines(description.Text(), L"      ");
    }
    Expect(hr == TQSI_E_NOTFOUND, L"the HRESULT is 0x80040204");
    Expect(hasErrorInfo, L"an error object for ITQCExplorerServices");
    Expect(wcscmp(source.Text(), L"TQCExplorerServices::GetSubFolders") == 0, L"the source names GetSubFolders");
    Expect(description.Contains(L"There is no folder 999"), L"the description gives the service's reason");

    wprintf(L"\nWhat the library sent (the stand-in workspace's request log):\n");
    Bstr log;
    if (Succeeded(ws->get_RequestLog(log.Out()), L"RequestLog")) PrintLines(log.Text(), L"");
    return g_problems == 0 ? 0 : 1;
}

} // namespace

int wmain(int, wchar_t**)
{
    int result = 1;
    {
        ComApartment apartment;
        if (FAILED(apartment.Result())) {
            wprintf(L"CoInitializeEx failed: 0x%08lX\n", Hex(apartment.Result()));
            return 1;
        }
        result = Run();
    }
    if (result != 0) {
        wprintf(L"the sample did not go as expected (%d unexpected results)\n", g_problems);
        return 1;
    }
    wprintf(L"SAMPLE END\n");
    return 0;
}
