/*
 * Builds the inputs of one call, makes the call through the member's table entry or through
 * IDispatch::Invoke, and checks the answer against the table row and the workspace's records.
 * CaseInputs hands out plain VARIANTs that borrow what it owns, so it must outlive the call.
 * CallMember puts a leak count around either route and turns both answers into one Outcome.
 * CheckCase then judges the outcome, with WriterSequenceFault for requests written element by
 * element and a text comparison for those sent as one string.
 */
#include "badinputcase.h"

#include "support/mallocspy.h"

#include <algorithm>
#include <cstdio>

namespace {

std::wstring Operation(const std::wstring& record)
{
    return record.substr(0, record.find(L'('));
}

// The name in `StartElement("name")` and `EndElement("name")`.
std::wstring RecordName(const std::wstring& record)
{
    // The name starts two characters after the bracket and ends two before the end of the record.
    // For StartElement("A"), 17 characters long with the bracket at 12, the length is 17 - 12 - 4
    // = 1. The size test comes first because the unsigned subtraction would wrap on a shorter
    // record.
    const size_t open = record.find(L"(\"");
    if (open == std::wstring::npos || record.size() < open + 4) return L"";
    return record.substr(open + 2, record.size() - open - 4);
}

// By name a result arrives as a VARIANT, not through an out-pointer. A type without a case here
// leaves Outcome's defaults, so a result that was not given still shows as null text and
// kSentinel.
void FillOutcome(Outcome& outcome, const VARIANT& result)
{
    switch (result.vt) {
    case VT_BSTR:
        outcome.textNull = result.bstrVal == nullptr;
        outcome.text = FromBstr(result.bstrVal);
        break;
    case VT_I4: outcome.number = result.lVal; break;
    case VT_BOOL: outcome.flag = result.boolVal; break;
    default: break;
    }
}

Outcome CallByTable(const Member& member, ITQCExplorerServices* services, const Inputs& in, bool nullOutputs)
{
    Outcome outcome;
    Outputs out;
    out.nullPointers = nullOutputs;
    outcome.hr = member.call(services, in, out);
    // Taken right after the call, since the error object belongs to the thread and a later COM
    // call could replace or clear it.
    outcome.error = TakeErrorObject();
    outcome.textNull = out.text == nullptr;
    outcome.text = FromBstr(out.text);
    outcome.number = out.number;
    outcome.flag = out.flag;
    out.Free();
    return outcome;
}

Outcome CallByName(const Member& member, ITQCExplorerServices* services, const Inputs& in, bool nullOutputs)
{
    Outcome outcome;
    DISPID dispid = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(member.name);
    EXPECT_EQ(S_OK, services->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid));

    // Arguments in declared order, then right to left as Invoke takes them;
    // [out] arrays that are no return value are passed by reference.
    Outputs out;
    std::vector<VARIANT> arguments;
    size_t input = 0;
    int outList = 0;
    for (Param kind : member.params) {
        if (IsInput(kind)) {
            // A shallow copy: strings, arrays and interfaces stay with whoever owns `in`, so these
            // VARIANTs are never cleared here.
            arguments.push_back(in[input++]);
        } else if (KindOf(kind).elements != VT_EMPTY) {
            // Results such as OutText have no element type and get no argument; they come back in
            // the result VARIANT. The reference points into `out`, so growth and reversal of the
            // argument vector leave it valid.
            VARIANT reference;
            VariantInit(&reference);
            reference.vt = static_cast<VARTYPE>(VT_BYREF | VT_ARRAY | KindOf(kind).elements);
            reference.pparray = nullOutputs ? nullptr : &out.lists[outList++];
            arguments.push_back(reference);
        }
    }
    std::reverse(arguments.begin(), arguments.end());
    DISPPARAMS params = {arguments.empty() ? nullptr : arguments.data(), nullptr,
                         static_cast<UINT>(arguments.size()), 0};
    ScopedVariant result;
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    outcome.byName = true;
    outcome.invoked = services->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT,
                                       member.propertyGet ? DISPATCH_PROPERTYGET : DISPATCH_METHOD, &params,
                                       nullOutputs ? nullptr : result.Receive(), &exception, &argumentError);
    // Stays as it is on success and on a refusal. DISP_E_EXCEPTION only says that the member
    // failed, so its own HRESULT is then taken from scode.
    outcome.hr = outcome.invoked;
    if (outcome.invoked == DISP_E_EXCEPTION) {
        outcome.hr = exception.scode;
        ErrorObject error;
        error.description = FromBstr(exception.bstrDescription);
        error.source = FromBstr(exception.bstrSource);
        error.hasSource = exception.bstrSource != nullptr;
        outcome.error = error;
    } else if (FAILED(outcome.invoked)) {
        // The dispatch layer refused the arguments before any call.
        outcome.refusedByDispatch = true;
    }
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    ClearThreadError();
    FillOutcome(outcome, result.Get());
    out.Free();
    return outcome;
}

} // namespace

