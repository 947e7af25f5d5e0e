// Request-text formatting: number and text places, attribute-content
// escaping, and requests longer than the fixed 200-character buffer.
#include "core/requestformat.h"
#include "support/comtest.h"

#include <gtest/gtest.h>

namespace {

// The value may be null, but the expected text may not, because the test appends it to a
// std::wstring.
struct EscapeCase
{
    const wchar_t* value;
    const wchar_t* expected;
};

class FixedBufferEscaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(FixedBufferEscaping, TextPlacesAreWrittenAsAttributeContent)
{
    // The number comes after the text, so a text place that consumed the wrong argument would
    // spoil the OID as well.
    const ScopedBstr request = FixedBufferRequest(L"<Units Case=\"%s\" OID=\"%d\"  />", GetParam().value, -42);
    EXPECT_EQ(std::wstring(L"<Units Case=\"") + GetParam().expected + L"\" OID=\"-42\"  />", FromBstr(request.Get()));
}

// The ampersand, the less-than sign and the double quote are replaced, while the greater-than
// sign, apostrophe and percent sign stay. Text that is already escaped is escaped again, so the
// receiver reads back exactly the value given. Percent places inside a value are plain characters,
// and a null value is written as an empty one.
INSTANTIATE_TEST_SUITE_P(Cases, FixedBufferEscaping,
                         testing::Values(EscapeCase{L"Design", L"Design"},
                                         EscapeCase{L"A&B", L"A&amp;B"},
                                         EscapeCase{L"<x>", L"&lt;x>"},
                                         EscapeCase{L"say \"hi\"", L"say &quot;hi&quot;"},
                                         EscapeCase{L"it's 100%", L"it's 100%"},
                                         EscapeCase{L"&amp;", L"&amp;amp;"},
                                         EscapeCase{L"%s%d%n", L"%s%d%n"},
                                         EscapeCase{L"", L""},
                                         EscapeCase{nullptr, L""}));

TEST(FixedBufferRequest, NumbersCoverTheWhole32BitRange)
{
    // The smallest number is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would not give an int argument.
    const ScopedBstr request = FixedBufferRequest(L"<X A=\"%d\" B=\"%d\" C=\"%d\"/>", 0, 2147483647, -2147483647 - 1);
    EXPECT_EQ(L"<X A=\"0\" B=\"2147483647\" C=\"-2147483648\"/>", FromBstr(request.Get()));
}

TEST(FixedBufferRequest, ARequestBeyond199CharactersIsSentWhole)
{
    // The pattern adds 27 characters to the value: 22 before it and 5 after. A length of 150 gives
    // 177 and fits the buffer, while 178 already gives 205 and must take the longer path.
    for (size_t length : {150u, 178u, 179u, 180u, 500u, 100000u}) {
        const std::wstring value(length, L'x');
        const ScopedBstr request = FixedBufferRequest(L"<GetUnitOptions Case=\"%s\"  />", value.c_str());
        const std::wstring expected = L"<GetUnitOptions Case=\"" + value + L"\"  />";
        EXPECT_EQ(expected.size(), request.Length()) << length;
        EXPECT_EQ(expected, FromBstr(request.Get())) << length;
    }
}

TEST(FixedBufferRequest, EscapingThatPushesPastTheBufferIsSentWhole)
{
    // Unescaped, the request would be 69 characters and fit. Escaped it is 309, so the size has to
    // be judged after the replacement.
    const std::wstring value(60, L'&'); // 60 characters become 300
    const ScopedBstr request = FixedBufferRequest(L"<A B=\"%s\"/>", value.c_str());
    std::wstring expected = L"<A B=\"";
    for (int i = 0; i < 60; ++i) expected += L"&amp;";
    EXPECT_EQ(expected + L"\"/>", FromBstr(request.Get()));
}

TEST(GrowableRequest, FormatsLongNumbersAtAnyLength)
{
    const ScopedBstr request = GrowableRequest(L"<GetPreRetrieveData FolderOID=\"%ld\"/>", -7L);
    EXPECT_EQ(L"<GetPreRetrieveData FolderOID=\"-7\"/>", FromBstr(request.Get()));

    const std::wstring literal(5000, L'a');
    // Here the length comes from the pattern itself and not from an argument, giving 5013
    // characters once the number is in place.
    const std::wstring pattern = L"<X>" + literal + L"%ld</X>";
    const ScopedBstr longer = GrowableRequest(pattern.c_str(), 123456L);
    EXPECT_EQ(L"<X>" + literal + L"123456</X>", FromBstr(longer.Get()));
}

} // namespace
