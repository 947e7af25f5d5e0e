// What a client of the registered library sees on each failure path the
// kit's documents describe, printed as the documents quote it: one block per
// call, its title, then "HRESULT 0x........" with the error object's source
// (or "no error object"), the description's lines and, where the call has
// results, whether they were written. The kit's text check compares every
// quoted block and TQError line of the documents with this output.
//
// It is a client like any other: the kit's headers, the registered DLL and
// stand-ins, a single-threaded apartment (and a multithreaded one for the
// threading blocks), plus a workspace of its own whose CreateServiceCall
// fails the way an outside component may.
#include "TQCExplorerSvcs.h"
#include "OutsideContract.h"
#include "TQStandIns.h"
#include "standincodes.h"

#include "core/comptr.h"
#include "core/scopedbstr.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

namespace {

unsigned long Hex(HRESULT hr)
{
    // The %lX conversion expects an unsigned long, while a failure HRESULT is a negative signed
    // number.
    return static_cast<unsigned long>(hr);
}

// The description's CRLF-separated lines, one per output line.
void PrintLines(const wchar_t* text)
{
    // Null and empty text print nothing. For "a\r\nb" the first round prints "a" and moves on by 1
    // + 2 characters, the second prints "b"; two separators in a row give an empty line, one at
    // the very end does not.
    while (text && *text) {
        const wchar_t* end = wcsstr(text, L"\r\n");
        const size_t length = end ? static_cast<size_t>(end - text) : wcslen(text);
        wprintf(L"%.*ls\n", static_cast<int>(length), text);
        text += length;
        if (end) text += 2;
    }
}

// The block of one call: its title, the HRESULT and the thread's error
// object, which is taken (and so cleared) here.
// Put before every title: "Registration-free, " when the probe runs with its
// application manifest and the DLLs beside it.
const wchar_t* g_titlePrefix = L"";

// Callers write the member call as the argument, so it has finished when this body starts and no
// other call of theirs can replace the error object in between. It must run on the thread that
// made the call, since the error object belongs to the thread.
void Report(const wchar_t* title, HRESULT hr)
{
    wprintf(L"\n%ls%ls\n", g_titlePrefix, title);
    ComPtr<IErrorInfo> info;
    // Success moves the object out of the thread's slot, so a later block cannot show the error of
    // this one. An empty slot answers S_FALSE, which is why the test is against S_OK.
    if (GetErrorInfo(0, info.Receive()) != S_OK || !info) {
        wprintf(L"HRESULT 0x%08lX, no error object\n", Hex(hr));
        return;
    }
    ScopedBstr source, description;
    info->GetSource(source.Receive());
    info->GetDescription(description.Receive());
    // A null source is replaced because it must not be passed to %ls.
    wprintf(L"HRESULT 0x%08lX, source %ls\n", Hex(hr), source.Get() ? source.Get() : L"(none)");
    PrintLines(description.Get());
}

void ReportArray(const wchar_t* name, SAFEARRAY* array)
{
    // The callers start with null pointers, so null here means that the call stored no array.
    if (!array) {
        wprintf(L"%ls: not written\n", name);
        return;
    }
    // These starting values describe an empty range, so the loop prints nothing if the bounds
    // cannot be read.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    wprintf(L"%ls:", name);
    for (LONG i = lower; i <= upper; ++i) {
        LONG value = 0;
        // Copies one element into a LONG, so the array must hold elements of 32 bits, such as
        // VT_I4 or VT_INT.
        SafeArrayGetElement(array, &i, &value);
        wprintf(L" %ld", value);
    }
    wprintf(L"\n");
}

// Owns one array and destroys it at the end of the scope. Copying is ruled out because two owners
// would destroy the same array.
class Array
{
public:
    explicit Array(SAFEARRAY* array = nullptr) : m_array(array) {}
    ~Array()
    {
        if (m_array) SafeArrayDestroy(m_array);
    }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    SAFEARRAY* Get() const { return m_array; }
    SAFEARRAY** Receive()
    {
        // Frees the former array and hands out a null slot, so whatever is found there after the
        // call was put there by that call.
        if (m_array) SafeArrayDestroy(m_array);
        m_array = nullptr;
        return &m_array;
    }

private:
    SAFEARRAY* m_array;
};

// Makes a zero-based VT_I4 vector; the caller takes ownership, here by wrapping it in an Array.
SAFEARRAY* Longs(std::initializer_list<LONG> values)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    LONG i = 0;
    for (LONG value : values) {
        SafeArrayPutElement(array, &i, &value);
        ++i;
    }
    return array;
}

