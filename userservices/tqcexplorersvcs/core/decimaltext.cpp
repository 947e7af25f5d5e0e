/*
 * Parses an optionally signed decimal identifier by accumulating digits in 64 bits.
 */
#include "decimaltext.h"

#include <cwctype>

bool ReadDecimalIdentifier(const wchar_t* text, LONG& value) noexcept
{
    if (!text || !*text) return false;
    const wchar_t* p = text;
    while (iswspace(*p)) ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
    long long magnitude = 0;
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        magnitude = magnitude * 10 + (*p - L'0');
        // Clamping at each digit keeps the next multiplication from overflowing: 4294967296 ends
        // as 2147483647, and -2147483649 as -2147483648.
        if (magnitude > limit) magnitude = limit;
    }
    value = static_cast<LONG>(negative ? -magnitude : magnitude);
    return true;
}
