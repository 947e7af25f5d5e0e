// Failure of an argument check in a helper library (array shape, element
// type, index): an exception of another kind than TQComException, which ends
// the member through OnOtherException with the code it carries.
//
// The message names the array at fault and, where an index is at fault, the
// index. It is composed only when the check fails, into a fixed-size text
// inside the exception object: the failure path allocates nothing beyond the
// exception itself, and the text always has room for the whole message.
#pragma once

#include <windows.h>

#include <cstddef>

// The name of an array in argument messages: the parameter's name as the
// interface declares it, or what the array is when no parameter holds it
// ("SelectDatasheetsDlg selection"). Made only from a literal of at most
// kMaxLength characters, which is checked where the literal is written.
class CArrayName
{
public:
    static constexpr size_t kMaxLength = 63;

    // No name: "an index of" is left out of an index message.
    constexpr CArrayName() noexcept = default;
    template <size_t N>
    constexpr CArrayName(const wchar_t (&name)[N]) noexcept : m_text(name)
    {
        static_assert(N >= 2 && N - 1 <= kMaxLength, "an array name is a literal of 1 to kMaxLength characters");
    }

    constexpr const wchar_t* Text() const noexcept { return m_text; }
    constexpr explicit operator bool() const noexcept { return m_text != nullptr; }

private:
    const wchar_t* m_text = nullptr;
};

// What is wrong with an array as a whole.
enum class ArrayFault
{
    Null,             // "the array is null"
    WrongElementType, // "the array does not hold elements of the expected type"
    NoBounds,         // "the array has no bounds"
    Unreadable,       // "the array cannot be read"
};

struct CArgumentError
{
    // Room for the longest message: two names, the longest fixed text and
    // the most negative index.
    static constexpr size_t kTextCapacity = 2 * CArrayName::kMaxLength + 64;

    // The message `message` as it is, a literal of ours.
    CArgumentError(HRESULT hr, const wchar_t* message) noexcept : hr(hr), message(message) { text[0] = L'\0'; }
    // E_INVALIDARG with "<array>: <fault>", e.g. "ObjectIds: the array is null".
    CArgumentError(CArrayName array, ArrayFault fault) noexcept;
    // E_INVALIDARG with "<array> has no element at index <index>", and with
    // ", an index of <indexOf>" when the index was taken from that array.
    // The index is an index value from an array's lower bound up, which may
    // lie beyond LONG's range.
    CArgumentError(CArrayName array, LONGLONG index, CArrayName indexOf = {}) noexcept;

    // A copy's message points into its own text when the original's did.
    CArgumentError(const CArgumentError& other) noexcept;
    CArgumentError& operator=(const CArgumentError& other) noexcept;
    ~CArgumentError() = default;

    HRESULT hr;
    const wchar_t* message; // a literal of ours, or `text`
    wchar_t text[kTextCapacity];
};

// The array library's invalid-argument failures, out of line so that the
// checks that raise them stay small.
[[noreturn]] void ThrowArrayFault(CArrayName array, ArrayFault fault);
[[noreturn]] void ThrowMissingElement(CArrayName array, LONGLONG index, CArrayName indexOf = {});