SAFEARRAY* Texts(std::initializer_list<const wchar_t*> values)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(values.size()));
    LONG i = 0;
    for (const wchar_t* value : values) {
        ScopedBstr text(value);
        // The BSTR itself is passed, not its address, and the array stores a copy, so the local
        // text can be freed at the end of each round.
        SafeArrayPutElement(array, &i, text.Get());
        ++i;
    }
    return array;
}

// A workspace whose CreateServiceCall answers `answer` without an error
// object and without a call object, as a failing outside component may.
class FailingWorkspace final : public IDispatch, public IWorkspace
{
public:
    // The answer may also be S_OK, which makes the workspace claim success while it still gives no
    // call object.
    explicit FailingWorkspace(HRESULT answer) : m_answer(answer) {}
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        // Both bases contain IUnknown, so one of them has to be chosen, and it must be the same
        // one each time: COM compares IUnknown pointers to tell whether two interfaces belong to
        // one object.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
        } else if (IsEqualIID(iid, IID_IWorkspace)) {
            *ppv = static_cast<IWorkspace*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    STDMETHOD_(ULONG, Release)() override { return --m_refs; } // lives on the probe's stack
    // None of the late-bound methods is supported, so a member can reach CreateServiceCall only
    // through IWorkspace.
    STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    STDMETHOD(CreateServiceCall)(IDataServiceCall** call) override
    {
        *call = nullptr;
        // The thread's error slot is not touched, so what a member reports after this depends on
        // the member and on what was in the slot before.
        return m_answer;
    }

private:
    HRESULT m_answer;
    // One reference stands for the local variable itself.
    ULONG m_refs = 1;
};

// Places an error object on this thread as if an earlier call had left it there. Nothing is set if
// the object cannot be created.
void SetThreadError(const wchar_t* description, const wchar_t* source)
{
    ComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(created.Receive()))) return;
    created->SetDescription(const_cast<LPOLESTR>(description));
    created->SetSource(const_cast<LPOLESTR>(source));
    ComPtr<IErrorInfo> info;
    // The object is filled through ICreateErrorInfo but handed to the thread as IErrorInfo, so the
    // other interface has to be queried.
    info.QueryFrom(created.Get());
    SetErrorInfo(0, info.Get());
}

// Covers failures that begin outside the library and null arguments. The order matters for the
// error slot: it is emptied before the calls whose titles say that there is no error object, and
// filled just before the one that is about a leftover.
void OutsideFailures(ITQCExplorerServices* svc, IStandInWorkspace* ws)
{
    ScopedBstr xml;
    Report(L"GetSubFolders(ws, 999, 1)", svc->GetSubFolders(ws, 999, 1, xml.Receive()));

    FailingWorkspace failing(REGDB_E_CLASSNOTREG);
    // Makes the title true: an object still on the thread would otherwise be taken for one that
    // belongs to this failure.
    SetErrorInfo(0, nullptr);
    Report(L"GetUnitSets(ws) with CreateServiceCall failing with 0x80040154 and no error object",
           svc->GetUnitSets(&failing, xml.Receive()));
    Report(L"GetSubFolders(ws, 0, 1) with CreateServiceCall failing with 0x80040154 and no error object",
           svc->GetSubFolders(&failing, 0, 1, xml.Receive()));
    // Set directly before the call, because Report empties the slot each time. The block shows
    // whether the member passes this foreign text on or replaces it.
    SetThreadError(L"Left over from an earlier call", L"EarlierComponent");
    Report(L"GetUnitSets(ws) with the same workspace, after an earlier call left an error object on the thread",
           svc->GetUnitSets(&failing, xml.Receive()));

    // Success without a call object is a case of its own: checking the HRESULT alone would not
    // notice it.
    FailingWorkspace noCall(S_OK);
    Report(L"GetUnitSets(ws) with CreateServiceCall answering S_OK and no call object",
           svc->GetUnitSets(&noCall, xml.Receive()));

    // Null as the workspace and null as the result pointer are reported separately, since a member
    // checks them separately.
    Report(L"GetUnitSets(nullptr, &xml)", svc->GetUnitSets(nullptr, xml.Receive()));
    Report(L"GetUnitSets(ws, nullptr)", svc->GetUnitSets(ws, nullptr));
    Report(L"GetSubFolders(nullptr, 0, 1, &xml)", svc->GetSubFolders(nullptr, 0, 1, xml.Receive()));
}

