// The datasheet listings and filters against the recording workspace: exact
// call records and request texts, failures, and the request shapes.
#include "datasheettest.h"

#include <climits>

namespace {

// Builds the seven records a successful datasheet call leaves, in call order. The request argument
// is the whole fifth record, not just the XML, so a caller can pass SetRequestXml with quoted
// text, with null, or with a placeholder for requests whose text is compared separately.
Steps DatasheetSteps(const wchar_t* method, const std::wstring& request)
{
    return {
        L"CreateServiceCall",
        L"Initialize(0)",
        L"SetServer(\"TQDBDatasheetSvcs.Main\")",
        std::wstring(L"SetMethod(\"") + method + L"\")",
        request,
        L"Execute(0)",
        L"GetResponseXml",
    };
}

Steps Priming(const wchar_t* method)
{
    // The request can be empty because the cut after four records falls just before it. What
    // remains, CreateServiceCall to SetMethod, is the trace expected when a member fails while it
    // is still preparing its request.
    Steps steps = DatasheetSteps(method, L"");
    return Steps(steps.begin(), steps.begin() + 4);
}

// Both methods that GetFilters can choose are expected to send exactly this text, so the flag
// changes the SetMethod record and nothing else.
const wchar_t kFiltersRequest[] =
    L"<XMLMessage TargetId=\"1\" Status=\"2\"><ListDatasheetFilters PageId=\"-1\" FieldId=\"-1\"/></XMLMessage>";

// Takes the identifier as text, so the expected request doesn't depend on any number formatting
// that the member might share. The text goes in unescaped, which is enough for the decimal digits
// and minus sign passed here.
std::wstring ObjectDatasheetsRequest(const std::wstring& oid)
{
    return L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByObject><ObjectId>" + oid +
           L"</ObjectId></ListDatasheetsByObject></XMLMessage>";
}

// Adds nothing to MemberTest, whose services and workspace the tests use directly. Free helpers in
// this namespace are not members of the fixture and must be handed both.
class DatasheetListingTest : public MemberTest {};

// --- ListObjectDatasheets ---------------------------------------------------

TEST_F(DatasheetListingTest, ListObjectDatasheetsSendsTheLiteralEnvelopeAndReturnsTheAnswer)
{
    workspace->SetResponse(L"<XMLMessage><Datasheet Status=\"1\"/></XMLMessage>");
    ScopedBstr result;
    EXPECT_EQ(S_OK, services->ListObjectDatasheets(workspace->Dispatch(), 812, result.Receive()));
    ExpectRecords(DatasheetSteps(L"ListDatasheetsByObject",
                                 L"SetRequestXml(\"" + ObjectDatasheetsRequest(L"812") + L"\")"),
                  workspace->Records());
    EXPECT_EQ(L"<XMLMessage><Datasheet Status=\"1\"/></XMLMessage>", FromBstr(result.Get()));
    // Success is also judged by the absence of an error object, so a member that returns S_OK but
    // leaves error information behind fails here.
    EXPECT_FALSE(TakeErrorObject().has_value());
}

TEST_F(DatasheetListingTest, ListObjectDatasheetsWritesIdentifiersInSignedDecimal)
{
    // The cases cover both ends of the 32-bit range and zero. The lowest value is written as
    // -2147483647 - 1 because 2147483648 doesn't fit a LONG, and the minus sign would only be
    // applied after the literal had taken another type.
    const struct {
        LONG oid;
        const wchar_t* text;
    } cases[] = {{-7, L"-7"}, {-1, L"-1"}, {0, L"0"}, {2147483647, L"2147483647"}, {-2147483647 - 1, L"-2147483648"}};
    for (const auto& c : cases) {
        // A new workspace for each case keeps the request count at one, so Requests()[0] is the
        // text of this case and not of the previous one.
        RecordingWorkspace fresh;
        ScopedBstr result;
        EXPECT_EQ(S_OK, services->ListObjectDatasheets(fresh.Dispatch(), c.oid, result.Receive()));
        ASSERT_EQ(1u, fresh.Requests().size());
        EXPECT_EQ(ObjectDatasheetsRequest(c.text), fresh.Requests()[0]);
    }
}

TEST_F(DatasheetListingTest, ListObjectDatasheetsFaultSweep)
{
    // The callback makes one complete call and reports through untouched whether the result was
    // left alone. The identifier -7 appears both in the call and in the expected request and must
    // be changed in both. The closing nullptr stands where other sweeps pass a function that sets
    // up the workspace.
    RunFaultSweep({[](ITQCExplorerServices* services, IDispatch* pWorkspace, bool& untouched) {
                       SentinelBstr result;
                       const HRESULT hr = services->ListObjectDatasheets(pWorkspace, -7, result.Out());
                       untouched = result.Untouched();
                       return hr;
                   },
                   DatasheetSteps(L"ListDatasheetsByObject",
                                  L"SetRequestXml(\"" + ObjectDatasheetsRequest(L"-7") + L"\")"),
                   L"TQCExplorerServices::ListObjectDatasheets", nullptr});
}

// --- ListDatasheetTemplates -------------------------------------------------

TEST_F(DatasheetListingTest, ListDatasheetTemplatesSendsANullRequest)
{
    // Text, an empty string and no string at all are three different answers here. Each element
    // spells out std::optional because the braced list needs one common type for its elements.
    for (const auto& response : {std::optional<std::wstring>(L"<Templates><Template TemplateId=\"T\"/></Templates>"),
                                 std::optional<std::wstring>(L""), std::optional<std::wstring>()}) {
        RecordingWorkspace fresh;
        fresh.SetResponse(response);
        SentinelBstr result;
        EXPECT_EQ(S_OK, services->ListDatasheetTemplates(fresh.Dispatch(), result.Out()));
        ExpectRecords(DatasheetSteps(L"ListTemplates", L"SetRequestXml(null)"), fresh.Records());
        if (response) {
            EXPECT_EQ(*response, result.Text());
            // COM convention treats a null BSTR as an empty string, so comparing text could not
            // tell the two apart. The pointer checks do: an empty answer must come back as a real,
            // zero-length string, and a null answer as null.
            EXPECT_NE(nullptr, result.Get());
        } else {
            EXPECT_EQ(nullptr, result.Get());
        }
    }
}

TEST_F(DatasheetListingTest, ListDatasheetTemplatesFaultSweep)
{
    RunFaultSweep({[](ITQCExplorerServices* services, IDispatch* pWorkspace, bool& untouched) {
                       SentinelBstr result;
                       const HRESULT hr = services->ListDatasheetTemplates(pWorkspace, result.Out());
                       untouched = result.Untouched();
                       return hr;
                   },
                   DatasheetSteps(L"ListTemplates", L"SetRequestXml(null)"),
                   L"TQCExplorerServices::ListDatasheetTemplates", nullptr});
}

// --- GetFilters -------------------------------------------------------------

TEST_F(DatasheetListingTest, GetFiltersChoosesTheMethodAndSendsTheSameText)
{
    // Any value other than VARIANT_FALSE in this table selects GetConfigurations. VARIANT_TRUE is
    // -1, so the case 1 fails a member that compares with VARIANT_TRUE, and 0x4000, whose low byte
    // is zero, fails one that narrows the flag to a byte.
    const struct {
        VARIANT_BOOL flag;
        const wchar_t* method;
    } cases[] = {{VARIANT_TRUE, L"GetConfigurations"},
                 {1, L"GetConfigurations"},
                 {static_cast<VARIANT_BOOL>(0x4000), L"GetConfigurations"},
                 {VARIANT_FALSE, L"ListDatasheetFilters"}};
    for (const auto& c : cases) {
        RecordingWorkspace fresh;
        fresh.SetResponse(L"<Filters/>");
        ScopedBstr result;
        EXPECT_EQ(S_OK, services->GetFilters(fresh.Dispatch(), c.flag, result.Receive()));
        ExpectRecords(DatasheetSteps(c.method, L"SetRequestXml(\"" + std::wstring(kFiltersRequest) + L"\")"),
                      fresh.Records());
        EXPECT_EQ(L"<Filters/>", FromBstr(result.Get()));
    }
}

TEST_F(DatasheetListingTest, GetFiltersFaultSweep)
{
    // The sweep passes VARIANT_TRUE, so the expected records name GetConfigurations. The flag and
    // the method name have to be changed together.
    RunFaultSweep({[](ITQCExplorerServices* services, IDispatch* pWorkspace, bool& untouched) {
                       SentinelBstr result;
                       const HRESULT hr = services->GetFilters(pWorkspace, VARIANT_TRUE, result.Out());
                       untouched = result.Untouched();
                       return hr;
                   },
                   DatasheetSteps(L"GetConfigurations", L"SetRequestXml(\"" + std::wstring(kFiltersRequest) + L"\")"),
                   L"TQCExplorerServices::GetFilters", nullptr});
}

// --- ListDatasheetsByTemplate -----------------------------------------------

HRESULT ListByTemplate(ITQCExplorerServices* services, RecordingWorkspace& workspace, TestArray& templates,
                       ScopedBstr& result)
{
    // The member takes the array by reference, as SAFEARRAY**, hence Address(). The TestArray
    // stays with the test, which can still inspect or reuse it after the call.
    return services->ListDatasheetsByTemplate(workspace.Dispatch(), templates.Address(), result.Receive());
}

TEST_F(DatasheetListingTest, ListDatasheetsByTemplateSendsTheEnvelopeWithOneTemplateIdPerElement)
{
    workspace->SetResponse(L"<Datasheets/>");
    TestArray templates = TextArray(0, {L"T-100", L"T-200"});
    ScopedBstr result;
    EXPECT_EQ(S_OK, ListByTemplate(services.Get(), *workspace, templates, result));
    // The records are compared with a placeholder in place of the request, which is then checked
    // on its own in canonical form. That way the test fixes the content of the document and not
    // the details of its serialisation.
    ExpectRecords(DatasheetSteps(L"ListDatasheetsByTemplate", L"SetRequestXml(<request>)"),
                  WithRequestPlaceholder(workspace->Records()));
    ASSERT_EQ(1u, workspace->Requests().size());
    EXPECT_EQ(L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByTemplate>"
              L"<TemplateId>T-100</TemplateId><TemplateId>T-200</TemplateId>"
              L"</ListDatasheetsByTemplate></XMLMessage>",
              CanonicalXml(workspace->Requests()[0]));
    EXPECT_EQ(L"<Datasheets/>", FromBstr(result.Get()));
    EXPECT_FALSE(TakeErrorObject().has_value());
}

TEST_F(DatasheetListingTest, ListDatasheetsByTemplateRequestShapes)
{
    const std::wstring head = L"<XMLMessage TargetId=\"App\" Status=\"\">";
    // The lower bounds 1 and -2 catch a loop that counts from 0: three texts from 1 occupy indexes
    // 1 to 3, two texts from -2 occupy -2 and -1. No templates still gives the
    // ListDatasheetsByTemplate element, only empty. In element text the quotation marks stay as
    // they are, while <, & and > appear as entities. A null identifier is neither skipped nor
    // refused; it yields an empty TemplateId just as L"" does, so the number of elements matches
    // the array.
    const struct {
        const char* name;
        LONG lower;
        std::vector<const wchar_t*> texts;
        std::wstring expected;
    } cases[] = {
        {"zero templates", 0, {}, head + L"<ListDatasheetsByTemplate/></XMLMessage>"},
        {"bounds 1 to 3 in index order", 1, {L"A", L"B", L"C"},
         head + L"<ListDatasheetsByTemplate><TemplateId>A</TemplateId><TemplateId>B</TemplateId>"
                L"<TemplateId>C</TemplateId></ListDatasheetsByTemplate></XMLMessage>"},
        {"negative bounds", -2, {L"A", L"B"},
         head + L"<ListDatasheetsByTemplate><TemplateId>A</TemplateId><TemplateId>B</TemplateId>"
                L"</ListDatasheetsByTemplate></XMLMessage>"},
        {"< and & escaped in the element text", 0, {L"a<b&c", L"x>\"y'"},
         head + L"<ListDatasheetsByTemplate><TemplateId>a&lt;b&amp;c</TemplateId><TemplateId>x&gt;\"y'</TemplateId>"
                L"</ListDatasheetsByTemplate></XMLMessage>"},
        {"empty and null identifiers are sent empty", 0, {L"", nullptr},
         head + L"<ListDatasheetsByTemplate><TemplateId/><TemplateId/></ListDatasheetsByTemplate></XMLMessage>"},
    };
    for (const auto& c : cases) {
        // All shapes share one test body, so the trace is what names the failing case in the
        // output.
        SCOPED_TRACE(c.name);
        RecordingWorkspace fresh;
        TestArray templates = TextArray(c.lower, c.texts);
        ScopedBstr result;
        EXPECT_EQ(S_OK, ListByTemplate(services.Get(), fresh, templates, result));
        ASSERT_EQ(1u, fresh.Requests().size());
        EXPECT_EQ(c.expected, CanonicalXml(fresh.Requests()[0]));
    }
}

TEST_F(DatasheetListingTest, ListDatasheetsByTemplateCutsATemplateAtItsFirstNul)
{
    TestArray templates = TextArray(0, {L"T"});
    LONG index = 0;
    ScopedBstr withNul;
    // The explicit length 9 counts T, 1, the NUL and the six letters of "hidden"; an allocation
    // that looks for the terminator would stop after T1 and the test would prove nothing.
    withNul.Reset(SysAllocStringLen(L"T1\0hidden", 9));
    // SafeArrayPutElement stores its own copy of a BSTR and releases the element it replaces, so
    // withNul still owns its string and the earlier T is not leaked.
    ASSERT_EQ(S_OK, SafeArrayPutElement(templates.Get(), &index, withNul.Get()));
    ScopedBstr result;
    EXPECT_EQ(S_OK, ListByTemplate(services.Get(), *workspace, templates, result));
    ASSERT_EQ(1u, workspace->Requests().size());
    EXPECT_EQ(L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByTemplate><TemplateId>T1</TemplateId>"
              L"</ListDatasheetsByTemplate></XMLMessage>",
              CanonicalXml(workspace->Requests()[0]));
}

TEST_F(DatasheetListingTest, ListDatasheetsByTemplateTakesATwoDimensionalArrayAlongItsFirstDimension)
{
    // Also at the top of the index range, where the platform's own index
    // lookup of such arrays overflows.
    for (LONG lower : {LONG(1), LONG(INT_MAX) - 2}) {
        SCOPED_TRACE("lower bound " + std::to_string(lower));
        RecordingWorkspace fresh;
        TestArray templates = TwoDimensionalTextArray(lower, 3);
        ScopedBstr result;
        EXPECT_EQ(S_OK, ListByTemplate(services.Get(), fresh, templates, result));
        ASSERT_EQ(1u, fresh.Requests().size());
        std::wstring expected = L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByTemplate>";
        // Counting k from 0 to 2 and adding it to the bound keeps this loop within range: lower +
        // k reaches INT_MAX at most. The names r1c0, r2c0, r3c0 for lower bound 1 show that each
        // row contributes its first column only.
        for (LONG k = 0; k < 3; ++k) expected += L"<TemplateId>r" + std::to_wstring(lower + k) + L"c0</TemplateId>";
        expected += L"</ListDatasheetsByTemplate></XMLMessage>";
        EXPECT_EQ(expected, CanonicalXml(fresh.Requests()[0]));
    }
}

TEST_F(DatasheetListingTest, ListDatasheetsByTemplateRefusesNullAndWrongTypeArraysByNameWithoutSending)
{
    TestArray longs = LongArray(0, {1, 2});
    TestArray variants(SafeArrayCreateVector(VT_VARIANT, 0, 1));
    // Holds no array, yet Address() still gives a valid reference. The table can therefore test a
    // null SAFEARRAY** and a reference to a null SAFEARRAY* separately; both must give the same
    // message.
    TestArray nullArray;
    // Rows along the first dimension, but the second has no element.
    SAFEARRAYBOUND noColumns[2] = {{2, LONG(INT_MIN)}, {0, 0}};
    TestArray empty(SafeArrayCreate(VT_BSTR, 2, noColumns));
    // If the creation failed, the last case would silently turn into a second null array and fail
    // with a misleading message.
    ASSERT_NE(nullptr, empty.Get());
    const struct {
        const char* name;
        SAFEARRAY** array;
        const wchar_t* message;
    } cases[] = {
        {"a null reference", nullptr, L"datasheetTemplateIds: the array is null"},
        {"a null array", nullArray.Address(), L"datasheetTemplateIds: the array is null"},
        {"VT_I4 elements", longs.Address(),
         L"datasheetTemplateIds: the array does not hold elements of the expected type"},
        {"VT_VARIANT elements", variants.Address(),
         L"datasheetTemplateIds: the array does not hold elements of the expected type"},
        {"rows from the lowest index without columns", empty.Address(),
         L"datasheetTemplateIds has no element at index -2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWorkspace fresh;
        SentinelBstr result;
        EXPECT_EQ(E_INVALIDARG, services->ListDatasheetsByTemplate(fresh.Dispatch(), c.array, result.Out()));
        EXPECT_TRUE(result.Untouched()) << Narrow(result.Text());
        // The array is examined only after the service call has been created and given its method,
        // so the four priming records are present. No request, Execute or response record may
        // follow them.
        ExpectRecords(Priming(L"ListDatasheetsByTemplate"), fresh.Records());
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(L"TQCExplorerServices::ListDatasheetsByTemplate", error->source);
        EXPECT_EQ(L"<TQError Desc=\"" + std::wstring(c.message) + L"\" HR=\"E_INVALIDARG\" />", error->description);
    }
    // The array went in by reference, so the member had the means to destroy or resize it; the
    // count of two shows that a refusal did neither.
    EXPECT_EQ(2, longs.Get()->rgsabound[0].cElements) << "the caller's array is left as it was";
}

TEST_F(DatasheetListingTest, ListDatasheetsByTemplateSendsAMegabyteTemplateWhole)
{
    // This makes 1,048,576 characters. The two markup characters near the start ensure that the
    // long text still goes through escaping and isn't merely copied.
    std::wstring big(1 << 20, L'x');
    big[10] = L'&';
    big[20] = L'<';
    TestArray templates = TextArray(0, {big.c_str()});
    ScopedBstr result;
    EXPECT_EQ(S_OK, ListByTemplate(services.Get(), *workspace, templates, result));
    ASSERT_EQ(1u, workspace->Requests().size());
    // Rebuilds the expected text around the replaced characters: indexes 0 to 9, the entity for
    // index 10, indexes 11 to 19, the entity for index 20, then everything from 21. The entities
    // add four and three characters, so a request cut at the original length would be noticed.
    std::wstring escaped = big.substr(0, 10) + L"&amp;" + big.substr(11, 9) + L"&lt;" + big.substr(21);
    EXPECT_EQ(L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByTemplate><TemplateId>" + escaped +
                  L"</TemplateId></ListDatasheetsByTemplate></XMLMessage>",
              CanonicalXml(workspace->Requests()[0]));
}

HRESULT CallListByTemplate(ITQCExplorerServices* services, IDispatch* pWorkspace, bool& untouched)
{
    // Both sweeps below share this function and may run it many times. Creating the array inside
    // gives each run its own, whatever an earlier failed run did.
    TestArray templates = TextArray(0, {L"T-100", L"T-200"});
    SentinelBstr result;
    const HRESULT hr = services->ListDatasheetsByTemplate(pWorkspace, templates.Address(), result.Out());
    untouched = result.Untouched();
    return hr;
}

TEST_F(DatasheetListingTest, ListDatasheetsByTemplateFaultSweep)
{
    bool untouched = false;
    // A run without faults comes first. If the member can't succeed even then, the assertion ends
    // the test, and the sweep doesn't report failures unrelated to its faults. The value of
    // untouched is needed only for the signature.
    ASSERT_EQ(S_OK, CallListByTemplate(services.Get(), workspace->Dispatch(), untouched));
    RunFaultSweep({CallListByTemplate, DatasheetSteps(L"ListDatasheetsByTemplate", kRequestPlaceholder),
                   L"TQCExplorerServices::ListDatasheetsByTemplate", nullptr});
}

TEST_F(DatasheetListingTest, ListDatasheetsByTemplateDomFaultSweep)
{
    // The document is built between SetMethod and SetRequestXml, so a DOM failure must leave just
    // the four priming records. The last list names the attributes with the variant type of their
    // values; it is in sorted order, not in the order of the XML text.
    RunDomFaultSweep({CallListByTemplate,
                      L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByTemplate>"
                      L"<TemplateId>T-100</TemplateId><TemplateId>T-200</TemplateId>"
                      L"</ListDatasheetsByTemplate></XMLMessage>",
                      Priming(L"ListDatasheetsByTemplate"), L"TQCExplorerServices::ListDatasheetsByTemplate",
                      {L"XMLMessage.Status VT_BSTR", L"XMLMessage.TargetId VT_BSTR"}});
}

// --- every member without IWorkspace ----------------------------------------

TEST_F(DatasheetListingTest, WithoutIWorkspaceEveryListingFailsWithENoInterface)
{
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    // The calls are counted as a difference, so the final check doesn't depend on what other tests
    // did with such objects.
    const int callsBefore = NonWorkspaceCalls();
    TestArray templates = TextArray(0, {L"T"});
    // Wraps the members, which have different parameters, in one common signature so that the loop
    // can treat them alike. The lambdas capture by reference and are valid only while services and
    // templates live, that is, within this test.
    const struct {
        const wchar_t* activity;
        std::function<HRESULT(IDispatch*, BSTR*)> call;
    } members[] = {
        {L"TQCExplorerServices::ListObjectDatasheets",
         [&](IDispatch* w, BSTR* r) { return services->ListObjectDatasheets(w, 1, r); }},
        {L"TQCExplorerServices::ListDatasheetTemplates",
         [&](IDispatch* w, BSTR* r) { return services->ListDatasheetTemplates(w, r); }},
        {L"TQCExplorerServices::ListDatasheetsByTemplate",
         [&](IDispatch* w, BSTR* r) { return services->ListDatasheetsByTemplate(w, templates.Address(), r); }},
        {L"TQCExplorerServices::GetFilters", [&](IDispatch* w, BSTR* r) { return services->GetFilters(w, 0, r); }},
    };
    for (const auto& member : members) {
        // A null workspace and an object without the interface must fail identically. The cast
        // gives nullptr the type IDispatch*, without which the braced list would have no common
        // element type.
        for (IDispatch* candidate : {static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
            SCOPED_TRACE(Narrow(member.activity));
            SentinelBstr result;
            EXPECT_EQ(E_NOINTERFACE, member.call(candidate, result.Out()));
            EXPECT_TRUE(result.Untouched()) << Narrow(result.Text());
            const auto error = TakeErrorObject();
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(member.activity, error->source);
            EXPECT_EQ(L"<TQError Desc=\"" + SystemTextOf(E_NOINTERFACE) + L"\" HR=\"E_NOINTERFACE\" />",
                      error->description);
        }
    }
    // Checked once after the loop, so it covers all four members together.
    EXPECT_EQ(callsBefore, NonWorkspaceCalls()) << "the object that is no workspace was used";
}

} // namespace
