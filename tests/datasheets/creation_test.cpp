// CreateDatasheets against the recording workspace: the CreateDocuments
// request, pairing by index value, the array checks and the failure paths.
#include "datasheettest.h"

#include <climits>

namespace {

// Failing calls must report this text as the source of the error object, whichever check refused
// them.
const wchar_t kActivity[] = L"TQCExplorerServices::CreateDatasheets";
// This message names no parameter, so objects and templates of more than one dimension give the
// same text, unlike the other array failures.
const wchar_t kDimensionError[] =
    L"<TQError Desc=\"Invalid object/data template array dimentions, show be 1\" HR=\"E_INVALIDARG\" />";

// The record of a successful call, in order, with the request replaced by a placeholder. Any
// change in the sequence of calls to the workspace shows up against this list.
Steps CreateSteps()
{
    return {
        L"CreateServiceCall",
        L"Initialize(0)",
        L"SetServer(\"TQDBDatasheetSvcs.Main\")",
        L"SetMethod(\"CreateDocuments\")",
        L"SetRequestXml(<request>)",
        L"Execute(0)",
        L"GetResponseXml",
    };
}

// What has been recorded when an array check fails: everything up to SetMethod. The checks run
// after the service call is prepared and before SetRequestXml, so a refused call leaves exactly
// these four steps. They are taken by position from CreateSteps, whose first four entries must
// therefore stay the preparation.
Steps CreatePriming()
{
    Steps steps = CreateSteps();
    return Steps(steps.begin(), steps.begin() + 4);
}

// The case and the summary flag are attributes of CreateDocuments itself, so they are sent even
// when there are no datasheets. In that case the element closes itself, which matters because the
// comparison is of text.
std::wstring Envelope(const std::wstring& caseId, const std::wstring& asBuilt, const std::wstring& datasheets)
{
    const std::wstring head = L"<XMLMessage TargetId=\"App\" Status=\"\"><CreateDocuments CaseId=\"" + caseId +
                              L"\" CreateAsBuiltSummary=\"" + asBuilt + L"\"";
    if (datasheets.empty()) return head + L"/></XMLMessage>";
    return head + L">" + datasheets + L"</CreateDocuments></XMLMessage>";
}

// Nothing is escaped here. A test whose template identifier holds markup characters must pass the
// text already escaped, as the case with a&lt;b does.
std::wstring Datasheet(const std::wstring& objectId, const std::wstring& templateId)
{
    return L"<Datasheet ObjectId=\"" + objectId + L"\" TemplateId=\"" + templateId + L"\"/>";
}

class CreateDatasheetsTest : public DatasheetMemberTest
{
protected:
    // Calls the member on a fresh workspace; the result starts as a sentinel.
    HRESULT Create(TestArray& objects, TestArray& templates, LONG caseId = 7, VARIANT_BOOL asBuilt = VARIANT_FALSE)
    {
        return Call([&](IDispatch* w, BSTR* result) {
            return services->CreateDatasheets(w, objects.Address(), templates.Address(), caseId, asBuilt, result);
        });
    }
};

TEST_F(CreateDatasheetsTest, SendsOneCreateDocumentsRequestAndReturnsTheAnswer)
{
    TestArray objects = LongArray(0, {10, 20});
    TestArray templates = TextArray(0, {L"T1", L"T2"});
    // Set before the call, so that the workspace has this text to give when GetResponseXml is
    // reached; the member must hand it back unchanged.
    fresh->SetResponse(L"<XMLMessage><Datasheet DocumentId=\"5\" Status=\"0\"/></XMLMessage>");
    EXPECT_EQ(S_OK, Create(objects, templates, 7, VARIANT_TRUE));
    ExpectRecords(CreateSteps(), WithRequestPlaceholder(fresh->Records()));
    EXPECT_EQ(Envelope(L"7", L"1", Datasheet(L"10", L"T1") + Datasheet(L"20", L"T2")), SentRequest());
    EXPECT_EQ(L"<XMLMessage><Datasheet DocumentId=\"5\" Status=\"0\"/></XMLMessage>", ResultText());
    EXPECT_FALSE(TakeErrorObject().has_value());
}

TEST_F(CreateDatasheetsTest, RequestShapes)
{
    // Objects drive the pairing and look up their template by index value. With objects at 5-6 and
    // templates at 4-7, object 50 at index 5 gets "five" and 60 at index 6 gets "six"; by position
    // 50 would have got "four". Templates without an object are left out silently, so empty
    // ObjectIds succeed even when a template is there.
    const struct {
        const char* name;
        LONG objectLower;
        std::vector<LONG> objects;
        LONG templateLower;
        // Pointers rather than strings, so that a case can hold a null entry. A null template
        // identifier is sent as an empty attribute, just like an empty text.
        std::vector<const wchar_t*> templates;
        LONG caseId;
        // Both -1 and 1 must arrive as "1" in the request: the flag is reduced to 0 or 1 and its
        // number is not passed through.
        VARIANT_BOOL asBuilt;
        // In the escaping case <, >, & and the double quote are replaced, while the apostrophe
        // stays as it is. The attribute is delimited by double quotes, so an apostrophe does no
        // harm there.
        std::wstring expected;
    } cases[] = {
        {"objects 0-1 with templates 0-2: the third template is not sent", 0, {1, 2}, 0, {L"A", L"B", L"C"}, 7, 0,
         Envelope(L"7", L"0", Datasheet(L"1", L"A") + Datasheet(L"2", L"B"))},
        {"pairs go by index value", 5, {50, 60}, 4, {L"four", L"five", L"six", L"seven"}, 7, 0,
         Envelope(L"7", L"0", Datasheet(L"50", L"five") + Datasheet(L"60", L"six"))},
        {"empty ObjectIds", 0, {}, 0, {L"A"}, 7, 0, Envelope(L"7", L"0", L"")},
        {"empty both", 0, {}, 0, {}, 7, 0, Envelope(L"7", L"0", L"")},
        {"bCreateAsBuilt -1 gives 1", 0, {1}, 0, {L"A"}, 7, -1, Envelope(L"7", L"1", Datasheet(L"1", L"A"))},
        {"bCreateAsBuilt 1 gives 1", 0, {1}, 0, {L"A"}, 7, 1, Envelope(L"7", L"1", Datasheet(L"1", L"A"))},
        {"bCreateAsBuilt 0 gives 0", 0, {1}, 0, {L"A"}, 7, 0, Envelope(L"7", L"0", Datasheet(L"1", L"A"))},
        {"nCaseId -1 and object -1", 0, {-1}, 0, {L"A"}, -1, 0, Envelope(L"-1", L"0", Datasheet(L"-1", L"A"))},
        {"< and & escaped in TemplateId", 0, {1, 2}, 0, {L"a<b", L"c&d\"e'f>g"}, 7, 0,
         Envelope(L"7", L"0", Datasheet(L"1", L"a&lt;b") + Datasheet(L"2", L"c&amp;d&quot;e'f&gt;g"))},
        {"empty and null template identifiers are sent empty", 0, {1, 2}, 0, {L"", nullptr}, 7, 0,
         Envelope(L"7", L"0", Datasheet(L"1", L"") + Datasheet(L"2", L""))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestArray objects = LongArray(c.objectLower, c.objects);
        TestArray templates = TextArray(c.templateLower, c.templates);
        EXPECT_EQ(S_OK, Create(objects, templates, c.caseId, c.asBuilt));
        EXPECT_EQ(c.expected, SentRequest());
    }
}

std::wstring ArgumentFailure(const std::wstring& message)
{
    return L"<TQError Desc=\"" + message + L"\" HR=\"E_INVALIDARG\" />";
}

TEST_F(CreateDatasheetsTest, AnObjectIndexOutsideTheTemplatesFailsNamingTheIndexAndSendsNothing)
{
    // The message names the first object index that has no template. In the last case the objects
    // lie at 2147483646 and 2147483647 and the templates at 2147483645 and 2147483646: the first
    // object finds its template, and the second fails at the top of the range. With no templates
    // at all, index 0 fails already.
    const struct {
        const char* name;
        LONG objectLower;
        ULONG objects;
        LONG templateLower;
        ULONG templates;
        const wchar_t* index;
    } cases[] = {
        {"objects 0-2 with templates 0-1", 0, 3, 0, 2, L"2"},
        {"objects 5-6 with templates 0-1", 5, 2, 0, 2, L"5"},
        {"objects 0-1 with no templates", 0, 2, 0, 0, L"0"},
        {"objects -1-0 with templates 0-1", -1, 2, 0, 2, L"-1"},
        {"objects from the lowest index with templates 0-1", LONG(INT_MIN), 1, 0, 2, L"-2147483648"},
        {"objects at the highest index with templates 0-1", LONG(INT_MAX), 1, 0, 2, L"2147483647"},
        {"objects up to the highest index with templates below it", LONG(INT_MAX) - 1, 2, LONG(INT_MAX) - 2, 2,
         L"2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One value repeated: the outcome depends on bounds, and the message must quote the index,
        // not the 42 stored there.
        TestArray objects = LongArray(c.objectLower, std::vector<LONG>(c.objects, 42));
        TestArray templates = TextArray(c.templateLower, std::vector<const wchar_t*>(c.templates, L"T"));
        EXPECT_EQ(E_INVALIDARG, Create(objects, templates));
        // Objects paired before the failing one must not be sent either; a request is all or
        // nothing.
        ExpectNothingSent(CreatePriming(), kActivity,
                          ArgumentFailure(L"datasheetTemplateIds has no element at index " + std::wstring(c.index) +
                                          L", an index of ObjectIds"));
    }
}

TEST_F(CreateDatasheetsTest, ObjectsAndTemplatesAtTheEndsOfTheIndexRangePair)
{
    // The counterpart of the failures above: at the ends of the range equal bounds must pair. From
    // INT_MAX - 1 the second element sits at INT_MAX, where a signed counter that is raised once
    // more before its loop test would overflow. From INT_MIN, taking one from the lower bound
    // would.
    const struct {
        const char* name;
        LONG lower;
    } cases[] = {
        {"from the lowest index", LONG(INT_MIN)},
        {"up to the highest index", LONG(INT_MAX) - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestArray objects = LongArray(c.lower, {10, 20});
        TestArray templates = TextArray(c.lower, {L"A", L"B"});
        EXPECT_EQ(S_OK, Create(objects, templates));
        EXPECT_EQ(Envelope(L"7", L"0", Datasheet(L"10", L"A") + Datasheet(L"20", L"B")), SentRequest());
    }
}

TEST_F(CreateDatasheetsTest, NullAndWrongTypeArraysFailThroughTheOtherExceptionPathNamingTheParameter)
{
    const std::wstring nullObjects = ArgumentFailure(L"ObjectIds: the array is null");
    const std::wstring nullTemplates = ArgumentFailure(L"datasheetTemplateIds: the array is null");
    const std::wstring objectsType =
        ArgumentFailure(L"ObjectIds: the array does not hold elements of the expected type");
    const std::wstring templatesType =
        ArgumentFailure(L"datasheetTemplateIds: the array does not hold elements of the expected type");
    // The objects are checked completely before the templates are looked at. The last case shows
    // it: objects of the wrong type together with null templates report the objects' type, not the
    // missing templates. A change in the order of the two copies would alter which parameter is
    // named.
    const struct {
        const char* name;
        // Each function makes a new array for its case. VT_INT, texts and variants all fail with
        // one message, which does not tell the types apart.
        std::function<TestArray()> objects;
        std::function<TestArray()> templates;
        std::wstring description;
    } cases[] = {
        {"null objects", [] { return TestArray(); }, [] { return TextArray(0, {L"T"}); }, nullObjects},
        {"null templates", [] { return LongArray(0, {1}); }, [] { return TestArray(); }, nullTemplates},
        {"both null: the objects are looked at first", [] { return TestArray(); }, [] { return TestArray(); },
         nullObjects},
        {"objects of VT_INT", [] { return IntArray(0, {1}); }, [] { return TextArray(0, {L"T"}); }, objectsType},
        {"objects of texts", [] { return TextArray(0, {L"1"}); }, [] { return TextArray(0, {L"T"}); }, objectsType},
        {"objects of variants", [] { return TestArray(SafeArrayCreateVector(VT_VARIANT, 0, 1)); },
         [] { return TextArray(0, {L"T"}); }, objectsType},
        {"templates of VT_I4", [] { return LongArray(0, {1}); }, [] { return LongArray(0, {1}); }, templatesType},
        {"templates of variants", [] { return LongArray(0, {1}); },
         [] { return TestArray(SafeArrayCreateVector(VT_VARIANT, 0, 1)); }, templatesType},
        {"null templates and objects of VT_INT", [] { return IntArray(0, {1}); }, [] { return TestArray(); },
         objectsType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestArray objects = c.objects();
        TestArray templates = c.templates();
        EXPECT_EQ(E_INVALIDARG, Create(objects, templates));
        ExpectNothingSent(CreatePriming(), kActivity, c.description);
    }
    // A null SAFEARRAY** itself.
    TestArray objects = LongArray(0, {1});
    TestArray templates = TextArray(0, {L"T"});
    // A null reference must give the same message as a reference to a null array, so a caller sees
    // one failure for both.
    EXPECT_EQ(E_INVALIDARG, Call([&](IDispatch* w, BSTR* result) {
                  return services->CreateDatasheets(w, nullptr, templates.Address(), 7, 0, result);
              }));
    ExpectNothingSent(CreatePriming(), kActivity, nullObjects);
    // The objects are valid here, so that the check gets as far as the templates.
    EXPECT_EQ(E_INVALIDARG, Call([&](IDispatch* w, BSTR* result) {
                  return services->CreateDatasheets(w, objects.Address(), nullptr, 7, 0, result);
              }));
    ExpectNothingSent(CreatePriming(), kActivity, nullTemplates);
}

// Bounds that claim more data than the 32 bits the platform counts an array's
// data size in, as a size overflow at creation leaves them (the data holds
// the size cut to 32 bits), and text arrays laid out for the other width, are
// refused before anything is copied or read: the same failure in both widths.
TEST_F(CreateDatasheetsTest, ArraysWhoseDataIsNotWhatTheirBoundsAndTypeSayAreNotRead)
{
    // For 4-byte elements the product is 0x100000004, which cut to 32 bits is 4; for 8-byte
    // elements it is 0x200000008, cut to 8. Either way that is the size of one element, and one
    // element is what the arrays below really hold.
    const ULONG kBeyond32Bits = 0x40000001; // times 4 or 8 bytes: more than 32 bits hold
    // The size of a text pointer in the width this test is not built for: 4 in a 64-bit build, 8
    // in a 32-bit one.
    const ULONG kOtherWidthPointer = sizeof(BSTR) == 8 ? 4 : 8;
    const struct {
        const char* name;
        // One array is altered at a time while the other stays valid, so the parameter named in
        // the message must be the altered one.
        bool objects;           // the change is made to ObjectIds, else to datasheetTemplateIds
        ULONG elements;         // 0: the bounds stay
        ULONG elementSize;      // 0: the element size stays
        std::wstring description;
    } cases[] = {
        {"objects whose data size overflowed", true, kBeyond32Bits, 0,
         ArgumentFailure(L"ObjectIds: the array cannot be read")},
        {"templates whose data size overflowed", false, kBeyond32Bits, 0,
         ArgumentFailure(L"datasheetTemplateIds: the array cannot be read")},
        {"templates laid out for the other width", false, 0, kOtherWidthPointer,
         ArgumentFailure(L"datasheetTemplateIds: the array does not hold elements of the expected type")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestArray objects = LongArray(0, {10});
        TestArray templates = TextArray(0, {L"T"});
        SAFEARRAY* changed = c.objects ? objects.Get() : templates.Get();
        // Copying the structure saves the first bound along with the element size. That is enough
        // because these arrays have one dimension.
        const SAFEARRAY original = *changed;
        if (c.elements) changed->rgsabound[0].cElements = c.elements;
        if (c.elementSize) changed->cbElements = c.elementSize;
        // The result is kept and judged only after the descriptor is restored.
        const HRESULT hr = Create(objects, templates);
        *changed = original; // so that the array is destroyed as it was made
        EXPECT_EQ(E_INVALIDARG, hr);
        ExpectNothingSent(CreatePriming(), kActivity, c.description);
    }
}

TEST_F(CreateDatasheetsTest, ArraysOfMoreThanOneDimensionFailWithTheDimensionMessage)
{
    {
        SCOPED_TRACE("two-dimensional templates");
        TestArray objects = LongArray(0, {1, 2});
        // The objects are valid and of one dimension here, and in the block below the templates
        // are, so either array alone is enough to cause the failure.
        TestArray templates = TwoDimensionalTextArray(0, 2);
        EXPECT_EQ(E_INVALIDARG, Create(objects, templates));
        ExpectNothingSent(CreatePriming(), kActivity, kDimensionError);
    }
    {
        SCOPED_TRACE("two-dimensional objects");
        TestArray objects = TwoDimensionalLongArray();
        TestArray templates = TextArray(0, {L"A", L"B"});
        EXPECT_EQ(E_INVALIDARG, Create(objects, templates));
        ExpectNothingSent(CreatePriming(), kActivity, kDimensionError);
    }
}

TEST_F(CreateDatasheetsTest, ArraysOfEveryShapeGiveTheRequestOrInvalidArgument)
{
    // The templates stay fixed while the objects run through 7 types, 3 dimension counts, 5 lower
    // bounds and 3 lengths, 315 combinations. The outcome expected for each is worked out from the
    // rules instead of being listed.
    TestArray templates = TextArray(-1, {L"m", L"z", L"o", L"t"}); // indices -1 to 2
    const VARTYPE types[] = {VT_I2, VT_I4, VT_INT, VT_UI4, VT_R8, VT_BSTR, VT_VARIANT};
    for (VARTYPE type : types) {
        for (UINT dimensions : {1u, 2u, 3u}) {
            for (LONG lower : {-2, -1, 0, 2, 3}) {
                for (ULONG count : {0ul, 1ul, 2ul}) {
                    SCOPED_TRACE("type " + std::to_string(type) + ", dimensions " + std::to_string(dimensions) +
                                 ", lower " + std::to_string(lower) + ", count " + std::to_string(count));
                    // SafeArrayCreate reads as many entries as there are dimensions, so the later
                    // bounds are ignored for one dimension. The varying bound belongs to the
                    // first.
                    SAFEARRAYBOUND bounds[3] = {{count, lower}, {2, 0}, {1, 0}};
                    TestArray objects(SafeArrayCreate(type, dimensions, bounds));
                    ASSERT_NE(nullptr, objects.Get());
                    // The last index is lower + count - 1. Lower bound 2 with one object ends at 2
                    // and fits; with two objects it ends at 3 and does not. Without objects no
                    // index is looked up, so any lower bound fits. The cast keeps the sum signed:
                    // added to a ULONG, a lower bound of -1 would wrap to a huge value.
                    const bool fits = count == 0 || (lower >= -1 && lower + static_cast<LONG>(count) - 1 <= 2);
                    const bool valid = type == VT_I4 && dimensions == 1 && fits;
                    const HRESULT hr = Create(objects, templates);
                    if (valid) {
                        EXPECT_EQ(S_OK, hr);
                        std::wstring datasheets;
                        const wchar_t* names[] = {L"m", L"z", L"o", L"t"};
                        // A new array is filled with zeros, so the object identifiers are "0".
                        // Adding 1 maps template index -1 to names[0]; lower bound 0 with two
                        // objects gives "z" and "o".
                        for (ULONG i = 0; i < count; ++i) datasheets += Datasheet(L"0", names[lower + 1 + static_cast<LONG>(i)]);
                        EXPECT_EQ(Envelope(L"7", L"0", datasheets), SentRequest());
                    } else {
                        // The element type is checked as the array is copied, the
                        // dimensions after both copies, the index as it is paired.
                        const LONG missing = lower < -1 ? lower : 3;
                        // The order of these conditions is the order of the checks, so an array
                        // wrong in several ways reports its type first, and does so even when it
                        // is empty. The missing index is the lower bound when that is -2, since
                        // the first object fails. Otherwise it is 3: from 2 the first object still
                        // pairs, and from 3 the first one fails.
                        const std::wstring description =
                            type != VT_I4 ? ArgumentFailure(L"ObjectIds: the array does not hold elements of the "
                                                            L"expected type")
                            : dimensions != 1
                                ? std::wstring(kDimensionError)
                                : ArgumentFailure(L"datasheetTemplateIds has no element at index " +
                                                  std::to_wstring(missing) + L", an index of ObjectIds");
                        EXPECT_EQ(E_INVALIDARG, hr);
                        ExpectNothingSent(CreatePriming(), kActivity, description);
                    }
                }
            }
        }
    }
}

TEST_F(CreateDatasheetsTest, TheCallersArraysAreLeftAsTheyWere)
{
    TestArray objects = LongArray(3, {10, 20});
    TestArray templates = TextArray(3, {L"A", L"B"});
    // Kept to show that the call, which receives the address of the array pointer, does not
    // replace the array.
    SAFEARRAY* objectArray = objects.Get();
    EXPECT_EQ(S_OK, Create(objects, templates));
    EXPECT_EQ(objectArray, objects.Get());
    // A lock left behind would keep the caller from destroying or resizing the array, as the
    // platform refuses both while the count is above zero.
    EXPECT_EQ(0u, objects.Get()->cLocks);
    EXPECT_EQ(0u, templates.Get()->cLocks);
    // The arrays start at 3, so index 4 is the second text. Reading it shows that the elements
    // survive the call.
    LONG index = 4;
    ScopedBstr text;
    ASSERT_EQ(S_OK, SafeArrayGetElement(templates.Get(), &index, text.Receive()));
    EXPECT_EQ(L"B", FromBstr(text.Get()));
}

// Null arrays would fail with E_INVALIDARG if they were looked at, so getting E_NOINTERFACE proves
// the order of the checks.
TEST_F(CreateDatasheetsTest, WithoutIWorkspaceFailsWithENoInterfaceBeforeAnyArrayIsRead)
{
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    // The member is called directly because Create would supply a workspace of its own. The cast
    // gives the list a single element type.
    for (IDispatch* candidate : {static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
        SentinelBstr result;
        // Null arrays too: the workspace is looked at first.
        EXPECT_EQ(E_NOINTERFACE, services->CreateDatasheets(candidate, nullptr, nullptr, 7, 0, result.Out()));
        // On failure the output must keep the value it held before the call; the text is shown if
        // it was overwritten.
        EXPECT_TRUE(result.Untouched()) << Narrow(result.Text());
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(kActivity, error->source);
        EXPECT_EQ(L"<TQError Desc=\"" + SystemTextOf(E_NOINTERFACE) + L"\" HR=\"E_NOINTERFACE\" />", error->description);
    }
}

// The call both sweeps repeat. Its arrays and sentinel are local, so one run cannot affect the
// next. Two objects make the request hold two Datasheet elements, and VARIANT_TRUE has to appear
// as "1" in the text DomFaultSweep expects.
HRESULT CallCreate(ITQCExplorerServices* services, IDispatch* pWorkspace, bool& untouched)
{
    TestArray objects = LongArray(0, {10, 20});
    TestArray templates = TextArray(0, {L"T1", L"T2"});
    SentinelBstr result;
    const HRESULT hr =
        services->CreateDatasheets(pWorkspace, objects.Address(), templates.Address(), 7, VARIANT_TRUE, result.Out());
    untouched = result.Untouched();
    return hr;
}

TEST_F(CreateDatasheetsTest, FaultSweep)
{
    bool untouched = false;
    // A run without a fault comes first and stops the test if it fails, since a sweep over a call
    // that is broken anyway would say nothing about faults.
    ASSERT_EQ(S_OK, CallCreate(services.Get(), workspace->Dispatch(), untouched));
    RunFaultSweep({CallCreate, CreateSteps(), kActivity, nullptr});
}

TEST_F(CreateDatasheetsTest, DomFaultSweep)
{
    // The expected request must match what CallCreate passes. The list names the request's
    // attributes with variant types: the case as VT_I4, the summary flag as VT_INT and the
    // template identifier as VT_BSTR.
    RunDomFaultSweep({CallCreate, Envelope(L"7", L"1", Datasheet(L"10", L"T1") + Datasheet(L"20", L"T2")),
                      CreatePriming(), kActivity,
                      {L"XMLMessage.Status VT_BSTR", L"XMLMessage.TargetId VT_BSTR", L"CreateDocuments.CaseId VT_I4",
                       L"CreateDocuments.CreateAsBuiltSummary VT_INT", L"Datasheet.ObjectId VT_I4",
                       L"Datasheet.TemplateId VT_BSTR"}});
}

} // namespace