// Runs one member through different dialog plans and prints after each whether the two result
// arrays were written. The plan stays set in the workspace after the last case.
void DialogPaths(ITQCExplorerServices* svc, IStandInWorkspace* ws)
{
    struct Case
    {
        const wchar_t* plan;
        // Quotes the plan as text, so the two must be changed together; the title is also part of
        // the output that the documents are compared with.
        const wchar_t* title;
    };
    const Case cases[] = {
        {L"", L"CreateDatasheetsByObject(ws, 1005, &ids, &statuses) with no dialog plan and TQSTANDINS_NO_WINDOWS=1"},
        {L"Datasheets=cancel", L"CreateDatasheetsByObject(ws, 1005, &ids, &statuses) with the plan \"Datasheets=cancel\""},
        {L"Datasheets=", L"CreateDatasheetsByObject(ws, 1005, &ids, &statuses) with the plan \"Datasheets=\""},
        {L"Datasheets=0; Case=Normal operation; Handler=fail",
         L"CreateDatasheetsByObject(ws, 1005, &ids, &statuses) with the plan \"Datasheets=0; Case=Normal operation; "
         L"Handler=fail\""},
    };
    for (const Case& c : cases) {
        ScopedBstr plan(c.plan);
        ws->SetDialogPlan(plan.Get());
        // New arrays for each case, so "not written" speaks of this call and not of an earlier
        // one.
        Array ids, statuses;
        Report(c.title, svc->CreateDatasheetsByObject(ws, 1005, ids.Receive(), statuses.Receive()));
        ReportArray(L"ids", ids.Get());
        ReportArray(L"statuses", statuses.Get());
    }
    Array ids, statuses;
    Report(L"CreateDatasheetsByObject(nullptr, 1005, &ids, &statuses)",
           svc->CreateDatasheetsByObject(nullptr, 1005, ids.Receive(), statuses.Receive()));
    // The nullptr stands for the ids argument alone; the statuses pointer is valid, so the block
    // shows the answer to one missing result.
    Report(L"CreateDatasheetsByObject(ws, 1005, nullptr, &statuses)",
           svc->CreateDatasheetsByObject(ws, 1005, nullptr, statuses.Receive()));
}

