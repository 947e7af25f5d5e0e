#include "errordescription.h"

#include "numbertext.h"

#include "activity.h"
#include "ownerrorobject.h"
#include "scopedbstr.h"
#include "tracelog.h"

#include <oledb.h>

#include <cwchar>

namespace ErrorDescription {
namespace {

// Starting capacities in characters, held on the stack; longer texts grow on the heap. Compose
// alone holds two descriptions and a headline, 12260 characters or about 24 KB of stack, so
// raising these costs every raise.
const size_t kDescriptionStart = 5102;
const size_t kMessageStart = 2056;
const size_t kRecordStart = 1024;
const size_t kHeadlineNameStart = 32;
const size_t kHeadlineValueStart = 1024;

// The opening ends in a blank and AppendAttribute ends each attribute with one, so attributes and
// the closing mark can be appended without separators.
const wchar_t kElementOpen[] = L"<TQError ";
const wchar_t kElementClose[] = L"/>";
const wchar_t kLineBreak[] = L"\r\n";

// IErrorRecords is not in every SDK's libuuid; its identifier is fixed.
const IID kIidErrorRecords = {0x0c733a67, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};

wchar_t AsciiLower(wchar_t c) noexcept
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Our prefixes are ASCII, and no other character lowercases to one of their
// letters, so folding ASCII letters ignores case as fully as the locale's
// rules would, without a library call per character.
bool StartsWithNoCase(const wchar_t* text, size_t length, const wchar_t* prefix)
{
    for (size_t i = 0; prefix[i]; ++i) {
        // The length test comes first, so a text shorter than the prefix fails without a read past
        // its counted characters.
        if (i >= length || AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
    }
    return true;
}

bool IsTQErrorText(const CTextBuffer& text)
{
    return StartsWithNoCase(text.Text(), text.Length(), L"<TQError");
}

void AppendBstr(CTextBuffer& out, BSTR text)
{
    // Copies up to the first NUL, not the BSTR's counted length; a null BSTR, which wcslen could
    // not take, adds nothing.
    if (text) out.Append(text, wcslen(text));
}

void TraceError(const CTextBuffer& text)
{
    CTraceLog::Instance().WriteLeveled(CTraceLog::kErrorLevel, TraceChannel::Error, text.Text());
}

// The description of the held error object, or of the thread's current one
// (taken and released), or the system text of a failed outcome.
void CurrentDescription(CActivity& activity, CTextBuffer& out)
{
    ScopedBstr description;
    if (IErrorInfo* held = activity.HeldErrorInfo()) {
        held->GetDescription(description.Receive());
    } else {
        ComPtr<IErrorInfo> current = OwnErrorObject::TakeThreadErrorInfo();
        if (current) current->GetDescription(description.Receive());
    }
    AppendBstr(out, description.Get());
    if (out.Empty() && activity.Failed()) SystemText(out, activity.Outcome());
}

void AppendRegistryGuid(CTextBuffer& out, REFGUID guid)
{
    // The braced form is 38 characters, 39 with its terminator.
    wchar_t text[40];
    swprintf(text, 40, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned long>(guid.Data1),
             guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
             guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    out.Append(text);
}

void AppendHexHr(CTextBuffer& out, HRESULT hr)
{
    // The digits follow the two characters of the prefix; eight of them and the terminator make 11
    // in all.
    wchar_t text[16] = L"0x";
    HexText(text + 2, static_cast<unsigned long>(hr));
    out.Append(text);
}

// One element per OLE DB record, joined by line breaks. False when the
// object offers no records.
bool AppendRecordElements(IErrorInfo* held, CTextBuffer& out)
{
    ComPtr<IErrorRecords> records;
    if (FAILED(held->QueryInterface(kIidErrorRecords, reinterpret_cast<void**>(records.Receive()))) || !records) {
        return false;
    }
    ULONG count = 0;
    // No records counts as not offering them, so the caller still writes one element from the
    // object itself.
    if (FAILED(records->GetRecordCount(&count)) || count == 0) return false;

    const LCID locale = GetSystemDefaultLCID();
    for (ULONG i = 0; i < count; ++i) {
        // Zeroed so that a failed GetBasicErrorInfo yields a null identifier and the code 0x0
        // instead of leftover values.
        ERRORINFO basic = {};
        records->GetBasicErrorInfo(i, &basic);
        ComPtr<IErrorInfo> recordInfo;
        ScopedBstr description;
        ScopedBstr source;
        // A record without its own error object still gets an element, with the interface as
        // source and the code.
        if (SUCCEEDED(records->GetErrorInfo(i, locale, recordInfo.Receive())) && recordInfo) {
            recordInfo->GetDescription(description.Receive());
            recordInfo->GetSource(source.Receive());
        }

        CStackTextBuffer<kRecordStart> element;
        element.Append(kElementOpen);
        if (description.Length()) AppendAttribute(element, L"Desc", description.Get());
        if (source.Length()) {
            AppendAttribute(element, L"Src", source.Get());
        } else {
            // The prefix takes 17 characters and the identifier 38, so the name fits the starting
            // buffer.
            CStackTextBuffer<64> name;
            name.Append(L"OLEDB Interface::");
            AppendRegistryGuid(name, basic.iid);
            AppendAttribute(element, L"Src", name.Text());
        }
        CStackTextBuffer<16> hrText;
        AppendHexHr(hrText, basic.hrError);
        AppendAttribute(element, L"HR", hrText.Text());
        element.Append(kElementClose);
        TraceError(element);

        // The break goes before every record but the first, so two records give one break and none
        // trails.
        if (i) out.Append(kLineBreak);
        out.Append(element.Text(), element.Length());
    }
    return true;
}

// Turns the held error object into elements and publishes them under its
// source. Leaves `out` empty when the outcome is not a failure.
// `heldDescription`, when given, is the held object's description (or the
// outcome's system text) as already read by the caller.
void HeldObjectToElement(CActivity& activity, CTextBuffer& out, const CTextBuffer* heldDescription)
{
    if (!activity.Failed()) return;
    IErrorInfo* held = activity.HeldErrorInfo();
    ScopedBstr source;
    // The source is read now because Publish, at the end, replaces the object that held points to.
    if (held) held->GetSource(source.Receive());

    // The single element is the fallback for an outcome without an object or an object without
    // records.
    if (!held || !AppendRecordElements(held, out)) {
        out.Append(kElementOpen);
        if (heldDescription) {
            AppendAttribute(out, L"Desc", heldDescription->Text(), heldDescription->Length());
        } else {
            CStackTextBuffer<kMessageStart> description;
            if (held) {
                ScopedBstr text;
                held->GetDescription(text.Receive());
                AppendBstr(description, text.Get());
            }
            if (description.Empty()) SystemText(description, activity.Outcome());
            AppendAttribute(out, L"Desc", description.Text(), description.Length());
        }
        if (source.Length()) AppendAttribute(out, L"Src", source.Get());
        CStackTextBuffer<16> hrText;
        AppendHr(hrText, activity.Outcome());
        AppendAttribute(out, L"HR", hrText.Text());
        out.Append(kElementClose);
    }
    TraceError(out);
    // A null source makes Publish fall back to the activity's name.
    Publish(activity, out.Text(), source.Length() ? source.Get() : nullptr);
}

void FormatMessageTemplate(CTextBuffer& out, const wchar_t* message, va_list* arguments)
{
    if (arguments) {
        // Formatting uses up a va_list, so it works on a copy and the caller's list stays usable.
        // The copy has to be ended on the throwing path as well.
        va_list copy;
        va_copy(copy, *arguments);
        try {
            out.FormatV(message, copy);
        } catch (...) {
            va_end(copy);
            throw;
        }
        va_end(copy);
    } else {
        // Without arguments the message is taken literally, so a percent sign in it is not read as
        // a placeholder.
        out.Assign(message);
    }
}

} // namespace

void AppendHr(CTextBuffer& out, HRESULT hr)
{
    struct Name { HRESULT hr; const wchar_t* text; };
    static const Name kNames[] = {
        {static_cast<HRESULT>(0x80004001L), L"E_NOTIMPL"},     {static_cast<HRESULT>(0x80004002L), L"E_NOINTERFACE"},
        {static_cast<HRESULT>(0x80004003L), L"E_POINTER"},     {static_cast<HRESULT>(0x80004005L), L"E_FAIL"},
        {static_cast<HRESULT>(0x8000FFFFL), L"E_UNEXPECTED"},  {static_cast<HRESULT>(0x80070005L), L"E_ACCESSDENIED"},
        {static_cast<HRESULT>(0x8007000EL), L"E_OUTOFMEMORY"}, {static_cast<HRESULT>(0x80070057L), L"E_INVALIDARG"},
    };
    // Eight common codes get their names, so 0x80004005 gives E_FAIL; another code such as
    // 0x80040154 goes out in hexadecimal.
    for (const Name& name : kNames) {
        if (name.hr == hr) {
            out.Append(name.text);
            return;
        }
    }
    AppendHexHr(out, hr);
}

void SystemText(CTextBuffer& out, HRESULT hr)
{
    wchar_t text[512];
    // No insert values are passed, so placeholders in a system message must be left as they are.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(hr), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 512, nullptr);
    // System messages end in a line break, which would split the one-line element: "Access is
    // denied." comes back as 19 characters and is cut to 17.
    if (length > 1 && length < 512 && text[length - 1] == L'\n') {
        text[--length] = L'\0';
        if (length && text[length - 1] == L'\r') text[--length] = L'\0';
    }
    // A length of 0 means the system has no message for the code or the call failed.
    if (length == 0 || length >= 512) {
        wchar_t fallback[256];
        swprintf(fallback, 256, L"Unknown error 0x%0lX", static_cast<unsigned long>(hr));
        out.Append(fallback);
        return;
    }
    out.Append(text, length);
}

void AppendAttribute(CTextBuffer& out, const wchar_t* name, const wchar_t* value, size_t length)
{
    out.Append(name);
    out.Append(L"=\"");
    size_t start = 0;
    // Text between quotes is copied in whole runs. The replacement is needed because HeadlineText
    // ends a value at the next double quote: say "hi" is stored as say 'hi'.
    for (size_t i = 0; i < length; ++i) {
        if (value[i] == L'"') {
            out.Append(value + start, i - start);
            out.Append(L'\'');
            start = i + 1;
        }
    }
    out.Append(value + start, length - start);
    out.Append(L"\" ");
}

void AppendAttribute(CTextBuffer& out, const wchar_t* name, const wchar_t* value)
{
    AppendAttribute(out, name, value ? value : L"", value ? wcslen(value) : 0);
}

void HeadlineText(CTextBuffer& out, const wchar_t* description, size_t length)
{
    // A plain description is its own headline.
    if (!StartsWithNoCase(description, length, L"<TQError")) {
        out.Append(description, length);
        return;
    }
    const wchar_t* p = description;
    const wchar_t* const end = description + length;
    auto skipBlanks = [&] {
        while (p < end && (*p == L' ' || *p == L'\t' || *p == L'\n')) ++p;
    };
    CStackTextBuffer<kHeadlineNameStart> name;
    CStackTextBuffer<kHeadlineValueStart> value;
    while (p < end) {
        skipBlanks();
        if (StartsWithNoCase(p, static_cast<size_t>(end - p), L"<TQError ")) {
            p += 9;
            skipBlanks();
        }
        if (end - p >= 2 && p[0] == L'/' && p[1] == L'>') {
            p += 2;
            continue;
        }
        const wchar_t* equals = p;
        while (equals < end && *equals != L'=') ++equals;
        // Leaving out empty here makes Compose use the system text for the headline.
        if (equals >= end) return; // no further attribute
        name.Assign(L"");
        name.Append(p, static_cast<size_t>(equals - p));
        p = equals + 1;
        if (p < end) ++p; // the opening quote
        const wchar_t* valueEnd = p;
        while (valueEnd < end && *valueEnd != L'"') ++valueEnd;
        value.Clear();
        value.Append(p, static_cast<size_t>(valueEnd - p));
        // A value without a closing quote runs to the end of the text, which also ends the loop.
        p = valueEnd < end ? valueEnd + 1 : end;
        // The length test makes the match exact: a longer name that merely begins with Desc is
        // passed over, and the scan moves on to the next attribute.
        if (StartsWithNoCase(name.Text(), name.Length(), L"Desc") && name.Length() == 4) {
            out.Append(value.Text(), value.Length());
            return;
        }
    }
}

void Publish(CActivity& activity, const wchar_t* text, const wchar_t* source)
{
    ComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(created.Receive())) || !created) return;

