// The pieces the error descriptions are built from: HR names, system texts,
// the headline tokenizer on well-formed and malformed input, and the text
// buffer's growth from its starting storage.
#include "core/errordescription.h"
#include "core/textbuffer.h"
#include "support/comtest.h"

#include <string>
#include <vector>

namespace {

// Collects what AppendHr writes into an empty buffer. The return type makes a string copy of the
// characters, so the result outlives the local buffer.
std::wstring HrText(HRESULT hr)
{
    CTextBuffer text;
    ErrorDescription::AppendHr(text, hr);
    return text.Text();
}

TEST(ErrorTextTest, EightHresultsHaveNamesAndEveryOtherOneIsHexadecimal)
{
    struct Case
    {
        HRESULT hr;
        const wchar_t* expected;
    };
    // The casts are needed because a literal such as 0x80004001L is too large for a signed 32-bit
    // long and would be a narrowing conversion inside the braces. Codes outside the eight names
    // are written in lowercase hexadecimal without leading zeros: 0x00040003 becomes 0x40003 and
    // S_OK becomes 0x0. E_ABORT and 0x8000FFFE sit next to named codes to show that only exact
    // values get a name.
    const Case cases[] = {
        {static_cast<HRESULT>(0x80004001L), L"E_NOTIMPL"},
        {static_cast<HRESULT>(0x80004002L), L"E_NOINTERFACE"},
        {static_cast<HRESULT>(0x80004003L), L"E_POINTER"},
        {static_cast<HRESULT>(0x80004005L), L"E_FAIL"},
        {static_cast<HRESULT>(0x8000FFFFL), L"E_UNEXPECTED"},
        {static_cast<HRESULT>(0x80070005L), L"E_ACCESSDENIED"},
        {static_cast<HRESULT>(0x8007000EL), L"E_OUTOFMEMORY"},
        {static_cast<HRESULT>(0x80070057L), L"E_INVALIDARG"},
        {E_ABORT, L"0x80004004"},
        {static_cast<HRESULT>(0x80040e14L), L"0x80040e14"},
        {static_cast<HRESULT>(0x8000FFFEL), L"0x8000fffe"},
        {S_OK, L"0x0"},
        {S_FALSE, L"0x1"},
        {static_cast<HRESULT>(0x00040003L), L"0x40003"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, HrText(c.hr)) << std::hex << c.hr;
}

// Same pattern as HrText, but for SystemText, whose result the tests below compare with the
// platform's own message.
std::wstring LibrarySystemText(HRESULT hr)
{
    CTextBuffer text;
    ErrorDescription::SystemText(text, hr);
    return text.Text();
}

// The platform's message as it comes, closing line break included.
std::wstring RawSystemMessage(HRESULT hr)
{
    wchar_t text[512];
    // No argument array is passed, so inserts have to be ignored: a message holding a place such
    // as %1 would otherwise make the call look for arguments that are not there.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(hr), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 512,
                                        nullptr);
    // FormatMessageW returns 0 on failure, and the array may then hold nothing readable. Building
    // the string from the count instead of searching for a terminator makes a missing message an
    // empty string.
    return std::wstring(text, length < 512 ? length : 0);
}

TEST(ErrorTextTest, SystemTextsAreThePlatformsMessageWithoutItsClosingLineBreak)
{
    // Codes of the Win32 facility have a message on every system.
    for (HRESULT hr : {E_INVALIDARG, E_OUTOFMEMORY, E_ACCESSDENIED, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)}) {
        // The trace shows the code as an unsigned decimal, so E_INVALIDARG, 0x80070057, appears as
        // 2147942487.
        SCOPED_TRACE(std::to_string(static_cast<unsigned long>(hr)));
        const std::wstring raw = RawSystemMessage(hr);
        // This must stop the test and not merely report, because the lines below call back() and
        // subtract 2 from the size, which would wrap around on a shorter string.
        ASSERT_GT(raw.size(), 2u) << "the platform has a message for this code";
        ASSERT_EQ(L'\n', raw.back()) << "the platform's message ends in a line break";
        // A closing CR LF counts as two characters and a lone LF as one. For a message "ab.\r\n"
        // of five characters, the expected text is the first three.
        const size_t lineBreak = raw.compare(raw.size() - 2, 2, L"\r\n") == 0 ? 2 : 1;
        EXPECT_EQ(raw.substr(0, raw.size() - lineBreak), LibrarySystemText(hr));
        // Other tests build their expected descriptions with SystemTextOf, so the helper is held
        // to the same text as the library here.
        EXPECT_EQ(SystemTextOf(hr), LibrarySystemText(hr));
    }
    // Whatever the platform has for the codes the members answer most.
    for (HRESULT hr : {E_FAIL, E_NOINTERFACE, E_POINTER, E_NOTIMPL, static_cast<HRESULT>(0x80040154L)}) {
        SCOPED_TRACE(std::to_string(static_cast<unsigned long>(hr)));
        // Only the agreement of helper and library is checked for these codes, not the raw
        // message, because a system may have no message for some of them.
        EXPECT_EQ(SystemTextOf(hr), LibrarySystemText(hr));
    }
}