// The stand-in dialogs called directly, as a client may to learn why one
// failed: their own error objects, which the library's members replace by
// the system text.
void StandInDialogs(IStandInWorkspace* ws)
{
    // Replaces the plan that the last case of DialogPaths left behind, which would otherwise steer
    // the dialog.
    ScopedBstr noPlan(L"");
    ws->SetDialogPlan(noPlan.Get());
    ComPtr<ISelectDatasheetsDlg> datasheets;
    // If the dialog cannot be created its block is missing from the output without a message.
    if (SUCCEEDED(CoCreateInstance(CLSID_SelectDatasheetsDlg, nullptr, CLSCTX_INPROC_SERVER, IID_ISelectDatasheetsDlg,
                                   reinterpret_cast<void**>(datasheets.Receive())))) {
        VARIANT_BOOL confirmed = VARIANT_FALSE;
        Report(L"SelectDatasheetsDlg: ShowModal(nullptr, &confirmed) with no dialog plan and TQSTANDINS_NO_WINDOWS=1",
               datasheets->ShowModal(nullptr, &confirmed));
    }
    // Has a Datasheets entry but no Case entry, which is what the case dialog is shown with.
    ScopedBstr plan(L"Datasheets=0");
    ws->SetDialogPlan(plan.Get());
    ComPtr<ITQCSelectCaseDlg> cases;
    if (SUCCEEDED(CoCreateInstance(CLSID_TQCSelectCaseDlg, nullptr, CLSCTX_INPROC_SERVER, IID_ITQCSelectCaseDlg,
                                   reinterpret_cast<void**>(cases.Receive())))) {
        VARIANT_BOOL confirmed = VARIANT_FALSE;
        // The cases are loaded before the dialog is shown, in the order the title gives. The
        // result of this step is not printed; the block reports ShowModal.
        cases->LoadCases(ws);
        Report(L"TQCSelectCaseDlg: LoadCases(ws), then ShowModal(ws, 0, &confirmed) with the plan \"Datasheets=0\"",
               cases->ShowModal(ws, 0, &confirmed));
    }
}

// Calls members with arguments that are wrong in one respect each, so that a block can be traced
// to a single cause. The arrays are built once and shared by the calls.
void ArgumentFailures(ITQCExplorerServices* svc, IStandInWorkspace* ws)
{
    Array objects(Longs({1002})), templates(Texts({L"DS-VESSEL"})), texts(Texts({L"1002"}));
    Array twoObjects(Longs({1002, 1003}));
    // One element in each of two dimensions: the element type is right and there is just one
    // element, so only the number of dimensions is wrong.
    SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
    Array square(SafeArrayCreate(VT_I4, 2, bounds));
    // The members take the address of an array pointer. Passing &none gives a valid address that
    // holds a null array, which is a different case from a null address.
    SAFEARRAY* none = nullptr;
    // Separate variables because the members want an address and Array::Get returns a value.
    // Ownership stays with the Array objects.
    SAFEARRAY* objectsIn = objects.Get();
    SAFEARRAY* templatesIn = templates.Get();
    SAFEARRAY* textsIn = texts.Get();
    SAFEARRAY* twoObjectsIn = twoObjects.Get();
    SAFEARRAY* squareIn = square.Get();
    ScopedBstr xml;
    Report(L"CreateDatasheets(ws, &null, &templates, 1, VARIANT_FALSE, &xml)",
           svc->CreateDatasheets(ws, &none, &templatesIn, 1, VARIANT_FALSE, xml.Receive()));
    Report(L"CreateDatasheets(ws, &objects, &null, 1, VARIANT_FALSE, &xml)",
           svc->CreateDatasheets(ws, &objectsIn, &none, 1, VARIANT_FALSE, xml.Receive()));
    Report(L"CreateDatasheets(ws, &texts, &templates, 1, VARIANT_FALSE, &xml) with texts a SAFEARRAY(BSTR)",
           svc->CreateDatasheets(ws, &textsIn, &templatesIn, 1, VARIANT_FALSE, xml.Receive()));
    Report(L"CreateDatasheets(ws, &objects, &templates, 1, VARIANT_FALSE, &xml) with objects of two dimensions",
           svc->CreateDatasheets(ws, &squareIn, &templatesIn, 1, VARIANT_FALSE, xml.Receive()));
    // Two objects against one template: both arrays are valid by themselves and only their lengths
    // disagree.
    Report(L"CreateDatasheets(ws, &objects, &templates, 1, VARIANT_FALSE, &xml) with two objects and one template",
           svc->CreateDatasheets(ws, &twoObjectsIn, &templatesIn, 1, VARIANT_FALSE, xml.Receive()));
    Report(L"ListDatasheetsByTemplate(ws, &null, &xml)", svc->ListDatasheetsByTemplate(ws, &none, xml.Receive()));
    ScopedBstr areaClass(L"AreaFolder"), name(L"Area 300");
    // The remaining inputs are filled in, so the null result pointer is what the call has to
    // answer for.
    Report(L"CreateFolder(L\"AreaFolder\", L\"Area 300\", 100, ws, nullptr)",
           svc->CreateFolder(areaClass.Get(), name.Get(), 100, ws, nullptr));
    ScopedBstr pbsTemplate(L"1"), parent(L"100");
    Report(L"CreatePbsV2Container(ws, L\"1\", L\"Area 300\", L\"100\", nullptr)",
           svc->CreatePbsV2Container(ws, pbsTemplate.Get(), name.Get(), parent.Get(), nullptr));
    Report(L"get_DoSubProjectsExist(ws, nullptr)", svc->get_DoSubProjectsExist(ws, nullptr));
    Report(L"GetModifyViewAttrPriviledge(ws, nullptr)", svc->GetModifyViewAttrPriviledge(ws, nullptr));

    // AddFolderContent is given a list of VARIANT elements here, unlike the VT_I4 and BSTR arrays
    // above.
    Array contents(SafeArrayCreateVector(VT_VARIANT, 0, 1));
    VARIANT unknown;
    VariantInit(&unknown);
    V_VT(&unknown) = VT_I4;
    V_I4(&unknown) = 4242;
    LONG first = 0;
    // Stores a copy. The local variant holds a plain number and needs no clearing.
    SafeArrayPutElement(contents.Get(), &first, &unknown);
    Report(L"AddFolderContent(ws, 110, [4242])", svc->AddFolderContent(ws, 110, contents.Get()));
}

