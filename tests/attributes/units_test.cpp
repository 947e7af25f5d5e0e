// GetUnitOptions, SetAttributeToUnits and GetObjectProperties: request texts
// composed from their templates, with identifiers of any sign, texts written
// as attribute content, and requests longer than the fixed buffer sent whole.
// SetObjectProperties and SetAttributeProperties do nothing.
#include "attributetest.h"

namespace {

// Each request helper runs one member against a RecordingWorkspace of its own and returns the text
// it sent, so a test can compare several requests without their records mixing. The helpers check
// for S_OK themselves, and a failure there does not stop the test.
class UnitsTest : public MemberTest
{
protected:
    std::wstring UnitOptionsRequest(LONG oid, BSTR caseName, BSTR attribute, BSTR unitSet)
    {
        RecordingWorkspace recording;
        ScopedBstr result;
        EXPECT_EQ(S_OK, services->GetUnitOptions(recording.Dispatch(), oid, caseName, attribute, unitSet,
                                                 result.Receive()));
        return OnlyRequest(recording);
    }
    std::wstring UnitsRequest(LONG oid, BSTR caseName, BSTR attribute, BSTR unitSet, BSTR option)
    {
        RecordingWorkspace recording;
        ScopedBstr result;
        EXPECT_EQ(S_OK, services->SetAttributeToUnits(recording.Dispatch(), oid, caseName, attribute, unitSet, option,
                                                      result.Receive()));
        return OnlyRequest(recording);
    }
    std::wstring PropertiesRequest(LONG oid)
    {
        RecordingWorkspace recording;
        ScopedBstr result;
        EXPECT_EQ(S_OK, services->GetObjectProperties(recording.Dispatch(), oid, result.Receive()));
        return OnlyRequest(recording);
    }
    static std::wstring OnlyRequest(const RecordingWorkspace& recording)
    {
        const auto requests = recording.Requests();
        EXPECT_EQ(1u, requests.size());
        // The count check does not end the test, and front() on an empty vector is undefined. A
        // missing request therefore comes back as an empty text, which fails the caller's
        // comparison as well.
        return requests.empty() ? std::wstring() : requests.front();
    }
};

TEST_F(UnitsTest, ObjectPropertiesAskForOneObjectWithAnEmptyListAndTwoBlanks)
{
    EXPECT_EQ(L"<GetObjectProperties OID=\"42\" MultipleOIDs=\"\"  />", PropertiesRequest(42));
}

TEST_F(UnitsTest, IdentifiersOfAnySignAreWrittenInDecimal)
{
    ScopedBstr text(L"x");
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit long
    // and the minus sign is not part of the literal. Its eleven characters are the longest decimal
    // text a LONG can give.
    const struct
    {
        LONG oid;
        const wchar_t* digits;
    } cases[] = {{0, L"0"}, {-1, L"-1"}, {-2147483647 - 1, L"-2147483648"}, {2147483647, L"2147483647"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oid);
        const std::wstring oid = std::wstring(L"OID=\"") + c.digits + L"\"";
        EXPECT_EQ(L"<GetObjectProperties " + oid + L" MultipleOIDs=\"\"  />", PropertiesRequest(c.oid));
        EXPECT_EQ(L"<UnitOptions " + oid + L" Case=\"x\" AttrName=\"x\" SetName=\"x\" />",
                  UnitOptionsRequest(c.oid, text.Get(), text.Get(), text.Get()));
        EXPECT_EQ(L"<SetAttributeUnits " + oid + L" Case=\"x\" AttrName=\"x\" SetName=\"x\" Option=\"x\" />",
                  UnitsRequest(c.oid, text.Get(), text.Get(), text.Get(), text.Get()));
    }
}

struct TextPlace
{
    const char* name;
    std::optional<std::wstring> text;
    const wchar_t* written;
};

class UnitTexts : public UnitsTest, public testing::WithParamInterface<TextPlace> {};

TEST_P(UnitTexts, AreWrittenAsAttributeContentInEveryPlace)
{
    ScopedBstr text = GetParam().text ? Text(*GetParam().text) : ScopedBstr();
    ScopedBstr plain(L"p");
    const std::wstring w = GetParam().written;
    // The text stands first in Case alone, then in AttrName and SetName beside a plain Case, so a
    // Case value swapped with one of the others shows up as a misplaced p.
    EXPECT_EQ(L"<UnitOptions OID=\"5\" Case=\"" + w + L"\" AttrName=\"p\" SetName=\"p\" />",
              UnitOptionsRequest(5, text.Get(), plain.Get(), plain.Get()));
    EXPECT_EQ(L"<UnitOptions OID=\"5\" Case=\"p\" AttrName=\"" + w + L"\" SetName=\"" + w + L"\" />",
              UnitOptionsRequest(5, plain.Get(), text.Get(), text.Get()));
    EXPECT_EQ(L"<SetAttributeUnits OID=\"5\" Case=\"" + w + L"\" AttrName=\"" + w + L"\" SetName=\"" + w +
                  L"\" Option=\"" + w + L"\" />",
              UnitsRequest(5, text.Get(), text.Get(), text.Get(), text.Get()));
}

// Escaping touches &, < and the double quote; the apostrophe and > stay, as neither can end a
// double-quoted attribute. An ampersand is escaped even where it starts an entity, so a parser
// gives back the caller's exact characters. Percent signs must pass as data: taken as a format, %s
// and %n would reach for arguments that do not exist. Null and empty both give an empty attribute.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnitTexts,
    testing::Values(TextPlace{"Plain", std::wstring(L"Design"), L"Design"},
                    TextPlace{"Entities", std::wstring(L"A&B<C\"D'E>F"), L"A&amp;B&lt;C&quot;D'E>F"},
                    TextPlace{"AlreadyEscaped", std::wstring(L"&amp;"), L"&amp;amp;"},
                    TextPlace{"Percent", std::wstring(L"%s%d%n"), L"%s%d%n"},
                    TextPlace{"Empty", std::wstring(), L""},
                    TextPlace{"Null", std::nullopt, L""},
                    TextPlace{"EndsAtTheFirstNul", std::wstring(L"Des\0ign", 7), L"Des"}),
    [](const testing::TestParamInfo<TextPlace>& info) { return std::string(info.param.name); });

