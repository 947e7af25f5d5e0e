/*
 * Composes argument failure messages inside the exception object and throws them. The constructors
 * append name, fixed text and index through CFixedText, while the static assertions prove at
 * compile time that the longest combination fits. Because `message` may point into the object's
 * own `text`, copying has to redirect it.
 */
#include "argumenterror.h"

#include "numbertext.h"

#include <climits>

namespace {

const wchar_t kNull[] = L"the array is null";
const wchar_t kWrongElementType[] = L"the array does not hold elements of the expected type";
const wchar_t kNoBounds[] = L"the array has no bounds";
const wchar_t kUnreadable[] = L"the array cannot be read";
const wchar_t kNameSeparator[] = L": ";
const wchar_t kNoElement[] = L" has no element at index ";
const wchar_t kIndexOf[] = L", an index of ";
// "-2147483648"
const size_t kMaxDecimalLength = 11;

// The size of a literal counts its terminator, hence the minus one: ": " occupies three wchar_t
// and yields 2.
constexpr size_t Length(size_t literalSize)
{
    return literalSize / sizeof(wchar_t) - 1;
}

constexpr size_t kLongestFault = Length(sizeof(kWrongElementType));
static_assert(Length(sizeof(kNull)) <= kLongestFault && Length(sizeof(kNoBounds)) <= kLongestFault &&
              Length(sizeof(kUnreadable)) <= kLongestFault);
// 63 + 2 + 53 = 118, against a capacity of 190. The strict comparison leaves room for the
// terminator.
static_assert(CArrayName::kMaxLength + Length(sizeof(kNameSeparator)) + kLongestFault < CArgumentError::kTextCapacity,
              "a fault message always fits");
// 63 + 25 + 11 + 14 + 63 = 176. Even a 20-character index, the longest a LONGLONG can give, makes
// 185 and still fits.
static_assert(CArrayName::kMaxLength + Length(sizeof(kNoElement)) + kMaxDecimalLength + Length(sizeof(kIndexOf)) +
                      CArrayName::kMaxLength <
                  CArgumentError::kTextCapacity,
              "an index message always fits");

const wchar_t* FaultText(ArrayFault fault) noexcept
{
    switch (fault) {
    case ArrayFault::Null: return kNull;
    case ArrayFault::WrongElementType: return kWrongElementType;
    case ArrayFault::NoBounds: return kNoBounds;
    case ArrayFault::Unreadable: return kUnreadable;
    }
    // Reached only by a value outside the enumeration; the result is never null.
    return kWrongElementType;
}

// Appends to a text of fixed capacity. The sizes above guarantee the room;
// the limit only guards a name that is not the literal it claims to be.
class CFixedText
{
public:
    explicit CFixedText(wchar_t (&text)[CArgumentError::kTextCapacity]) noexcept : m_text(text) { m_text[0] = L'\0'; }

    // Stops at the limit, the piece's end or the last free place, whichever comes first, and
    // terminates the text each time, so calls can be chained.
    CFixedText& Append(const wchar_t* piece, size_t limit) noexcept
    {
        for (size_t i = 0; i < limit && piece[i] && m_length + 1 < CArgumentError::kTextCapacity; ++i) {
            m_text[m_length++] = piece[i];
        }
        m_text[m_length] = L'\0';
        return *this;
    }
    CFixedText& Append(const wchar_t* piece) noexcept { return Append(piece, CArgumentError::kTextCapacity); }
    CFixedText& Append(CArrayName name) noexcept { return name ? Append(name.Text(), CArrayName::kMaxLength) : *this; }
    CFixedText& AppendDecimal(LONGLONG value) noexcept
    {
        if (value >= LONG_MIN && value <= LONG_MAX) {
            wchar_t digits[kMaxDecimalLength + 1];
            DecimalText(digits, static_cast<long>(value));
            return Append(digits);
        }
        // Beyond LONG's range (index values of an array at the top of it).
        wchar_t digits[24];
        size_t at = 23;
        digits[at] = L'\0';
        // Negating after the cast to unsigned keeps the most negative LONGLONG from overflowing.
        ULONGLONG rest = value < 0 ? 0 - static_cast<ULONGLONG>(value) : static_cast<ULONGLONG>(value);
        // Digits are written backwards from the end: 2147483648 fills places 13 to 22, and `at`
        // ends at 13. Zero would give no digits, but the branch above has already handled it.
        for (; rest; rest /= 10) digits[--at] = static_cast<wchar_t>(L'0' + rest % 10);
        if (value < 0) digits[--at] = L'-';
        return Append(digits + at);
    }

private:
    wchar_t* m_text;
    size_t m_length = 0;
};

} // namespace

CArgumentError::CArgumentError(CArrayName array, ArrayFault fault) noexcept : hr(E_INVALIDARG), message(text)
{
    CFixedText(text).Append(array).Append(kNameSeparator).Append(FaultText(fault));
}

CArgumentError::CArgumentError(CArrayName array, LONGLONG index, CArrayName indexOf) noexcept
    : hr(E_INVALIDARG), message(text)
{
    CFixedText composed(text);
    // For example "ObjectIds has no element at index 5", followed by ", an index of CaseIds" when
    // the second name is given.
    composed.Append(array).Append(kNoElement).AppendDecimal(index);
    if (indexOf) composed.Append(kIndexOf).Append(indexOf);
}

CArgumentError::CArgumentError(const CArgumentError& other) noexcept : hr(other.hr), message(other.message)
{
    text[0] = L'\0';
    // A copied pointer would still refer to the other object's text and dangle once that object is
    // gone. A literal needs no such care and stays shared.
    if (other.message == other.text) {
        CFixedText(text).Append(other.text);
        message = text;
    }
}

CArgumentError& CArgumentError::operator=(const CArgumentError& other) noexcept
{
    // Constructing CFixedText empties the target first, so assigning an object to itself would
    // erase its message.
    if (this != &other) {
        hr = other.hr;
        message = other.message;
        if (other.message == other.text) {
            CFixedText(text).Append(other.text);
            message = text;
        }
    }
    return *this;
}

void ThrowArrayFault(CArrayName array, ArrayFault fault)
{
    throw CArgumentError(array, fault);
}

void ThrowMissingElement(CArrayName array, LONGLONG index, CArrayName indexOf)
{
    throw CArgumentError(array, index, indexOf);
}