// Case identifiers of GetObjectAttributes as VARIANTs of other types: each is
// converted to text by the platform's rules and sent as it comes out.
void VariantConversions(ITQCExplorerServices* svc, IStandInWorkspace* ws)
{
    // Holds a double, a boolean and an integer, so the block shows three conversions to text
    // within one request.
    Array cases(SafeArrayCreateVector(VT_VARIANT, 0, 3));
    VARIANT values[3];
    for (VARIANT& value : values) VariantInit(&value);
    V_VT(&values[0]) = VT_R8;
    V_R8(&values[0]) = 2.5;
    V_VT(&values[1]) = VT_BOOL;
    V_BOOL(&values[1]) = VARIANT_TRUE;
    V_VT(&values[2]) = VT_I4;
    V_I4(&values[2]) = 1;
    for (LONG i = 0; i < 3; ++i) SafeArrayPutElement(cases.Get(), &i, &values[i]);
    SAFEARRAY* casesIn = cases.Get();
    ScopedBstr empty(L""), attribute(L"DesignPressure"), xml;
    // With the log emptied, the request read at index 0 further down is the one this call sends.
    ws->ClearRequestLog();
    Report(L"GetObjectAttributes(1001, ..., ws, \"\", [2.5 (VT_R8), VARIANT_TRUE (VT_BOOL), 1 (VT_I4)], "
           L"\"DesignPressure\", &xml)",
           svc->GetObjectAttributes(1001, empty.Get(), VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                                    VARIANT_FALSE, empty.Get(), empty.Get(), ws, empty.Get(), &casesIn,
                                    attribute.Get(), xml.Receive()));
    ScopedBstr request;
    ws->get_RequestText(0, request.Receive());
    const wchar_t* text = request.Get() ? request.Get() : L"";
    // Prints the request from this element to its end, which is where the converted identifiers
    // appear. The fallback text shows that no such element was sent, or no request at all.
    const wchar_t* order = wcsstr(text, L"<CaseOrder>");
    wprintf(L"sent: %ls\n", order ? order : L"no CaseOrder");
}