    ScopedBstr heldSource;
    if (!source) source = activity.Name();
    if (!source && activity.HeldErrorInfo()) {
        activity.HeldErrorInfo()->GetSource(heldSource.Receive());
        source = heldSource.Get();
    }
    if (source) created->SetSource(const_cast<LPOLESTR>(source));
    if (text && *text) created->SetDescription(const_cast<LPOLESTR>(text));

    ComPtr<IErrorInfo> errorInfo;
    if (FAILED(created.Get()->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(errorInfo.Receive())))) return;
    SetErrorInfo(0, errorInfo.Get());
    OwnErrorObject::Published(errorInfo.Get(), text, text ? wcslen(text) : 0);
    activity.HoldErrorInfo(static_cast<ComPtr<IErrorInfo>&&>(errorInfo));
}

void Compose(CActivity& activity, const CSourcePosition* position, HRESULT hr, const wchar_t* message,
             va_list* arguments)
{
    // A success code stands for the activity's own outcome. If that is no failure either, no
    // headline is written and the outcome stays as it was.
    if (!FAILED(hr)) hr = activity.Outcome();

    CStackTextBuffer<kDescriptionStart> description;
    // Read before HeldObjectToElement runs, since that publishes a new object in place of the held
    // one.
    CurrentDescription(activity, description);
    if (description.Length() > 8 && !IsTQErrorText(description)) {
        CTextBuffer element;
        HeldObjectToElement(activity, element, activity.HeldErrorInfo() ? &description : nullptr);
        description.Assign(element.Text());
    }

    CStackTextBuffer<kDescriptionStart> result;
    if (FAILED(hr)) {
        if (position) {
            CTraceLog::Instance().WritePosition(position->path, position->line, L"!!!! TQComException Error !!!!");
        }
        CStackTextBuffer<kMessageStart> headline;
        // The headline is the caller's message, else the one inherited from the current
        // description, else the system text.
        if (message) {
            FormatMessageTemplate(headline, message, arguments);
        } else {
            HeadlineText(headline, description.Text(), description.Length());
        }
        if (headline.Empty()) SystemText(headline, hr);

        // For example, raising "Load failed" with E_FAIL over an existing element gives a first
        // line with that Desc and HR, and the older element below it.
        result.Append(kElementOpen);
        if (!headline.Empty()) AppendAttribute(result, L"Desc", headline.Text(), headline.Length());
        CStackTextBuffer<16> hrText;
        AppendHr(hrText, hr);
        AppendAttribute(result, L"HR", hrText.Text());
        result.Append(kElementClose);
        TraceError(result);
    }
    if (!description.Empty()) {
        result.Append(kLineBreak);
        result.Append(description.Text(), description.Length());
    }
    if (!result.Empty()) Publish(activity, result.Text(), nullptr);
    // Set last because the steps above still describe the previous outcome: the older element
    // keeps its own code while the headline carries the new one.
    if (FAILED(hr)) activity.SetOutcome(hr);
}

void ComposePointerFailure(CActivity& activity, HRESULT hr, const wchar_t* message, va_list* arguments)
{
    // The held and thread descriptions are not consulted, so the published text is one line, with
    // the activity's name as Src.
    CStackTextBuffer<kMessageStart> text;
    if (message) {
        FormatMessageTemplate(text, message, arguments);
    } else {
        SystemText(text, hr);
    }
    CStackTextBuffer<kMessageStart> element;
    element.Append(kElementOpen);
    if (!text.Empty()) AppendAttribute(element, L"Desc", text.Text(), text.Length());
    if (activity.Name()) AppendAttribute(element, L"Src", activity.Name());
    CStackTextBuffer<16> hrText;
    AppendHr(hrText, hr);
    AppendAttribute(element, L"HR", hrText.Text());
    element.Append(kElementClose);
    TraceError(element);
    Publish(activity, element.Text(), nullptr);
    // The outcome is replaced without testing hr, so callers must pass a failure code.
    activity.SetOutcome(hr);
}

} // namespace ErrorDescription
