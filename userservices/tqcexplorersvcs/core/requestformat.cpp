#include "requestformat.h"

#include "numbertext.h"

#include <cwchar>
#include <new>
#include <string>

namespace {

const size_t kFixedBufferLength = 200;

const wchar_t* EntityFor(wchar_t c) noexcept
{
    return c == L'&' ? L"&amp;" : c == L'<' ? L"&lt;" : c == L'"' ? L"&quot;" : nullptr;
}

void AppendEscaped(CTextBuffer& out, const wchar_t* text)
{
    if (!text) return;
    size_t escapedLength = 0;
    for (const wchar_t* p = text; *p; ++p) {
        const wchar_t* entity = EntityFor(*p);
        escapedLength += entity ? wcslen(entity) : 1;
    }
    // The buffer grows in steps of a fixed size: a long text appended piece
    // by piece would be copied over and over. Escape it apart, append once.
    if (escapedLength > kFixedBufferLength) {
        std::wstring escaped;
        escaped.reserve(escapedLength);
        for (const wchar_t* p = text; *p; ++p) {
            const wchar_t* entity = EntityFor(*p);
            if (entity) {
                escaped += entity;
            } else {
                escaped += *p;
            }
        }
        out.Append(escaped.data(), escaped.size());
        return;
    }
    const wchar_t* start = text;
    for (const wchar_t* p = text; *p; ++p) {
        const wchar_t* entity = EntityFor(*p);
        if (!entity) continue;
        out.Append(start, static_cast<size_t>(p - start));
        out.Append(entity);
        start = p + 1;
    }
    out.Append(start);
}

void AppendDecimal(CTextBuffer& out, long value)
{
    wchar_t digits[16];
    DecimalText(digits, value);
    out.Append(digits);
}

ScopedBstr ToBstr(const CTextBuffer& text)
{
    ScopedBstr request;
    request.Reset(SysAllocStringLen(text.Text(), static_cast<UINT>(text.Length())));
    if (!request.Get()) throw std::bad_alloc();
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
    out.Append(start);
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