// GetUnitSets(ws) by name through IDispatch, reported under `title`.
void GetUnitSetsByName(IDispatch* svc, IDispatch* ws, const wchar_t* title)
{
    OLECHAR* names[] = {const_cast<OLECHAR*>(L"GetUnitSets")};
    // Keeps this value if the name is not found, and Invoke then reports the failure in place of a
    // separate check.
    DISPID id = DISPID_UNKNOWN;
    svc->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    VARIANT argument, result;
    VariantInit(&result);
    V_VT(&argument) = VT_DISPATCH;
    // Borrowed without adding a reference, so this argument must not be cleared after the call;
    // only the result is.
    V_DISPATCH(&argument) = ws;
    // One positional argument and no named ones.
    DISPPARAMS parameters = {&argument, nullptr, 1, 0};
    // No EXCEPINFO is passed, so a failure can be seen only in the HRESULT and in the thread's
    // error object, the two things Report prints.
    Report(title, svc->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, &result, nullptr, nullptr));
    VariantClear(&result);
}

// CreateDatasheetsByObject by name, as a late-bound .NET caller makes it,
// with the statuses argument of the element type `statusType`.
void StatusesByName(IDispatch* svc, IStandInWorkspace* ws, VARTYPE statusType, const wchar_t* title)
{
    ScopedBstr plan(L"Datasheets=0; Case=Normal operation");
    ws->SetDialogPlan(plan.Get());
    OLECHAR* names[] = {const_cast<OLECHAR*>(L"CreateDatasheetsByObject")};
    DISPID id = DISPID_UNKNOWN;
    svc->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    Array ids, statuses;
    // IDispatch takes positional arguments last to first: index 3 holds the workspace, index 2 the
    // object, index 1 the ids and index 0 the statuses.
    VARIANT arguments[4]; // in reverse order
    for (VARIANT& argument : arguments) VariantInit(&argument);
    V_VT(&arguments[0]) = VT_BYREF | VT_ARRAY | statusType;
    // Points at the slot inside the Array, so an array stored by the call is owned and freed
    // there.
    V_ARRAYREF(&arguments[0]) = statuses.Receive();
    V_VT(&arguments[1]) = VT_BYREF | VT_ARRAY | VT_I4;
    V_ARRAYREF(&arguments[1]) = ids.Receive();
    V_VT(&arguments[2]) = VT_I4;
    V_I4(&arguments[2]) = 1005;
    V_VT(&arguments[3]) = VT_DISPATCH;
    V_DISPATCH(&arguments[3]) = ws;
    DISPPARAMS parameters = {arguments, nullptr, 4, 0};
    VARIANT result;
    VariantInit(&result);
    // Makes the count printed below the number of requests sent by this one call.
    ws->ClearRequestLog();
    const HRESULT hr =
        svc->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, &result, nullptr, nullptr);
    // Reported before the workspace is asked for its count, because that is another COM call and
    // could change the thread's error object.
    Report(title, hr);
    // A printed -1 means that the count could not be read, which keeps it apart from a true 0.
    LONG requests = -1;
    ws->get_RequestCount(&requests);
    wprintf(L"requests sent: %ld\n", requests);
    ReportArray(L"ids", ids.Get());
    ReportArray(L"statuses", statuses.Get());
    VariantClear(&result);
}

// Makes the same call twice, changing nothing but the element type of the statuses. VT_INT and
// VT_I4 are both 32 bits wide but are different type codes, so the marshaling by name may treat
// them differently.
void LateBoundStatuses(ITQCExplorerServices* svc, IStandInWorkspace* ws)
{
    ComPtr<IDispatch> dispatch;
    if (FAILED(svc->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Receive())))) return;
    StatusesByName(dispatch.Get(), ws, VT_INT,
                   L"By name: CreateDatasheetsByObject(ws, 1005, ids, statuses), statuses "
                   L"VT_BYREF|VT_ARRAY|VT_INT as the type library declares it");
    StatusesByName(dispatch.Get(), ws, VT_I4,
                   L"By name: CreateDatasheetsByObject(ws, 1005, ids, statuses), statuses VT_BYREF|VT_ARRAY|VT_I4");
}

