// GetAttributeProperties' optional class view: the values that mean "none",
// values converted to text, values that do not convert; called by name with
// the class view omitted.
#include "attributetest.h"

#include <functional>

namespace {

// Expected source of the error object when the member fails.
const wchar_t kActivity[] = L"TQCExplorerServices::GetAttributeProperties";

Steps ExpectedRecord(const std::wstring& classView, LONG oid = 42, LONG index = 2)
{
    return Join({Primed(L"GetAttributeProperties"),
                {L"StartElement(\"GetAttributeProperties\")",
                 L"AddAttribute(\"OID\", VT_I4 " + std::to_wstring(oid) + L")",
                 L"AddAttribute(\"Name\", VT_BSTR \"Diameter\")", L"AddAttribute(\"CaseName\", VT_BSTR \"Design\")",
                 L"AddAttribute(\"UnitSetName\", VT_BSTR \"SI\")",
                 L"AddAttribute(\"Index\", VT_I4 " + std::to_wstring(index) + L")",
                 L"AddAttribute(\"ClassView\", VT_BSTR " + classView + L")", L"EndElement(\"GetAttributeProperties\")",
                 L"Execute(0)", L"GetResponseXml"}});
}

class GetAttributePropertiesTest : public MemberTest
{
protected:
    // Keep these defaults and texts equal to the ones in ExpectedRecord; the tests compare the two
    // without passing them along.
    HRESULT Call(const VARIANT& classView, BSTR* result, LONG oid = 42, LONG index = 2)
    {
        ScopedBstr name(L"Diameter"), caseName(L"Design"), unitSet(L"SI");
        return services->GetAttributeProperties(workspace->Dispatch(), oid, name.Get(), caseName.Get(), index,
                                                unitSet.Get(), classView, result);
    }
};

// Rows hold a setter instead of a ready VARIANT. Copying a VARIANT copies just the pointer of its
// BSTR, so copied rows would share one string; with a setter each test makes its own.
struct ClassViewCase
{
    const char* name;
    std::function<void(VARIANT&)> set; // fills a cleared variant
    // Includes the surrounding quotes, so that the text "null" and a null BSTR could not be
    // confused.
    const wchar_t* sent;               // the ClassView record value
};

class ClassViews : public GetAttributePropertiesTest, public testing::WithParamInterface<ClassViewCase> {};

TEST_P(ClassViews, AreSentAsText)
{
    ScopedVariant classView;
    GetParam().set(*classView.Receive());
    // Remembered because the member receives the caller's VARIANT by reference and could convert
    // it in place.
    const VARTYPE typeBefore = classView.Get().vt;
    ScopedBstr result;
    EXPECT_EQ(S_OK, Call(classView.Get(), result.Receive()));
    ExpectRecords(ExpectedRecord(GetParam().sent), workspace->Records());
    EXPECT_EQ(L"<Response/>", FromBstr(result.Get()));
    EXPECT_EQ(typeBefore, classView.Get().vt); // read, never changed
}

// Targets of the VT_BYREF rows live at namespace scope, since such a variant stores just an
// address and the target must outlast the setter that stored it.
LONG g_referencedNumber = 17;
// Zero initialization gives vt the value 0, which is VT_EMPTY.
VARIANT g_referencedEmpty = {};
// Returns the address of one static variant, set to VT_NULL on the first call and valid until the
// program ends.
VARIANT* ReferencedNull()
{
    static VARIANT value = [] {
        VARIANT v = {};
        v.vt = VT_NULL;
        return v;
    }();
    return &value;
}

// The first three rows mean "no class view" and are sent as a null text. The others are converted
// to text first, including the reference to an empty variant, which becomes an empty text and not
// null.
INSTANTIATE_TEST_SUITE_P(
    Values, ClassViews,
    testing::Values(ClassViewCase{"Empty", [](VARIANT&) {}, L"null"},
                    ClassViewCase{"Null", [](VARIANT& v) { v.vt = VT_NULL; }, L"null"},
                    ClassViewCase{"Omitted",
                                  [](VARIANT& v) {
                                      // Automation's mark for an omitted optional argument is this
                                      // pair; the type VT_ERROR alone does not say so.
                                      v.vt = VT_ERROR;
                                      v.scode = DISP_E_PARAMNOTFOUND;
                                  },
                                  L"null"},
                    ClassViewCase{"Number",
                                  [](VARIANT& v) {
                                      // The number 3 is sent as the text "3": the record type
                                      // stays VT_BSTR whatever type the caller used.
                                      v.vt = VT_I4;
                                      v.lVal = 3;
                                  },
                                  L"\"3\""},
                    ClassViewCase{"NegativeShort",
                                  [](VARIANT& v) {
                                      // A 16-bit value uses iVal, not lVal; the sign survives the
                                      // conversion, giving "-4".
                                      v.vt = VT_I2;
                                      v.iVal = -4;
                                  },
                                  L"\"-4\""},
                    ClassViewCase{"Text",
                                  [](VARIANT& v) {
                                      // The variant owns this BSTR from here on, and it is freed
                                      // when the variant is cleared.
                                      v.vt = VT_BSTR;
                                      v.bstrVal = SysAllocString(L"Process");
                                  },
                                  L"\"Process\""},
                    ClassViewCase{"TextWithANul",
                                  [](VARIANT& v) {
                                      // Eight characters: 3 + NUL + 4. The attribute value ends at
                                      // the NUL, so "Pro" is sent. Release hands the BSTR over to
                                      // the variant, which would otherwise refer to a freed
                                      // string.
                                      v.vt = VT_BSTR;
                                      v.bstrVal = Text(std::wstring(L"Pro\0cess", 8)).Release();
                                  },
                                  L"\"Pro\""},
                    ClassViewCase{"QuotesAndEntities",
                                  [](VARIANT& v) {
                                      // The record shows the value as handed to AddAttribute,
                                      // before XML escaping: the quote stays bare and the existing
                                      // entity is not escaped a second time.
                                      v.vt = VT_BSTR;
                                      v.bstrVal = SysAllocString(L"a\"b&amp;<c");
                                  },
                                  L"\"a\"b&amp;<c\""},
                    ClassViewCase{"ReferenceToAnEmptyVariant",
                                  [](VARIANT& v) {
                                      // A direct VT_EMPTY is recorded as null, but through a
                                      // reference the same value is converted and recorded as an
                                      // empty text.
                                      v.vt = VT_BYREF | VT_VARIANT;
                                      v.pvarVal = &g_referencedEmpty;
                                  },
                                  L"\"\""},
                    ClassViewCase{"ReferencedNumber",
                                  [](VARIANT& v) {
                                      // The conversion follows the pointer and reads 17 from the
                                      // variable.
                                      v.vt = VT_BYREF | VT_I4;
                                      v.plVal = &g_referencedNumber;
                                  },
                                  L"\"17\""}),
    [](const testing::TestParamInfo<ClassViewCase>& info) { return std::string(info.param.name); });

// A null text is a text, not "no class view": it goes through the platform's
// conversion, which may answer a null or an empty text.
TEST_F(GetAttributePropertiesTest, ANullTextIsConvertedLikeAnyText)
{
    VARIANT classView;
    VariantInit(&classView);
    classView.vt = VT_BSTR;
    ScopedVariant converted;
    // The same conversion is run here to learn the expected value, so the test holds whether the
    // platform answers null or an empty text.
    ASSERT_EQ(S_OK, VariantChangeType(converted.Receive(), &classView, 0, VT_BSTR));
    const BSTR text = converted.Get().bstrVal;
    ScopedBstr result;
    EXPECT_EQ(S_OK, Call(classView, result.Receive()));
    ExpectRecords(ExpectedRecord(text ? L"\"" + FromBstr(text) + L"\"" : L"null"), workspace->Records());
}

TEST_F(GetAttributePropertiesTest, AMegabyteClassViewIsSentWhole)
{
    // 1,048,576 letters without a NUL, so the rule that cuts a text at its first NUL does not
    // shorten it.
    const std::wstring big(1 << 20, L'v');
    ScopedVariant classView = ScopedVariant::Text(big.c_str());
    ScopedBstr result;
    EXPECT_EQ(S_OK, Call(classView.Get(), result.Receive()));
    ExpectRecords(ExpectedRecord(L"\"" + big + L"\""), workspace->Records());
}

TEST_F(GetAttributePropertiesTest, IdentifiersAndIndexesAreSentUnchanged)
{
    // Zero, minus one and both ends of the 32-bit range. The lowest value is written as a
    // subtraction because 2147483648 does not fit a 32-bit long, so its negation would not be a
    // long constant.
    for (LONG value : {LONG(0), LONG(-1), LONG(-2147483647 - 1), LONG(2147483647)}) {
        SCOPED_TRACE(value);
        // A workspace of its own for each value keeps the records of earlier rounds out of the
        // comparison.
        RecordingWorkspace recording;
        ScopedBstr name(L"Diameter"), caseName(L"Design"), unitSet(L"SI");
        ScopedVariant none;
        ScopedBstr result;
        // The value is passed both as the object identifier and as the index, so one call checks
        // both attributes.
        EXPECT_EQ(S_OK, services->GetAttributeProperties(recording.Dispatch(), value, name.Get(), caseName.Get(), value,
                                                         unitSet.Get(), none.Get(), result.Receive()));
        ExpectRecords(ExpectedRecord(L"null", value, value), recording.Records());
    }
}

TEST_F(GetAttributePropertiesTest, TextsAreCopiedUpToTheFirstNulAndNullStaysNull)
{
    ScopedBstr withNul = Text(std::wstring(L"Dia\0meter", 9)), quoted(L"a\"b&amp;<c");
    ScopedVariant none;
    ScopedBstr result;
    EXPECT_EQ(S_OK, services->GetAttributeProperties(workspace->Dispatch(), 1, withNul.Get(), nullptr, 0, quoted.Get(),
                                                     none.Get(), result.Receive()));
    ExpectRecords(Join({Primed(L"GetAttributeProperties"),
                       {L"StartElement(\"GetAttributeProperties\")", L"AddAttribute(\"OID\", VT_I4 1)",
                        L"AddAttribute(\"Name\", VT_BSTR \"Dia\")", L"AddAttribute(\"CaseName\", VT_BSTR null)",
                        L"AddAttribute(\"UnitSetName\", VT_BSTR \"a\"b&amp;<c\")", L"AddAttribute(\"Index\", VT_I4 0)",
                        L"AddAttribute(\"ClassView\", VT_BSTR null)", L"EndElement(\"GetAttributeProperties\")",
                        L"Execute(0)", L"GetResponseXml"}}),
                  workspace->Records());
}

// Values the platform's conversion to text refuses end the member with the
// conversion's code before anything is written; a reference to VT_EMPTY is
// not "no class view" and goes through the conversion too.
struct UnconvertibleCase
{
    const char* name;
    // The setter also receives the test's array, so that an array row can borrow it without
    // creating one that nobody would free.
    std::function<void(VARIANT&, TestArray&)> set;
};

class UnconvertibleClassViews : public GetAttributePropertiesTest,
                                public testing::WithParamInterface<UnconvertibleCase> {};

TEST_P(UnconvertibleClassViews, EndTheMemberWithTheConversionsCode)
{
    TestArray numbers = NewVector(VT_I4, 3);
    // A plain VARIANT, deliberately not cleared: it may borrow the pointer held by numbers, and
    // clearing an array variant would destroy the array that TestArray destroys at the end of the
    // scope.
    VARIANT classView;
    VariantInit(&classView);
    GetParam().set(classView, numbers);
    ScopedVariant probe;
    // The expected code comes from the platform's own conversion. If that succeeded, the row would
    // not test a refusal, so the assertion below ends the test.
    const HRESULT conversion = VariantChangeType(probe.Receive(), &classView, 0, VT_BSTR);
    ASSERT_TRUE(FAILED(conversion)) << std::hex << conversion;

    // Starts with a sentinel, so a member that writes even a null on failure is noticed.
    SentinelBstr result;
    EXPECT_EQ(conversion, Call(classView, result.Out()));
    EXPECT_TRUE(result.Untouched());
    // The call object already exists and has its method when the conversion fails, but no
    // StartElement follows and nothing is executed.
    ExpectRecords(Primed(L"GetAttributeProperties"), workspace->Records());
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(kActivity, error->source);
    // The first line carries the system's text for the code and the code in lower-case hex. The
    // cast to unsigned keeps the bits of a negative HRESULT: 0x80020005 prints as "0x80020005".
    // With the prefix, eight digits and the terminator, 11 of the 16 characters are used.
    EXPECT_EQ(L"<TQError Desc=\"" + SystemTextOf(conversion) + L"\" HR=\"" + [&] {
                  wchar_t hex[16];
                  swprintf(hex, 16, L"0x%lx", static_cast<unsigned long>(conversion));
                  return std::wstring(hex);
              }() + L"\" />",
              DescriptionLines(error->description).at(0));
}

INSTANTIATE_TEST_SUITE_P(
    Values, UnconvertibleClassViews,
    testing::Values(UnconvertibleCase{"ArrayOfNumbers",
                                      [](VARIANT& v, TestArray& numbers) {
                                          // Borrowed from the test's array; the variant does not
                                          // own it.
                                          v.vt = VT_ARRAY | VT_I4;
                                          v.parray = numbers.Get();
                                      }},
                    UnconvertibleCase{"ReferenceToEmpty",
                                      [](VARIANT& v, TestArray&) {
                                          // The type says "reference" with no type behind it,
                                          // which differs from a reference to a variant that is
                                          // empty.
                                          v.vt = VT_BYREF | VT_EMPTY;
                                          v.pvarVal = &g_referencedEmpty;
                                      }},
                    UnconvertibleCase{"ReferenceToANullVariant",
                                      [](VARIANT& v, TestArray&) {
                                          // A direct VT_NULL means "no class view", but behind a
                                          // reference it reaches the conversion, which refuses it.
                                          v.vt = VT_BYREF | VT_VARIANT;
                                          v.pvarVal = ReferencedNull();
                                      }},
                    UnconvertibleCase{"NullInterface", [](VARIANT& v, TestArray&) { v.vt = VT_UNKNOWN; }}),
    [](const testing::TestParamInfo<UnconvertibleCase>& info) { return std::string(info.param.name); });

TEST_F(GetAttributePropertiesTest, AnOmittedClassViewByNameIsSentAsANullText)
{
    DISPID dispid = 0;
    // GetIDsOfNames takes non-const strings but just reads them, so the cast does not lead to a
    // write into the literal.
    LPOLESTR name = const_cast<LPOLESTR>(L"GetAttributeProperties");
    ASSERT_EQ(S_OK, services->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid));
    // The number is part of the interface: a client that stored it calls Invoke without looking
    // the name up again, so it must stay the same.
    EXPECT_EQ(0x60020112, dispid);