TEST_F(UnitsTest, RequestsLongerThanTheFixedBufferAreSentWhole)
{
    for (size_t length : {size_t(150), size_t(200), size_t(1) << 20}) {
        SCOPED_TRACE(length);
        const std::wstring value(length, L'c');
        ScopedBstr text = Text(value);
        ScopedBstr plain(L"p");
        const std::wstring options = UnitOptionsRequest(-1, text.Get(), plain.Get(), plain.Get());
        EXPECT_EQ(L"<UnitOptions OID=\"-1\" Case=\"" + value + L"\" AttrName=\"p\" SetName=\"p\" />", options);
        // The long value comes last here, in Option, where the request above had it first, in
        // Case. Together they check that the template's text survives both before and after a long
        // value.
        const std::wstring units = UnitsRequest(-1, plain.Get(), plain.Get(), plain.Get(), text.Get());
        EXPECT_EQ(L"<SetAttributeUnits OID=\"-1\" Case=\"p\" AttrName=\"p\" SetName=\"p\" Option=\"" + value + L"\" />",
                  units);
    }
    // Escaping alone can push a short argument past the buffer.
    const std::wstring quotes(40, L'"');
    ScopedBstr text = Text(quotes);
    std::wstring escaped;
    // A quote becomes the six characters &quot;, so 40 of them grow to 240, and the three places
    // together to 720.
    for (int i = 0; i < 40; ++i) escaped += L"&quot;";
    EXPECT_EQ(L"<UnitOptions OID=\"1\" Case=\"" + escaped + L"\" AttrName=\"" + escaped + L"\" SetName=\"" + escaped +
                  L"\" />",
              UnitOptionsRequest(1, text.Get(), text.Get(), text.Get()));
}

TEST_F(UnitsTest, TheTwoPropertyUpdatesDoNothingAndSucceed)
{
    ScopedBstr text(L"<Properties/>");
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    // The braced list needs a single element type, and a bare nullptr would have its own, hence
    // the cast. Success for an object that is no workspace, and for null, shows that the argument
    // is not even checked.
    for (IDispatch* candidate : {workspace->Dispatch(), notAWorkspace.Get(), static_cast<IDispatch*>(nullptr)}) {
        EXPECT_EQ(S_OK, services->SetObjectProperties(candidate, 42, text.Get()));
        EXPECT_EQ(S_OK, services->SetAttributeProperties(candidate, 42, text.Get(), text.Get()));
        EXPECT_FALSE(TakeErrorObject().has_value());
    }
    // Not even the opening records that Primed lists for the other members may appear.
    EXPECT_TRUE(workspace->Records().empty());
}

} // namespace