const char* RouteName(Route route)
{
    return route == Route::Table ? "through the table" : "by name";
}

OwnedArray::~OwnedArray()
{
    // SafeArrayDestroy refuses a locked array with an error code, so a lock left behind by a test
    // or by the called member shows up here.
    if (m_array) {
        EXPECT_EQ(S_OK, SafeArrayDestroy(m_array)) << "the array is still locked";
    }
}

// Elements are written into the data block by offset, not by index, so a lowerBound near LONG's
// limits does no harm. Types other than the three below keep the zero bytes the array was created
// with. If creation fails, the returned object is empty.
OwnedArray NumberedVector(VARTYPE type, LONG lowerBound, ULONG count)
{
    OwnedArray array(SafeArrayCreateVector(type, lowerBound, count));
    if (!array.Get()) return array;
    for (ULONG i = 0; i < count; ++i) {
        const LONG number = static_cast<LONG>(7 + i);
        void* element = static_cast<BYTE*>(array.Get()->pvData) + i * array.Get()->cbElements;
        if (type == VT_I4) {
            *static_cast<LONG*>(element) = number;
        } else if (type == VT_BSTR) {
            *static_cast<BSTR*>(element) = SysAllocString(std::to_wstring(number).c_str());
        } else if (type == VT_VARIANT) {
            VARIANT* value = static_cast<VARIANT*>(element);
            value->vt = VT_I4;
            value->lVal = number;
        }
    }
    return array;
}

// m_kinds and m_in grow together and hold inputs only, so one index serves both and matches the
// positions the lambdas of the member table use.
CaseInputs::CaseInputs(const Member& member, IDispatch* pWorkspace) : m_member(member), m_text(L"T")
{
    size_t slot = 0;
    for (Param kind : member.params) {
        if (!IsInput(kind)) continue;
        m_kinds.push_back(kind);
        VARIANT value;
        VariantInit(&value);
        switch (kind) {
        case Param::Workspace:
            value.vt = VT_DISPATCH;
            value.pdispVal = pWorkspace;
            break;
        case Param::Long:
            value.vt = VT_I4;
            value.lVal = 12;
            break;
        case Param::Bool:
            value.vt = VT_BOOL;
            value.boolVal = VARIANT_TRUE;
            break;
        case Param::Text:
            value.vt = VT_BSTR;
            value.bstrVal = m_text.Get();
            break;
        case Param::Optional:
            value.vt = VT_ERROR;
            value.scode = DISP_E_PARAMNOTFOUND;
            break;
        default: {
            const VARTYPE elements = KindOf(kind).elements;
            m_defaults.push_back(NumberedVector(elements, 0, 2));
            if (!KindOf(kind).byReference) {
                value.vt = static_cast<VARTYPE>(VT_ARRAY | elements);
                value.parray = m_defaults.back().Get();
            } else {
                // A by-reference argument needs the address of a SAFEARRAY* that stays put, which
                // a fixed member array gives. Slots are numbered among by-reference arrays only,
                // and there is room for four.
                m_slots[slot] = m_defaults.back().Get();
                value.vt = static_cast<VARTYPE>(VT_BYREF | VT_ARRAY | elements);
                value.pparray = &m_slots[slot++];
            }
        }
        }
        m_in.push_back(value);
    }
}

// Param::List stands for array inputs of any kind, by value or by reference; other kinds match
// themselves only. For CreateDatasheets it gives 1 and 2, the two arrays.
std::vector<size_t> CaseInputs::InputsOf(Param kind) const
{
    std::vector<size_t> indices;
    for (size_t i = 0; i < m_kinds.size(); ++i) {
        if (m_kinds[i] == kind || (kind == Param::List && IsInputArray(m_kinds[i]))) indices.push_back(i);
    }
    return indices;
}

// Only the pointer changes and the type stays VT_BSTR, so null is passed as a null BSTR. The text
// must live until the call and its checks are over.
void CaseInputs::SetTexts(BSTR text)
{
    for (size_t i : InputsOf(Param::Text)) m_in[i].bstrVal = text;
}

void CaseInputs::SetOptional(const VARIANT& value)
{
    for (size_t i : InputsOf(Param::Optional)) m_in[i] = value;
}

void CaseInputs::SetWorkspace(IDispatch* pWorkspace)
{
    for (size_t i : InputsOf(Param::Workspace)) m_in[i].pdispVal = pWorkspace;
}