    // Arguments in reverse order; the class view is left out.
    ScopedVariant unitSet = ScopedVariant::Text(L"SI"), caseName = ScopedVariant::Text(L"Design"),
                  attribute = ScopedVariant::Text(L"Diameter");
    // Element 5 is the first parameter, the workspace, and element 0 the last one given, the unit
    // set. The elements are shallow copies that are never cleared, so the BSTRs stay with the
    // three ScopedVariants above, which must outlive the Invoke call.
    VARIANT arguments[6];
    arguments[0] = unitSet.Get();
    // The temporary is gone after this statement, but a VT_I4 carries its number inside the
    // variant, so the copy remains valid. A temporary holding text would leave a dangling BSTR
    // here.
    arguments[1] = ScopedVariant::Long(2).Get();
    arguments[2] = caseName.Get();
    arguments[3] = attribute.Get();
    arguments[4] = ScopedVariant::Long(42).Get();
    // No reference is added: the workspace member keeps the object alive during the call.
    arguments[5].vt = VT_DISPATCH;
    arguments[5].pdispVal = workspace->Dispatch();
    // Six positional arguments and no named ones. The result is not among them; Invoke delivers it
    // through its own result parameter.
    DISPPARAMS params = {arguments, nullptr, 6, 0};
    workspace->SetResponse(L"<Properties/>");
    ScopedVariant result;
    EXCEPINFO exception = {};
    EXPECT_EQ(S_OK, services->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                     result.Receive(), &exception, nullptr));
    ExpectRecords(ExpectedRecord(L"null"), workspace->Records());
    // Checked before bstrVal is read, since that union member has a meaning just for a text
    // result.
    ASSERT_EQ(VT_BSTR, result.Get().vt);
    EXPECT_EQ(L"<Properties/>", FromBstr(result.Get().bstrVal));
}

} // namespace