TEST(ErrorTextTest, CodesWithoutAMessageAreUnknownErrorsInUppercaseHex)
{
    // No system has a message for these codes.
    EXPECT_EQ(L"", RawSystemMessage(static_cast<HRESULT>(0x8FFF1234L)));
    // The fallback text writes its digits in uppercase, unlike AppendHr, which gives lowercase
    // digits for codes without a name. Keep the two formats apart when changing either.
    EXPECT_EQ(L"Unknown error 0x8FFF1234", LibrarySystemText(static_cast<HRESULT>(0x8FFF1234L)));
    EXPECT_EQ(L"Unknown error 0xA0040E2F", LibrarySystemText(static_cast<HRESULT>(0xA0040E2FL)));
    EXPECT_EQ(L"Unknown error 0xA0040E2F", SystemTextOf(static_cast<HRESULT>(0xA0040E2FL)));
}

TEST(ErrorTextTest, AttributesTurnDoubleQuotesIntoApostrophesAndNothingElse)
{
    CTextBuffer text;
    // The value read without C++ escapes is "a" & <b> 'c' "", and its four double quotes become
    // apostrophes, so none can end the attribute early. The ampersand and angle bracket stay as
    // they are, so the result is not escaped as XML would require.
    ErrorDescription::AppendAttribute(text, L"Desc", L"\"a\" & <b> 'c' \"\"");
    ErrorDescription::AppendAttribute(text, L"Src", nullptr);
    // Each attribute ends with a blank, which is why the expected text does too. A null value
    // still writes its attribute, with nothing between the quotes.
    EXPECT_EQ(L"Desc=\"'a' & <b> 'c' ''\" Src=\"\" ", std::wstring(text.Text()));
}