void CaseInputs::SetArray(size_t index, SAFEARRAY* array, bool nullPointer)
{
    VARIANT& value = m_in[index];
    // The VARIANT takes the type of the array really passed, which may differ from the one the
    // member declares. A null array has no type to ask for and goes as VT_VARIANT.
    VARTYPE type = VT_VARIANT;
    if (array) SafeArrayGetVartype(array, &type);
    if (!KindOf(m_kinds[index]).byReference) {
        value.vt = static_cast<VARTYPE>(VT_ARRAY | type);
        value.parray = array;
        return;
    }
    // By reference: the slot the reference points to holds the array.
    size_t slot = 0;
    // Repeats the numbering of the constructor: for index 2 of CreateDatasheets the by-reference
    // array at index 1 is counted, which gives slot 1.
    for (size_t i = 0; i < index; ++i) {
        if (IsInputArray(m_kinds[i]) && KindOf(m_kinds[i]).byReference) ++slot;
    }
    m_slots[slot] = array;
    value.vt = static_cast<VARTYPE>(VT_BYREF | VT_ARRAY | type);
    value.pparray = nullPointer ? nullptr : &m_slots[slot];
}

Outcome CallMember(const Member& member, ITQCExplorerServices* services, const Inputs& in, Route route,
                   bool nullOutputs)
{
    // Drops an error object left by earlier code, which could otherwise be taken for this call's
    // own, and does so before the count so that freeing it does not upset the balance.
    ClearThreadError();
    const size_t blocksBefore = LiveTaskBlocks();
    Outcome outcome = route == Route::Table ? CallByTable(member, services, in, nullOutputs)
                                            : CallByName(member, services, in, nullOutputs);
    ClearThreadError();
    // Results and error objects are freed by now: the case itself is balanced.
    EXPECT_EQ(blocksBefore, LiveTaskBlocks()) << "BSTRs or SAFEARRAYs of this case were not freed";
    return outcome;
}

// With `whole` the BSTR's own length counts, otherwise the text ends at its first NUL. A text of
// a, NUL, b becomes "a\0b" with a visible backslash and zero, or just "a". A null text gives null
// without quotes, which keeps it apart from the empty text.
std::wstring Quoted(BSTR text, bool whole)
{
    if (!text) return L"null";
    std::wstring out = L"\"";
    const std::wstring value = whole ? FromBstr(text) : std::wstring(text);
    for (wchar_t c : value) {
        if (c == L'\0') {
            out += L"\\0";
        } else {
            out += c;
        }
    }
    return out + L"\"";
}

// Walks the records once as a small state machine: `open` is the stack of unclosed elements,
// `started` says the current call has had its outer element, `startTagOpen` says attributes may
// still be added. An AddAttribute after an AddText is reported, because the text ended the start
// tag.
std::wstring WriterSequenceFault(const std::vector<std::wstring>& records, size_t calls)
{
    std::vector<std::wstring> open;
    bool startTagOpen = false;
    bool started = false;
    size_t executed = 0;
    size_t i = 0;
    // The priming of the call object comes first, for each call.
    while (i < records.size() && Operation(records[i]) != L"StartElement" && Operation(records[i]) != L"Execute") ++i;
    for (; i < records.size(); ++i) {
        const std::wstring operation = Operation(records[i]);
        if (operation == L"Execute") {
            if (!started) return L"Execute before any element";
            if (!open.empty()) return L"Execute with <" + open.back() + L"> still open";
            ++executed;
            // The answer may be read any number of times after an Execute. If nothing else
            // follows, the walk ends here.
            size_t j = i + 1;
            while (j < records.size() && records[j] == L"GetResponseXml") ++j;
            if (j == records.size()) return L"";
            if (executed == calls) return L"after Execute: " + records[j];
            // The next call: its priming, then its own outer element.
            started = false;
            i = j;
            while (i < records.size() && Operation(records[i]) != L"StartElement" && Operation(records[i]) != L"Execute") ++i;
            --i;
            continue;
        }
        if (operation == L"StartElement") {
            if (started && open.empty()) return L"a second outer element";
            open.push_back(RecordName(records[i]));
            started = true;
            startTagOpen = true;
        } else if (operation == L"EndElement") {
            if (open.empty() || open.back() != RecordName(records[i])) return L"unmatched " + records[i];
            open.pop_back();
            startTagOpen = false;
        } else if (operation == L"AddAttribute") {
            if (!startTagOpen) return L"attribute outside a start tag: " + records[i];
        } else if (operation == L"CloseStartTag") {
            if (!startTagOpen) return L"CloseStartTag without an open start tag";
            startTagOpen = false;
        } else if (operation == L"AddText" || operation == L"AddRawXml" || operation == L"AddValueElement") {
            if (open.empty()) return L"content outside the element: " + records[i];
            startTagOpen = false;
        } else {
            return L"unexpected " + records[i];
        }
    }
    return L"";
}

