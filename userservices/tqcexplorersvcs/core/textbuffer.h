// Growable wide-text buffer. Starts in storage the caller provides (usually a
// stack array) and moves to owned heap storage only when the text outgrows it.
#pragma once

#include <cstdarg>
#include <cstddef>

class CTextBuffer
{
public:
    // No starting storage: the first append goes to the heap.
    CTextBuffer() noexcept;
    // Starts in caller storage of `capacity` characters, terminating zero included.
    CTextBuffer(wchar_t* storage, size_t capacity) noexcept;
    CTextBuffer(const CTextBuffer&) = delete;
    CTextBuffer& operator=(const CTextBuffer&) = delete;
    ~CTextBuffer();

    void Append(const wchar_t* text);
    void Append(const wchar_t* text, size_t length);
    void Append(wchar_t character);
    // Lengthens the text by `length` characters and returns where they go;
    // the caller writes all of them. Room for a piece is made once.
    wchar_t* Extend(size_t length);
    void Assign(const wchar_t* text);
    // Replaces the content with a printf-style template formatted with its
    // arguments. The template is always one of our literals.
    void Format(const wchar_t* pattern, ...);
    void FormatV(const wchar_t* pattern, va_list arguments);
    void Clear() noexcept;

    const wchar_t* Text() const noexcept { return m_begin ? m_begin : L""; }
    size_t Length() const noexcept { return static_cast<size_t>(m_end - m_begin); }
    size_t Capacity() const noexcept { return m_capacity; }
    bool Empty() const noexcept { return m_end == m_begin; }
    bool OnHeap() const noexcept { return m_owned; }

private:
    void Reserve(size_t needed);
    void MoveTo(size_t capacity);

    wchar_t* m_begin = nullptr;
    wchar_t* m_end = nullptr;
    size_t m_capacity = 0;
    bool m_owned = false;
};

// A text buffer with its starting storage of N characters beside it.
template <size_t N>
class CStackTextBuffer : public CTextBuffer
{
public:
    CStackTextBuffer() noexcept : CTextBuffer(m_storage, N) {}

private:
    wchar_t m_storage[N];
};