// The class from a multithreaded apartment: the interface itself, and
// IDispatch with one call by name.
void FromMultithreadedApartment()
{
    // A thread of its own is needed because an apartment cannot be changed once it is entered, and
    // the main thread is single-threaded. The join at the end blocks without dispatching messages,
    // so a call that had to be carried out in the calling apartment would never return.
    std::thread([] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            // The inner block releases the interface pointers while COM is still initialised on
            // this thread; releasing them after CoUninitialize would not be valid.
            ComPtr<ITQCExplorerServices> svc;
            Report(L"From a multithreaded apartment: CoCreateInstance(CLSID_TQCExplorerServices, ..., "
                   L"IID_ITQCExplorerServices)",
                   CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER, IID_ITQCExplorerServices,
                                    reinterpret_cast<void**>(svc.Receive())));
            ComPtr<IDispatch> dispatch, ws;
            Report(L"From a multithreaded apartment: CoCreateInstance(CLSID_TQCExplorerServices, ..., IID_IDispatch)",
                   CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                    reinterpret_cast<void**>(dispatch.Receive())));
            CoCreateInstance(CLSID_StandInWorkspace, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(ws.Receive()));
            // The pointers are tested one by one, so a refused interface costs only the blocks
            // that need it and the HRESULT above tells why they are absent.
            if (dispatch && ws) {
                GetUnitSetsByName(dispatch.Get(), ws.Get(),
                                  L"From a multithreaded apartment: GetUnitSets(ws) by name, through IDispatch");
            }
            // The dual interface's own proxy: a call that answers, and one
            // that fails, with whatever error object reaches this thread.
            if (svc && ws) {
                // The results are printed for the call that answers and not for the failing one,
                // whose block is about its error object.
                ScopedBstr unitSets;
                Report(L"From a multithreaded apartment: GetUnitSets(ws, &xml) through the proxy of "
                       L"ITQCExplorerServices",
                       svc->GetUnitSets(ws.Get(), unitSets.Receive()));
                wprintf(L"xml: %ls\n", unitSets.Get() ? unitSets.Get() : L"not written");
                ScopedBstr folders;
                Report(L"From a multithreaded apartment: GetSubFolders(ws, 999, 1, &xml) through the proxy of "
                       L"ITQCExplorerServices",
                       svc->GetSubFolders(ws.Get(), 999, 1, folders.Receive()));
            }
        }
        CoUninitialize();
    }).join();
}

// An instance created here, handed to a thread of another single-threaded
// apartment the way COM allows: marshaled into a stream.
struct Handover
{
    // Each stream carries one marshaled interface and can be unmarshaled once; the receiving
    // thread uses it up.
    IStream* svc = nullptr;
    IStream* ws = nullptr;
};

DWORD WINAPI UseHandedOver(void* context)
{
    Handover& handover = *static_cast<Handover*>(context);
    // The new thread enters an apartment of its own, so what it takes from the streams are proxies
    // whose calls go back to the thread that made the objects.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        ComPtr<IDispatch> svc, ws;
        // Releases the stream as well, so neither thread has to do it afterwards.
        CoGetInterfaceAndReleaseStream(handover.svc, IID_IDispatch, reinterpret_cast<void**>(svc.Receive()));
        CoGetInterfaceAndReleaseStream(handover.ws, IID_IDispatch, reinterpret_cast<void**>(ws.Receive()));
        if (svc && ws) {
            GetUnitSetsByName(svc.Get(), ws.Get(),
                              L"Another thread: GetUnitSets(ws) by name on the IDispatch proxy of an instance of "
                              L"this thread");
        }
    }
    CoUninitialize();
    return 0;
}

