/*
 * Converts integers to text by collecting digits from the lowest up in a local array, then copying
 * them out in reverse.
 */
#include "numbertext.h"

size_t DecimalText(wchar_t* out, long value) noexcept
{
    wchar_t digits[12];
    size_t count = 0;
    // Work on the magnitude as unsigned so the most negative value is exact.
    unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // The body runs once even for zero, which gives "0".
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    size_t length = 0;
    if (value < 0) out[length++] = L'-';
    while (count) out[length++] = digits[--count];
    // The longest text, -2147483648, takes 11 characters and this terminator.
    out[length] = L'\0';
    return length;
}

size_t HexText(wchar_t* out, unsigned long value) noexcept
{
    static const wchar_t kDigits[] = L"0123456789abcdef";
    wchar_t digits[8];
    size_t count = 0;
    // Keeps at most eight digits where unsigned long is wider than 32 bits.
    value &= 0xFFFFFFFFul;
    do {
        digits[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value);
    size_t length = 0;
    while (count) out[length++] = digits[--count];
    out[length] = L'\0';
    return length;
}