void CheckCase(const Member& member, const Inputs& in, const Outcome& outcome, const RecordingWorkspace& workspace)
{
    const std::vector<std::wstring>& records = workspace.Records();
    bool executed = false;
    for (const std::wstring& record : records) executed = executed || Operation(record) == L"Execute";

    if (outcome.refusedByDispatch) {
        // A refusal of the dispatch layer (a DISP_E_ code, or the failure of
        // its copy of an argument): the member never ran.
        EXPECT_TRUE(FAILED(outcome.hr));
        EXPECT_TRUE(records.empty()) << "the member ran although Invoke refused the arguments";
        return;
    }
    if (FAILED(outcome.hr)) {
        EXPECT_TRUE(outcome.error.has_value()) << "a failure without an error object";
        if (outcome.error) {
            EXPECT_EQ(member.activity, outcome.error->source);
        }
        // By name the results live in the dispatch layer's own storage,
        // which hands a null text on as an empty one.
        if (outcome.byName) {
            EXPECT_TRUE(outcome.text.empty()) << "a result on a failure";
        } else {
            EXPECT_TRUE(outcome.textNull) << "a result on a failure";
            // The number must still hold the value it had before the call, which shows that the
            // failing member did not write it.
            EXPECT_EQ(Outputs::kSentinel, outcome.number) << "a result on a failure";
        }
    } else if (member.pattern != Pattern::NoEffect) {
        EXPECT_TRUE(executed) << "success without a request executed";
    }
    if (member.pattern == Pattern::NoEffect) {
        EXPECT_EQ(S_OK, outcome.hr);
        EXPECT_TRUE(records.empty());
        return;
    }
    if (!executed) return;

    const std::vector<std::wstring> requests = workspace.Requests();
    switch (member.pattern) {
    case Pattern::Elements: {
        const std::wstring fault = WriterSequenceFault(records, member.calls);
        EXPECT_TRUE(fault.empty()) << Narrow(fault);
        EXPECT_TRUE(requests.empty());
        // Every text reaches the request: attributes up to the first NUL,
        // raw content whole.
        size_t input = 0;
        for (Param kind : member.params) {
            if (!IsInput(kind)) continue;
            if (kind == Param::Text) {
                const bool raw = static_cast<int>(input) == member.rawInput;
                // An attribute record ends with the type and the quoted value, so no attribute
                // name is needed: the text T is looked for as the tail , VT_BSTR "T"). The size
                // test below keeps the start position from wrapping on a shorter record.
                const std::wstring expected =
                    raw ? L"AddRawXml(" + Quoted(in[input].bstrVal, true) + L")"
                        : L", VT_BSTR " + Quoted(in[input].bstrVal, false) + L")";
                bool found = false;
                for (const std::wstring& record : records) {
                    found = found || (raw ? record == expected
                                          : record.size() >= expected.size() &&
                                                record.compare(record.size() - expected.size(), expected.size(),
                                                               expected) == 0);
                }
                EXPECT_TRUE(found) << "input " << input << " was not written whole";
            }
            ++input;
        }
        break;
    }
    case Pattern::Text: {
        ASSERT_EQ(member.calls, requests.size()) << "the row in tests/badinput/membertable.cpp says how many calls";
        const std::wstring expected = member.request(in);
        std::wstring sent;
        // Requests of a document row are brought to canonical form, so quotes and layout do not
        // count; the others must match character by character. Several requests of one member are
        // joined and compared as one text.
        for (const std::wstring& request : requests) sent += member.document ? Canonical(request) : request;
        if (member.document) {
            EXPECT_EQ(Narrow(expected), Narrow(sent));
        } else {
            EXPECT_TRUE(expected == sent) << "sent " << sent.size() << " characters, expected " << expected.size()
                                          << ": " << Narrow(sent.substr(0, 300));
        }
        break;
    }
    // These members execute their call, but neither a request text nor an outer element may be
    // recorded.
    case Pattern::NoRequest:
        EXPECT_TRUE(requests.empty());
        for (const std::wstring& record : records) EXPECT_NE(L"StartElement", Operation(record));
        break;
    default: break;
    }
}

CaseCount::~CaseCount()
{
    std::printf("[ cases    ] %s: %u\n", m_category, static_cast<unsigned>(m_count));
}
