// DatasheetCreateByType against the recording workspace and the scripted
// components: the template choice, the template array sent on, and the hand
// over to the creation worker.
#include "interactive_fixture.h"

namespace {

// Drives DatasheetCreateByType from the template list to the finished document ids, with scripted
// answers in place of the data service and the user. A test queues the workspace responses and
// dialog answers, calls the member, and then compares the recorded calls, the requests sent, the
// ids written and the thread's error object. The answers must be in place before the call, because
// the member runs through to its end in one go. Tests with a table of cases rebuild the fixture
// for each case, so that records and scripts do not carry over.
const wchar_t kActivity[] = L"TQCExplorerServices::DatasheetCreateByType";
// The prefixes end in the dot that the records put between component and call, so B + L"Create"
// gives SelectDatasheetsByTypeDlg.Create.
const std::wstring B = L"SelectDatasheetsByTypeDlg.";
const std::wstring D = L"SelectDatasheetsDlg.";
const std::wstring H = L"DocumentHandler.";
const std::wstring kTemplatesMethod = L"ws.SetMethod(\"ListTemplates\")";
const std::wstring kByTemplateMethod = L"ws.SetMethod(\"ListDatasheetsByTemplate\")";
// The third entry has its attributes in the other order, so they must be found by name and not by
// position.
const wchar_t kThreeTemplates[] = L"<XMLMessage><Templates><Template TemplateId=\"T1\" Name=\"Pump\"/>"
                                  L"<Template TemplateId=\"T2\" Name=\"Valve\"/>"
                                  L"<Template Name=\"Tank\" TemplateId=\"T3\"/></Templates></XMLMessage>";
// No case name or revision is given, which is why the expected AddDocumentEntry shows null for
// both.
const wchar_t kExisting55[] = L"<XMLMessage><Datasheet Status=\"2\" DocumentId=\"55\" Title=\"Sheet 55\" Name=\"Pump\" "
                              L"Type=\"3\"/></XMLMessage>";

class ByTypeTest : public InteractiveTest
{
protected:
    void Templates(const std::wstring& list) { workspace->AddResponse(L"ListTemplates", list); }
    // Sets only the rows and the lower bound; the element type keeps the script's default VT_UI4,
    // the one this member accepts.
    void ChooseTemplates(std::vector<LONG> rows, LONG lower = 0)
    {
        components->Script().templateRows.rows = std::move(rows);
        components->Script().templateRows.lower = lower;
    }
    // The dialog is given names only, in list order, so the member itself has to map a chosen row
    // back to its TemplateId.
    Steps ThreeTemplatesShown() const
    {
        return {B + L"Create", kTemplatesMethod, B + L"AddTemplate(\"Pump\")", B + L"AddTemplate(\"Valve\")",
                B + L"AddTemplate(\"Tank\")", B + L"ShowModal"};
    }
};

TEST_F(ByTypeTest, ChosenTemplatesGoToTheListingAndItsEntriesToTheWorker)
{
    // A chosen row's TemplateId goes to the index the row had in the selection, in a new array of
    // the same length counting from 0. With bounds 1 to 2 and rows {0, 1}, T1 lands at index 1, T2
    // would land at index 2 of a two-element array and is dropped, and the unfilled index 0 shows
    // as an empty text.
    const struct {
        const char* name;
        std::vector<LONG> rows;
        LONG lower;
        std::vector<std::wstring> sent;
    } cases[] = {
        {"second and third chosen", {1, 2}, 0, {L"T2", L"T3"}},
        {"in the order of the selection", {2, 0}, 0, {L"T3", L"T1"}},
        {"confirmed with nothing chosen: an empty array", {}, 0, {}},
        {"bounds 1 to 2: index 0 stays null, index 2 is left out", {0, 1}, 1, {L"", L"T1"}},
        // Both rows are read, and their indexes lie outside the new array.
        {"bounds from 0x7FFFFFFF past the top of the index range", {0, 1}, 2147483647, {L"", L""}},
        {"bounds from LONG's smallest value", {0, 1}, -2147483647 - 1, {L"", L""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp for this test and runs TearDown after it, so this order
        // gives each case a fresh fixture and keeps the two balanced.
        TearDown();
        SetUp();
        Templates(kThreeTemplates);
        ChooseTemplates(c.rows, c.lower);
        workspace->AddResponse(L"ListDatasheetsByTemplate", kExisting55);
        components->Script().datasheetRows.rows = {0};
        Values ids;
        EXPECT_EQ(S_OK, ByType(ids));
        Steps expected = ThreeTemplatesShown();
        for (const std::wstring& call :
             {B + L"GetSelection", kByTemplateMethod, D + L"Create",
              D + L"AddDocumentEntry(2, 55, \"Sheet 55\", \"Pump\", null, null, -1, 3)", D + L"ShowModal(null)",
              D + L"GetSelection", H + L"Create", H + L"HandleDocument(workspace, 55, 2, 120)"}) {
            expected.push_back(call);
        }
        ExpectRecords(expected, Calls());
        // ListTemplates is sent without a request text, hence the null before the template
        // request.
        ExpectRecords({L"null", ByTemplateRequest(c.sent)}, Requests());
        // The statuses are dropped (and freed: the fixture checks the balance).
        EXPECT_EQ(Ids({55}), ids);
        EXPECT_FALSE(TakeErrorObject().has_value());
    }
}

TEST_F(ByTypeTest, TemplateEntriesAreCreatedForTheObjectsTheyName)
{
    Templates(kThreeTemplates);
    ChooseTemplates({0});
    workspace->AddResponse(L"ListDatasheetsByTemplate",
                           L"<XMLMessage><Datasheet Status=\"0\" ObjectId=\"40\" TemplateId=\"T1\" Title=\"Sheet\" "
                           L"Name=\"Pump\" Type=\"4\"/></XMLMessage>");
    workspace->AddResponse(L"CreateDocuments", L"<XMLMessage><Datasheet DocumentId=\"77\" Status=\"6\"/></XMLMessage>");
    components->Script().datasheetRows.rows = {0};
    // One case is offered and chosenCases stays empty, so the 7 in the create request can only
    // have come through GetCaseId.
    components->Script().cases = {{7, L"Design"}};
    Values ids;
    EXPECT_EQ(S_OK, ByType(ids));
    // Id 77 and status 6 come from the CreateDocuments answer and go back in the close request;
    // the 0 is the script's default createAsBuilt.
    ExpectRecords({L"null", ByTemplateRequest({L"T1"}), CreateRequest(7, 0, 40, L"T1"), CloseRequest({{77, 6}})},
                  Requests());
    EXPECT_EQ(Ids({77}), ids);
}

TEST_F(ByTypeTest, CancelledEndsQuietly)
{
    Templates(kThreeTemplates);
    components->Script().templatesConfirmed = VARIANT_FALSE;
    Values ids;
    EXPECT_EQ(S_OK, ByType(ids));
    // The calls end at ShowModal: without a confirmation the selection is not read.
    ExpectRecords(ThreeTemplatesShown(), Calls());
    ExpectRecords({L"null"}, Requests());
    // The result stays unwritten, which keeps a cancelled dialog distinct from an empty array.
    EXPECT_EQ(std::nullopt, ids);
    EXPECT_FALSE(TakeErrorObject().has_value());
}

TEST_F(ByTypeTest, TemplateListThatDoesNotParseShowsAnEmptyDialog)
{
    // The last list is well formed but holds no template, and it has to end like the broken one.
    for (const wchar_t* list : {L"", L"<Templates", L"<XMLMessage/>"}) {
        SCOPED_TRACE(Narrow(list));
        TearDown();
        SetUp();
        Templates(list);
        components->Script().templatesConfirmed = VARIANT_FALSE;
        Values ids;
        EXPECT_EQ(S_OK, ByType(ids));
        ExpectRecords({B + L"Create", kTemplatesMethod, B + L"ShowModal"}, Calls());
        EXPECT_EQ(std::nullopt, ids);
    }
}

TEST_F(ByTypeTest, TemplateWithoutTemplateIdOrNameFailsBeforeTheDialogIsShown)
{
    // Templates are added while the list is being read, so in the second case Pump is already in
    // the dialog when the missing Name stops the member.
    const struct {
        const char* name;
        std::wstring list;
        Steps calls;
    } cases[] = {
        {"no TemplateId", L"<Templates><Template Name=\"Pump\"/></Templates>", {B + L"Create", kTemplatesMethod}},
        {"no Name after a good one",
         L"<Templates><Template TemplateId=\"T1\" Name=\"Pump\"/><Template TemplateId=\"T2\"/></Templates>",
         {B + L"Create", kTemplatesMethod, B + L"AddTemplate(\"Pump\")"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Templates(c.list);
        Values ids;
        EXPECT_EQ(E_POINTER, ByType(ids));
        ExpectRecords(c.calls, Calls());
        EXPECT_EQ(std::nullopt, ids);
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(kActivity, error->source);
    }
}

TEST_F(ByTypeTest, ChosenRowOutsideTheTemplatesFailsWithInvalidArg)
{
    Templates(kThreeTemplates);
    // Row 1 is valid; row 3 lies just past the rows 0 to 2. The rows are checked before the
    // listing, so no second request goes out.
    ChooseTemplates({1, 3});
    Values ids;
    EXPECT_EQ(E_INVALIDARG, ByType(ids));
    Steps expected = ThreeTemplatesShown();
    expected.push_back(B + L"GetSelection");
    ExpectRecords(expected, Calls());
    ExpectRecords({L"null"}, Requests());
    EXPECT_EQ(std::nullopt, ids);
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(kActivity, error->source);
    EXPECT_EQ(Steps{L"<TQError Desc=\"SelectDatasheetsByTypeDlg selection: the chosen row 3 at index 1 is not a "
                    L"row of the template list (3 rows)\" HR=\"E_INVALIDARG\" />"},
              DescriptionLines(error->description));
}

TEST_F(ByTypeTest, SelectionOfAnotherShapeFailsThroughTheArrayLibraryNamingTheSelection)
{
    const wchar_t* wrongType = L"SelectDatasheetsByTypeDlg selection: the array does not hold elements of the expected "
                               L"type";
    // VT_I4 elements are as large as VT_UI4 ones and are still refused: the type itself has to
    // match, not just the size.
    const struct {
        const char* name;
        ScriptedSelection selection;
        const wchar_t* message;
    } cases[] = {
        {"null", {{}, 0, VT_UI4, true}, L"SelectDatasheetsByTypeDlg selection: the array is null"},
        {"VT_I4 elements", {{0}, 0, VT_I4, false}, wrongType},
        {"VT_I2 elements", {{0}, 0, VT_I2, false}, wrongType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Templates(kThreeTemplates);
        // Replaces the whole selection, since ChooseTemplates cannot set the type or the null
        // flag.
        components->Script().templateRows = c.selection;
        Values ids;
        EXPECT_EQ(E_INVALIDARG, ByType(ids));
        ExpectRecords({L"null"}, Requests());
        EXPECT_EQ(std::nullopt, ids);
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(kActivity, error->source);
        EXPECT_EQ(Steps{L"<TQError Desc=\"" + std::wstring(c.message) + L"\" HR=\"E_INVALIDARG\" />"},
                  DescriptionLines(error->description));
    }
}

TEST_F(ByTypeTest, NullResultIsFoundByTheWorkerAfterBothListings)
{
    Templates(kThreeTemplates);
    ChooseTemplates({0});
    workspace->AddResponse(L"ListDatasheetsByTemplate", kExisting55);
    // Called directly so that a null result address can be passed.
    EXPECT_EQ(E_POINTER, services->DatasheetCreateByType(workspace->Dispatch(), nullptr));
    ExpectRecords({L"null", ByTemplateRequest({L"T1"})}, Requests());
    // The listing is the last call, so the null is found before the datasheet dialog is created.
    EXPECT_EQ(kByTemplateMethod, Calls().back());
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    // The source names the outer member even though the description names the worker that found
    // the null.
    EXPECT_EQ(kActivity, error->source);
    EXPECT_NE(std::wstring::npos,
              error->description.find(L"Invalid pointer passed to method TQCExplorerServices::CreateDatasheetByObject"))
        << Narrow(error->description);
}

} // namespace