TEST(ErrorTextTest, TheHeadlineTokenizerReadsTheFirstDescAndNeverPastTheEnd)
{
    struct Case
    {
        const char* what;
        std::wstring description;
        size_t length; // characters the tokenizer may read
        std::wstring expected;
    };
    // Builds a case in which the tokenizer may read the entire text. The cases with a shorter
    // limit are written out by hand, with their fields in the order of the struct.
    auto whole = [](const std::wstring& text, const std::wstring& expected, const char* what) {
        return Case{what, text, text.size(), expected};
    };
    // The limits used with this text fall at chosen places: the element start takes 8 characters,
    // the blank makes 9, Desc= ends at 14 and the opening quote is the 15th. A limit of 17
    // therefore leaves "ab", 12 ends inside the name Desc, and 5 leaves only "<TQEr".
    const std::wstring cut = L"<TQError Desc=\"abcdef\" HR=\"E_FAIL\" />";
    // Three outcomes are told apart. A text that does not begin with the element name comes back
    // whole, an element without a readable Desc gives an empty headline, and a value without its
    // closing quote gives the characters read so far. The limit of 5 belongs to the first kind,
    // because the name is not complete within it.
    const Case cases[] = {
        whole(L"Plain text, not an element", L"Plain text, not an element", "a plain text is its own headline"),
        whole(L"<TQError Desc=\"first\" HR=\"E_FAIL\" />\r\n<TQError Desc=\"second\" HR=\"E_FAIL\" />", L"first",
              "the first Desc"),
        whole(L"<tqerror DESC=\"lower\" />", L"lower", "letter case is ignored"),
        whole(L"<TQError HR=\"E_FAIL\" Src=\"s\" Desc=\"late\" />", L"late", "Desc after other attributes"),
        whole(L"<TQError Description=\"no\" Desc=\"yes\" />", L"yes", "only the name Desc itself"),
        whole(L" <TQError Desc=\"spaced\" />", L" <TQError Desc=\"spaced\" />",
              "a leading blank: not a TQError text, so its own headline"),
        whole(L"<TQError />\r\n<TQError Desc=\"second\" />", L"", "a carriage return is not skipped"),
        whole(L"<TQError />\n<TQError Desc=\"second\" />", L"second", "a line feed is skipped"),
        whole(L"<TQError Desc", L"", "no equals sign"),
        whole(L"<TQError Desc=", L"", "nothing after the equals sign"),
        whole(L"<TQError Desc=\"", L"", "only the opening quote"),
        whole(L"<TQError Desc=\"unterminated", L"unterminated", "no closing quote"),
        whole(L"<TQError ", L"", "a lone element start"),
        whole(L"<TQError", L"", "the element name alone"),
        whole(L"<TQError />", L"", "an element without attributes"),
        whole(L"<TQError A=\"1\"Desc=\"glued\" />", L"glued", "attributes without a space between"),
        {"the given length ends inside the value", cut, 17, L"ab"},
        {"the given length ends before the equals sign", cut, 12, L""},
        {"the given length ends inside the element start", cut, 5, L"<TQEr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy without a terminating zero: reading past `length` would show.
        std::vector<wchar_t> unterminated(c.description.begin(), c.description.begin() + c.length);
        // The X lies directly behind the permitted range. With a limit of 17, reading one
        // character too many would turn the expected "ab" into "abX".
        unterminated.push_back(L'X');
        CTextBuffer out;
        ErrorDescription::HeadlineText(out, unterminated.data(), c.length);
        // The string is built from Length(), so a wrong length shows even if the characters in
        // front of it are right.
        EXPECT_EQ(c.expected, std::wstring(out.Text(), out.Length()));
    }
}

TEST(TextBufferTest, StaysInItsStartingStorageUntilTheTextOutgrowsIt)
{
    struct Case
    {
        const char* what;
        size_t start;        // starting storage; 0: none
        size_t length;       // characters appended, in one go
        bool onHeap;
        size_t capacity;
    };
    // Text moves to the heap when length plus one exceeds the capacity. The new capacity is the
    // multiple of 512 strictly above length plus one: 32 characters need 33 and get 512, 511 need
    // exactly 512 and get 1024, and 3000 need 3001 and get 3072.
    const Case cases[] = {
        {"fits with its terminating zero", 32, 31, false, 32},
        {"reaching the capacity moves to the heap", 32, 32, true, 512},
        {"the next multiple of 512 above the length plus one", 32, 511, true, 1024},
        {"a long text", 2056, 3000, true, 3072},
        {"no starting storage", 0, 1, true, 512},
        {"no starting storage, long text", 0, 1023, true, 1536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The additional element keeps the vector from being empty when start is 0. The buffer is
        // told only about start elements. The vector is declared before the buffer, so it is
        // destroyed after it and the borrowed storage stays valid.
        std::vector<wchar_t> storage(c.start + 1);
        CTextBuffer buffer(c.start ? storage.data() : nullptr, c.start);
        const std::wstring text(c.length, L'q');
        buffer.Append(text.c_str(), text.size());
        EXPECT_EQ(c.onHeap, buffer.OnHeap());
        EXPECT_EQ(c.capacity, buffer.Capacity());
        // This comparison reads up to the terminating zero, while the Length() check below looks
        // at the stored count, so a missing terminator and a wrong count are both noticed.
        EXPECT_EQ(text, std::wstring(buffer.Text()));
        EXPECT_EQ(c.length, buffer.Length());
    }
}

TEST(TextBufferTest, AppendsKeepTheTextWholeAcrossMoves)
{
    CStackTextBuffer<8> buffer;
    std::wstring expected;
    for (int i = 0; i < 700; ++i) {
        // The running alphabet makes a lost, doubled or misplaced character visible, which a text
        // of equal letters would only show by its length.
        const wchar_t c = static_cast<wchar_t>(L'a' + i % 26);
        buffer.Append(c);
        expected += c;
    }
    EXPECT_EQ(expected, std::wstring(buffer.Text()));
    // By the growth rule in the test above, the eighth character leaves the 8-character storage
    // for 512, and the 512th needs 513 and moves the text to 1024, where all 700 fit.
    EXPECT_EQ(1024u, buffer.Capacity());
    // Assign replaces the 700 characters instead of adding to them. Clear must then leave a
    // readable, zero-terminated empty text, not just a zero length.
    buffer.Assign(L"short");
    EXPECT_EQ(L"short", std::wstring(buffer.Text()));
    buffer.Clear();
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(L"", std::wstring(buffer.Text()));
}

TEST(TextBufferTest, FormattingGrowsToTwiceTheCapacityUntilItFits)
{
    struct Case
    {
        const char* what;
        size_t start;
        size_t argumentLength;
        bool onHeap;
        size_t capacity;
    };
    // The pattern adds four characters to the argument: two brackets, the bar and the 7. An
    // argument of 300 gives 304, so a capacity of 32 doubles through 64, 128 and 256 to 512.
    // Without storage the first size is 512, which holds 104 characters but must double to 1024
    // for 604.
    const Case cases[] = {
        {"fits in the starting storage", 64, 10, false, 64},
        {"one doubling", 32, 40, true, 64},
        {"several doublings", 32, 300, true, 512},
        {"no storage starts at 512", 0, 100, true, 512},
        {"no storage, then doubling", 0, 600, true, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<wchar_t> storage(c.start + 1);
        CTextBuffer buffer(c.start ? storage.data() : nullptr, c.start);
        const std::wstring argument(c.argumentLength, L'z');
        buffer.Format(L"<%ls|%d>", argument.c_str(), 7);
        EXPECT_EQ(L"<" + argument + L"|7>", std::wstring(buffer.Text()));
        EXPECT_EQ(c.onHeap, buffer.OnHeap());
        // Formatting grows differently from Append: 44 characters starting from 32 end at 64 here,
        // where appending them in one go would give 512.
        EXPECT_EQ(c.capacity, buffer.Capacity());
    }
}

} // namespace
