#include "requestformat.h"

#include "checkedsize.h"
#include "numbertext.h"

#include <cwchar>

namespace {

const size_t kFixedBufferLength = 200;

// The characters an entity adds beyond the one it replaces.
size_t EntityExtra(wchar_t c) noexcept
{
    return c == L'&' ? 4 : c == L'<' ? 3 : c == L'"' ? 5 : 0;
}

// Measures the escaped text first and makes room for it once, so a long text
// is not copied over and over as the buffer grows, then writes it in place.
void AppendEscaped(CTextBuffer& out, const wchar_t* text)
{
    if (!text) return;
    size_t escapedLength = 0;
    for (const wchar_t* p = text; *p; ++p) escapedLength += 1 + EntityExtra(*p);
    if (!escapedLength) return;
    wchar_t* to = out.Extend(escapedLength);
    for (const wchar_t* p = text; *p; ++p) {
        switch (*p) {
        case L'&':
            *to++ = L'&'; *to++ = L'a'; *to++ = L'm'; *to++ = L'p'; *to++ = L';';
            break;
        case L'<':
            *to++ = L'&'; *to++ = L'l'; *to++ = L't'; *to++ = L';';
            break;
        case L'"':
            *to++ = L'&'; *to++ = L'q'; *to++ = L'u'; *to++ = L'o'; *to++ = L't'; *to++ = L';';
            break;
        default:
            *to++ = *p;
        }
    }
}

void AppendDecimal(CTextBuffer& out, long value)
{
    wchar_t digits[16];
    out.Append(digits, DecimalText(digits, value));
}

// A request longer than a BSTR holds fails as out of memory; it is never
// sent cut to its length's low 32 bits.
ScopedBstr ToBstr(const CTextBuffer& text)
{
    ScopedBstr request;
    request.Reset(NewBstr(text.Text(), text.Length()));
    return request;
}

} // namespace

void FormatRequestV(CTextBuffer& out, const wchar_t* pattern, va_list arguments)
{
    out.Clear();
    const wchar_t* start = pattern;
    for (const wchar_t* p = pattern; *p; ++p) {
        if (*p != L'%') continue;
        out.Append(start, static_cast<size_t>(p - start));
        if (p[1] == L'd') {
            AppendDecimal(out, va_arg(arguments, int));
            ++p;
        } else if (p[1] == L'l' && p[2] == L'd') {
            AppendDecimal(out, va_arg(arguments, long));
            p += 2;
        } else if (p[1] == L's') {
            AppendEscaped(out, va_arg(arguments, const wchar_t*));
            ++p;
        } else if (p[1] == L'%') {
            out.Append(L'%');
            ++p;
        } else {
            out.Append(L'%');
        }
        start = p + 1;
    }
    // The pattern's own text after its last placeholder.
    size_t rest = 0;
    while (start[rest]) ++rest;
    out.Append(start, rest);
}

// Both formattings compose on the stack first, so a request of usual length
// costs no heap allocation; longer ones grow on the heap.
static ScopedBstr FormatOnStack(const wchar_t* pattern, va_list arguments)
{
    CStackTextBuffer<kFixedBufferLength> text;
    FormatRequestV(text, pattern, arguments);
    return ToBstr(text);
}

ScopedBstr FixedBufferRequest(const wchar_t* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    try {
        ScopedBstr request = FormatOnStack(pattern, arguments);
        va_end(arguments);
        return request;
    } catch (...) {
        va_end(arguments);
        throw;
    }
}
