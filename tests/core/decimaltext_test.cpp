// The reader of new identifiers answered as decimal text, on its own: every
// digit counts, 0 included, wherever it stands; what stops it; the clamp;
// and that a null or empty text leaves the caller's value alone.
#include "core/decimaltext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// No text in the tables reads as this value, so a row that expects it shows that the reader did
// not write at all, which starting from 0 would hide.
const LONG kUntouched = static_cast<LONG>(0xdeadbeefUL);
// LONG's smallest value is given by its bits, because the digits 2147483648 do not fit a LONG
// before the minus sign is applied.
const LONG kLongMin = static_cast<LONG>(0x80000000UL);

struct DecimalCase
{
    const char* label;
    const wchar_t* text; // null for a null text
    // The reader's return value. It is false just for the empty and the null text; a text without
    // digits such as "x" still returns true and yields 0.
    bool read;
    LONG expected;
};

// GoogleTest finds this overload through the namespace of DecimalCase and prints the label in
// place of the struct's bytes.
void PrintTo(const DecimalCase& row, std::ostream* out)
{
    *out << row.label;
}

class DecimalIdentifier : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalIdentifier, IsReadDigitByDigit)
{
    const DecimalCase& row = GetParam();
    LONG value = kUntouched;
    EXPECT_EQ(row.read, ReadDecimalIdentifier(row.text, value));
    EXPECT_EQ(row.expected, value);
}

// In "10" a reader that skipped zeros would answer 1. The text of 21 characters checks that the
// clamp goes by value, not by length.
INSTANTIATE_TEST_SUITE_P(
    Zeros, DecimalIdentifier,
    testing::Values(DecimalCase{"Zero", L"0", true, 0}, DecimalCase{"TrailingZero", L"10", true, 10},
                    DecimalCase{"NegativeZero", L"-0", true, 0}, DecimalCase{"LeadingZeros", L"007", true, 7},
                    DecimalCase{"ZerosInside", L"100205", true, 100205},
                    DecimalCase{"ZeroAfterSpaceAndSign", L" +0", true, 0},
                    DecimalCase{"NegativeWithLeadingZeros", L"-0042", true, -42},
                    DecimalCase{"ManyLeadingZerosDoNotReachTheClamp", L"000000000000000000001", true, 1},
                    DecimalCase{"LargestValueEndingInZero", L"2147483640", true, 2147483640}),
    [](const testing::TestParamInfo<DecimalCase>& info) { return std::string(info.param.label); });

// "0x1F" ends at the x and gives 0, not 31, and "1 2" gives 1, not 12.
INSTANTIATE_TEST_SUITE_P(
    Stops, DecimalIdentifier,
    testing::Values(DecimalCase{"Number", L"42", true, 42},
                    DecimalCase{"WhiteSpaceOfAnyKind", L" \t\r\n-7", true, -7},
                    DecimalCase{"AtTheFirstOtherCharacter", L"17</OID>", true, 17},
                    DecimalCase{"AtAHexadecimalMark", L"0x1F", true, 0},
                    DecimalCase{"AtInnerSpace", L"1 2", true, 1},
                    DecimalCase{"SignWithoutDigits", L"-", true, 0},
                    DecimalCase{"TwoSigns", L"--5", true, 0},
                    DecimalCase{"Letter", L"x", true, 0},
                    DecimalCase{"Empty", L"", false, kUntouched},
                    DecimalCase{"Null", nullptr, false, kUntouched}),
    [](const testing::TestParamInfo<DecimalCase>& info) { return std::string(info.param.label); });

// Without the clamp 2147483648 would wrap to LONG's smallest value. The row of 26 nines checks
// that digits after the clamp do not move the value again.
INSTANTIATE_TEST_SUITE_P(
    Range, DecimalIdentifier,
    testing::Values(DecimalCase{"LargestValue", L"2147483647", true, 2147483647},
                    DecimalCase{"OneBeyondIsClamped", L"2147483648", true, 2147483647},
                    DecimalCase{"SmallestValue", L"-2147483648", true, kLongMin},
                    DecimalCase{"OneBelowIsClamped", L"-2147483649", true, kLongMin},
                    DecimalCase{"FarBeyondStaysClamped", L"99999999999999999999999999", true, 2147483647}),
    [](const testing::TestParamInfo<DecimalCase>& info) { return std::string(info.param.label); });

} // namespace