// Tries three ways of handing the instance over: marshaling its own interface into a stream,
// registering it in the global interface table, and marshaling IDispatch, which is the one carried
// through to a call from the other thread.
void ToAnotherThread(ITQCExplorerServices* svc, IStandInWorkspace* ws)
{
    IStream* stream = nullptr;
    const HRESULT hr = CoMarshalInterThreadInterfaceInStream(IID_ITQCExplorerServices, svc, &stream);
    Report(L"Another thread: CoMarshalInterThreadInterfaceInStream(IID_ITQCExplorerServices, svc, &stream)", hr);
    if (stream) {
        // Nobody unmarshals this stream, and the marshaled data holds on to the object until it is
        // released; releasing the stream alone would not undo that.
        CoReleaseMarshalData(stream);
        stream->Release();
    }
    ComPtr<IGlobalInterfaceTable> table;
    if (SUCCEEDED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGlobalInterfaceTable, reinterpret_cast<void**>(table.Receive())))) {
        DWORD cookie = 0;
        const HRESULT registered = table->RegisterInterfaceInGlobal(svc, IID_ITQCExplorerServices, &cookie);
        Report(L"Another thread: IGlobalInterfaceTable::RegisterInterfaceInGlobal(svc, IID_ITQCExplorerServices, "
               L"&cookie)",
               registered);
        // The table keeps a reference to the object until the cookie is revoked.
        if (SUCCEEDED(registered)) table->RevokeInterfaceFromGlobal(cookie);
    }

    Handover handover;
    if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, svc, &handover.svc)) ||
        FAILED(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, ws, &handover.ws))) {
        wprintf(L"IDispatch cannot be marshaled\n");
        return;
    }
    // The thread gets a pointer to a local variable. This is valid because the function does not
    // return before the thread has ended.
    HANDLE thread = CreateThread(nullptr, 0, UseHandedOver, &handover, 0, nullptr);
    if (!thread) return;
    // The calls from the other thread arrive as messages of this apartment.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        // The wait ends with WAIT_OBJECT_0 + 1 when messages have arrived and with WAIT_OBJECT_0
        // when the thread is done. The queue is emptied in each round, because the next wait wakes
        // for new messages only. Without dispatching, the other thread would wait for its call and
        // this one for the thread, both without end.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    CloseHandle(thread);
}

} // namespace

// With "registration-free" the probe prints only the threading blocks, each
// title so prefixed: it runs with an application manifest naming the DLLs
// beside it, with nothing of theirs registered.
int wmain(int argc, wchar_t** argv)
{
    const bool registrationFree = argc > 1 && wcscmp(argv[1], L"registration-free") == 0;
    if (registrationFree) g_titlePrefix = L"Registration-free, ";
    SetEnvironmentVariableW(L"TQSTANDINS_NO_WINDOWS", L"1");
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    // Stays 1 unless both objects could be created. The HRESULTs of the blocks do not change it,
    // since failures are what the probe is there to print.
    int rc = 1;
    {
        ComPtr<ITQCExplorerServices> svc;
        ComPtr<IStandInWorkspace> ws;
        if (SUCCEEDED(CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ITQCExplorerServices, reinterpret_cast<void**>(svc.Receive()))) &&
            SUCCEEDED(CoCreateInstance(CLSID_StandInWorkspace, nullptr, CLSCTX_INPROC_SERVER, IID_IStandInWorkspace,
                                       reinterpret_cast<void**>(ws.Receive())))) {
            // The same source can be built for 32 and 64 bits, and this line tells which one
            // produced the output.
            wprintf(L"pointer width: %u bits\n", static_cast<unsigned>(sizeof(void*) * 8));
            if (!registrationFree) {
                OutsideFailures(svc.Get(), ws.Get());
                DialogPaths(svc.Get(), ws.Get());
                StandInDialogs(ws.Get());
                ArgumentFailures(svc.Get(), ws.Get());
                VariantConversions(svc.Get(), ws.Get());
                LateBoundStatuses(svc.Get(), ws.Get());
            }
            // Runs in both modes, as does the next call; the blocks above are left out when
            // registration-free.
            FromMultithreadedApartment();
            ToAnotherThread(svc.Get(), ws.Get());
            rc = 0;
        }
    }
    // Comes after the inner block, so both interface pointers have been released by then.
    CoUninitialize();
    // Printed even when the objects could not be created, so its absence means that the probe
    // stopped early, for example at CoInitializeEx.
    wprintf(L"\nPROBE END\n");
    return rc;
}
