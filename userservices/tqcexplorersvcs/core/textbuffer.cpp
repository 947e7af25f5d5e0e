/*
 * Keeps wide text between a begin and an end pointer, in storage that belongs either to the caller
 * or to the buffer; m_owned tells which and decides what is freed. Appending goes through Reserve,
 * which has MoveTo switch to larger heap storage when the text and its zero no longer fit.
 * Formatting cannot know its length beforehand, so it retries the whole template in doubled
 * storage.
 */
#include "textbuffer.h"

#include <cwchar>
#include <new>
#include <stdexcept>

namespace {
const size_t kGrowthStep = 512;
const size_t kFormatLimit = size_t(1) << 26;
}

CTextBuffer::CTextBuffer() noexcept = default;

CTextBuffer::CTextBuffer(wchar_t* storage, size_t capacity) noexcept
    : m_begin(storage), m_end(storage), m_capacity(capacity)
{
    if (m_begin && m_capacity) *m_begin = L'\0';
}

CTextBuffer::~CTextBuffer()
{
    if (m_owned) delete[] m_begin;
}

void CTextBuffer::MoveTo(size_t capacity)
{
    // Allocated before any member changes, so a failed new leaves the old text and storage intact.
    wchar_t* storage = new wchar_t[capacity];
    const size_t length = Length();
    if (length) wmemcpy(storage, m_begin, length);
    storage[length] = L'\0';
    if (m_owned) delete[] m_begin;
    m_begin = storage;
    m_end = storage + length;
    m_capacity = capacity;
    m_owned = true;
}

// Makes room for `needed` characters plus the terminating zero.
void CTextBuffer::Reserve(size_t needed)
{
    if (needed < m_capacity) return;
    // Leaves room for the zero and rounds up to whole steps: 600 characters give 601 / 512 * 512 +
    // 512 = 1024.
    MoveTo((needed + 1) / kGrowthStep * kGrowthStep + kGrowthStep);
}

void CTextBuffer::Append(const wchar_t* text, size_t length)
{
    if (!length) return;
    Reserve(Length() + length);
    // Most pieces are a few characters: copy them here rather than call out.
    for (size_t i = 0; i < length; ++i) m_end[i] = text[i];
    m_end += length;
    *m_end = L'\0';
}

wchar_t* CTextBuffer::Extend(size_t length)
{
    Reserve(Length() + length);
    wchar_t* place = m_end;
    m_end += length;
    *m_end = L'\0';
    return place;
}

void CTextBuffer::Append(const wchar_t* text)
{
    if (text) Append(text, wcslen(text));
}

void CTextBuffer::Append(wchar_t character)
{
    Append(&character, 1);
}

void CTextBuffer::Assign(const wchar_t* text)
{
    Clear();
    Append(text);
}

void CTextBuffer::Clear() noexcept
{
    m_end = m_begin;
    if (m_begin) *m_begin = L'\0';
}

void CTextBuffer::Format(const wchar_t* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    try {
        FormatV(pattern, arguments);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);
}

void CTextBuffer::FormatV(const wchar_t* pattern, va_list arguments)
{
    Clear();
    if (!pattern) return;
    if (!m_capacity) MoveTo(kGrowthStep);
    for (;;) {
        va_list copy;
        // Each attempt uses up the list it is given, so a retry needs a fresh copy.
        va_copy(copy, arguments);
        const int written = vswprintf(m_begin, m_capacity - 1, pattern, copy);
        va_end(copy);
        // With a capacity of 200 the longest text accepted is 198 characters; 199 take another
        // round.
        if (written >= 0 && static_cast<size_t>(written) < m_capacity - 1) {
            m_end = m_begin + written;
            *m_end = L'\0';
            return;
        }
        // Formatting of a valid template only fails for lack of room; stop
        // growing once no real text could need more.
        if (m_capacity >= kFormatLimit) throw std::length_error("text template cannot be formatted");
        MoveTo(m_capacity * 2);
    }
}
