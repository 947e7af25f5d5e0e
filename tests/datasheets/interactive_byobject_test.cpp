// CreateDatasheetsByObject, its worker and the case choice and hand-on it
// runs, against the recording workspace and the scripted components.
#include "interactive_fixture.h"

#include <algorithm>
#include <climits>

namespace {

// The error source spells Datasheet in the singular, unlike the method CreateDatasheetsByObject
// that the tests call. The comparison is on the whole string, so the spelling has to stay as it
// is.
const wchar_t kActivity[] = L"TQCExplorerServices::CreateDatasheetByObject";
// Prefixes of the component records. A record is the component's name, a dot, the call and, if
// there are any, its arguments in parentheses, so D + L"Create" gives
// "SelectDatasheetsDlg.Create".
const std::wstring D = L"SelectDatasheetsDlg.";
const std::wstring C = L"TQCSelectCaseDlg.";
const std::wstring H = L"DocumentHandler.";
// Of a service call's steps, the merged call list shows SetMethod alone, with "ws." in front. The
// workspace's own record has the same step without that prefix, as the creation failure test
// relies on.
const std::wstring kListMethod = L"ws.SetMethod(\"ListDatasheetsByObject\")";
const std::wstring kCreateMethod = L"ws.SetMethod(\"CreateDocuments\")";
const std::wstring kCloseMethod = L"ws.SetMethod(\"CloseDocuments\")";

// A DocumentId other than 0 makes this an entry for an existing document: choosing it leads
// straight to the hand-on, with no case choice and no creation.
const wchar_t kExisting55[] =
    L"<Datasheet Status=\"2\" DocumentId=\"55\" Title=\"Sheet 55\" Name=\"Pump\" Case=\"Design\" Revision=\"B\" "
    L"Scoped=\"1\" Type=\"3\"/>";
// The arguments are status, document id, title, name, case, revision, scoped and type. Scoped="1"
// arrives as -1, the value of VARIANT_TRUE.
const wchar_t kOffered55[] = L"AddDocumentEntry(2, 55, \"Sheet 55\", \"Pump\", \"Design\", \"B\", -1, 3)";
// There is no DocumentId here, so choosing this entry asks for a case and creates a datasheet.
// Scoped is absent too, which counts as true and gives the -1 in kOffered40.
const wchar_t kTemplate40[] =
    L"<Datasheet Status=\"0\" ObjectId=\"40\" TemplateId=\"T1\" Title=\"Sheet\" Name=\"Valve\" Type=\"4\"/>";
const wchar_t kOffered40[] = L"AddTemplateEntry(40, \"T1\", \"Sheet\", \"Valve\", -1, 4)";
// The answer to a creation: document 77 with status 0. Both numbers should come back in the close
// request, the hand-on and the two result arrays.
const wchar_t kCreated77[] = L"<XMLMessage><Datasheet DocumentId=\"77\" Status=\"0\"/></XMLMessage>";

// Wraps the entries in a well-formed message. A test of text that cannot be parsed must add its
// response directly instead.
std::wstring Listing(const std::wstring& entries)
{
    return L"<XMLMessage TargetId=\"App\" Status=\"\"><Datasheets>" + entries + L"</Datasheets></XMLMessage>";
}

// Every call to the data service is these steps, in this order.
const Steps kServiceCallSteps = {L"CreateServiceCall", L"Initialize", L"SetServer", L"SetMethod",
                                 L"SetRequestXml", L"Execute", L"GetResponseXml"};

// The index, in the workspace's record, of `step` of the n-th service call (from 0).
size_t StepOfServiceCall(size_t call, const wchar_t* step)
{
    // The result holds only while every earlier call ran all seven steps. Execute has index 5, so
    // for call 1 it is 1 * 7 + 5 = 12. A step name that is not in the list would count as index 7,
    // the first step of the next call.
    const auto at = std::find(kServiceCallSteps.begin(), kServiceCallSteps.end(), step);
    // kServiceCallSteps has to stay defined above the constant that calls this function: both are
    // set up at run time, in the order they stand in the file.
    return call * kServiceCallSteps.size() + static_cast<size_t>(at - kServiceCallSteps.begin());
}

// The listing is the first call, the creation the second.
const size_t kCreationExecute = StepOfServiceCall(1, L"Execute");

class ByObjectTest : public InteractiveTest
{
protected:
    void List(const std::wstring& entries) { workspace->AddResponse(L"ListDatasheetsByObject", Listing(entries)); }
    void Choose(std::vector<LONG> rows) { components->Script().datasheetRows.rows = std::move(rows); }
    void OneCase(LONG id = 7) { components->Script().cases = {{id, L"Design"}}; }
    // A new workspace and new components, for the next case of a table.
    void Fresh()
    {
        components.reset();
        workspace = std::make_unique<RecordingWorkspace>();
        components = std::make_unique<ScriptedComponents>();
        components->Script().workspace = workspace->Dispatch();
        components->ObserveWith([this] { return workspace->Records().size(); });
    }
};

// The dialog's rows are read by their count from the lower bound, at the top
// of the index range too (where the platform's upper bound wraps).
TEST_F(ByObjectTest, TheChosenRowsAreReadAtEveryLowerBound)
{
    const wchar_t existing56[] = L"<Datasheet Status=\"1\" DocumentId=\"56\" Title=\"Sheet 56\" Name=\"Tank\" Case=\"Design\" "
                                L"Revision=\"A\" Scoped=\"1\" Type=\"3\"/>";
    for (LONG lower : {LONG(0), LONG(-5), LONG(0x7FFFFFFE), LONG(0x7FFFFFFF), LONG(-2147483647 - 1)}) {
        SCOPED_TRACE(lower);
        TearDown();
        SetUp();
        List(std::wstring(kExisting55) + existing56);
        Choose({1, 0});
        components->Script().datasheetRows.lower = lower;
        Values ids, statuses;
        EXPECT_EQ(S_OK, ByObject(12, ids, statuses));
        EXPECT_EQ(Ids({56, 55}), ids);
        EXPECT_EQ(Ids({1, 2}), statuses);
    }
}

// The simplest path: list, choose, hand on. Id 55 and status 2 from the listing reach the handler
// and both result arrays without another service call.
TEST_F(ByObjectTest, ExistingDocumentIsHandedOnUnchanged)
{
    List(kExisting55);
    Choose({0});
    Values ids, statuses;
    EXPECT_EQ(S_OK, ByObject(12, ids, statuses));
    ExpectRecords({kListMethod, D + L"Create", D + kOffered55, D + L"ShowModal(null)", D + L"GetSelection",
                   H + L"Create", H + L"HandleDocument(workspace, 55, 2, 120)"},
                  Calls());
    // The exact list also shows that an existing document is not closed on success. A close
    // request for it appears when a later row fails.
    ExpectRecords({ListingRequest(12)}, Requests());
    EXPECT_EQ(Ids({55}), ids);
    EXPECT_EQ(Ids({2}), statuses);
    EXPECT_FALSE(TakeErrorObject().has_value());
}

// One template row chosen: the case choice decides whether and in which case
// the datasheet is created.
TEST_F(ByObjectTest, TemplateRowAndCaseChoice)
{
    // The extra steps once GetCaseCount answers more than 1. Reading the selection is not part of
    // them, because that happens only after the dialog is confirmed.
    const Steps severalCasesShown = {C + L"GetCaseCount", C + L"SetTitle(\"Select case\")", C + L"SetOption(0)",
                                     C + L"ShowModal(workspace, 0)"};
    // Each row scripts one entry and one case choice, then states the calls and the creation they
    // should lead to. In rows that skip creation, caseId and templateId are placeholders that
    // nothing reads.
    const struct {
        const char* name;
        // A value of -1 means the object is taken from the entry's ObjectId: with kTemplate40 it
        // becomes 40. Other values win over the entry, so 12 stays 12 and 0 stays 0. AddObject is
        // expected for 12 and 40 but not for 0 or -1.
        LONG objOid;
        std::wstring entry;
        // Status and DocumentId are judged separately. The entry with status 3 and DocumentId 0 is
        // offered through AddDocumentEntry, yet once chosen it is created like a template, with an
        // empty template id.
        std::wstring offered;
        std::vector<std::pair<LONG, std::wstring>> cases;
        // S_FALSE is a success code, so testing for failure alone would not catch it. The row is
        // skipped before the cases are even counted.
        HRESULT loadCases;
        VARIANT_BOOL confirmed;
        // Indices from 0 into `cases`, in the order of selection. With {2, 0} the first choice is
        // case 9, and that one is used even though case 7 is read as well.
        std::vector<size_t> chosen;
        // The loop over the selection asks for GetSelectedCount again before each turn. One chosen
        // case therefore gives two count calls, and two chosen cases give three.
        Steps caseCalls;
        // The object the creation request must name. Without a value the row is skipped, which
        // still ends in S_OK with neither result array written.
        std::optional<LONG> createdFor;
        LONG caseId;
        std::wstring templateId;
    } cases[] = {
        {"exactly one case: asked, never shown", 12, kTemplate40, kOffered40, {{7, L"Design"}}, S_OK, VARIANT_TRUE, {},
         {C + L"Create", C + L"SetHasObjects(-1)", C + L"AddObject(12)", C + L"LoadCases(workspace)",
          C + L"GetCaseCount", C + L"GetCaseId(1)", C + L"GetCaseName(1)"},
         12, 7, L"T1"},
        {"objOid -1: created for the entry's object 40", -1, kTemplate40, kOffered40, {{7, L"Design"}}, S_OK,
         VARIANT_TRUE, {},
         {C + L"Create", C + L"SetHasObjects(-1)", C + L"AddObject(40)", C + L"LoadCases(workspace)",
          C + L"GetCaseCount", C + L"GetCaseId(1)", C + L"GetCaseName(1)"},
         40, 7, L"T1"},
        {"no ObjectId under -1: no AddObject, objects still flagged, created for -1", -1,
         L"<Datasheet Status=\"0\" TemplateId=\"T1\" Title=\"Sheet\" Name=\"Valve\" Type=\"4\"/>",
         L"AddTemplateEntry(-1, \"T1\", \"Sheet\", \"Valve\", -1, 4)", {{7, L"Design"}}, S_OK, VARIANT_TRUE, {},
         {C + L"Create", C + L"SetHasObjects(-1)", C + L"LoadCases(workspace)", C + L"GetCaseCount",
          C + L"GetCaseId(1)", C + L"GetCaseName(1)"},
         -1, 7, L"T1"},
        {"objOid 0: no AddObject, created for 0", 0, kTemplate40, kOffered40, {{7, L"Design"}}, S_OK, VARIANT_TRUE,
         {},
         {C + L"Create", C + L"SetHasObjects(-1)", C + L"LoadCases(workspace)", C + L"GetCaseCount",
          C + L"GetCaseId(1)", C + L"GetCaseName(1)"},
         0, 7, L"T1"},
        {"DocumentId 0 with status 3 is a template entry", 12,
         L"<Datasheet Status=\"3\" DocumentId=\"0\" Title=\"Old\" Name=\"Pump\" Type=\"1\"/>",
         L"AddDocumentEntry(3, 0, \"Old\", \"Pump\", null, null, -1, 1)", {{7, L"Design"}}, S_OK, VARIANT_TRUE, {},
         {C + L"Create", C + L"SetHasObjects(-1)", C + L"AddObject(12)", C + L"LoadCases(workspace)",
          C + L"GetCaseCount", C + L"GetCaseId(1)", C + L"GetCaseName(1)"},
         12, 7, L""},
        {"several cases, the second chosen", 12, kTemplate40, kOffered40, {{7, L"Design"}, {8, L"Operating"}}, S_OK,
         VARIANT_TRUE, {1},
         Join({{C + L"Create", C + L"SetHasObjects(-1)", C + L"AddObject(12)", C + L"LoadCases(workspace)"},
               severalCasesShown,
               {C + L"GetSelectedCount", C + L"GetSelectedCaseId(1)", C + L"GetSelectedCaseName(1)",
                C + L"GetSelectedCount"}}),
         12, 8, L"T1"},
        {"several chosen: the first one's case is used", 12, kTemplate40, kOffered40,
         {{7, L"Design"}, {8, L"Operating"}, {9, L"Upset"}}, S_OK, VARIANT_TRUE, {2, 0},
         Join({{C + L"Create", C + L"SetHasObjects(-1)", C + L"AddObject(12)", C + L"LoadCases(workspace)"},
               severalCasesShown,
               {C + L"GetSelectedCount", C + L"GetSelectedCaseId(1)", C + L"GetSelectedCaseName(1)",
                C + L"GetSelectedCount", C + L"GetSelectedCaseId(2)", C + L"GetSelectedCaseName(2)",
                C + L"GetSelectedCount"}}),
         12, 9, L"T1"},
        {"several cases, cancelled: row skipped", 12, kTemplate40, kOffered40, {{7, L"Design"}, {8, L"Operating"}},
         S_OK, VARIANT_FALSE, {1},
         Join({{C + L"Create", C + L"SetHasObjects(-1)", C + L"AddObject(12)", C + L"LoadCases(workspace)"},
               severalCasesShown}),
         std::nullopt, 0, L""},
        {"confirmed without a case: row skipped", 12, kTemplate40, kOffered40, {{7, L"Design"}, {8, L"Operating"}},
         S_OK, VARIANT_TRUE, {},
         Join({{C + L"Create", C + L"SetHasObjects(-1)", C + L"AddObject(12)", C + L"LoadCases(workspace)"},
               severalCasesShown, {C + L"GetSelectedCount"}}),
         std::nullopt, 0, L""},
        {"LoadCases answers S_FALSE: row skipped", 12, kTemplate40, kOffered40, {{7, L"Design"}}, S_FALSE,
         VARIANT_TRUE, {},
         {C + L"Create", C + L"SetHasObjects(-1)", C + L"AddObject(12)", C + L"LoadCases(workspace)"},
         std::nullopt, 0, L""},
        {"no case offered: row skipped", 12, kTemplate40, kOffered40, {}, S_OK, VARIANT_TRUE, {},
         {C + L"Create", C + L"SetHasObjects(-1)", C + L"AddObject(12)", C + L"LoadCases(workspace)",
          C + L"GetCaseCount"},
         std::nullopt, 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework sets a fixture up once per test, so each table row does it again by hand.
        // Otherwise records and scripted answers of the previous row would leak into this one.
        TearDown();
        SetUp();
        List(c.entry);
        // Scripted for the skipped rows too. It stays unused there, and the exact request list
        // below shows that no creation was sent.
        workspace->AddResponse(L"CreateDocuments", kCreated77);
        Choose({0});
        components->Script().cases = c.cases;
        components->Script().loadCases = c.loadCases;
        components->Script().caseConfirmed = c.confirmed;
        components->Script().chosenCases = c.chosen;

        Values ids, statuses;
        EXPECT_EQ(S_OK, ByObject(c.objOid, ids, statuses));
        Steps expected = Join({{kListMethod, D + L"Create", D + c.offered, D + L"ShowModal(null)",
                                D + L"GetSelection"},
                               c.caseCalls});
        if (c.createdFor) {
            // The as-built flag is read after the case choice has succeeded, so a skipped row must
            // not show GetCreateAsBuilt. A created document is closed before it is handed on.
            expected = Join({expected, {D + L"GetCreateAsBuilt", kCreateMethod, kCloseMethod, H + L"Create",
                                        H + L"HandleDocument(workspace, 77, 0, 120)"}});
            // CreateRequest takes the case id, the as-built flag, the object and the template id.
            // The close request repeats the id and status from the creation response.
            ExpectRecords({ListingRequest(c.objOid), CreateRequest(c.caseId, 0, *c.createdFor, c.templateId),
                           CloseRequest({{77, 0}})},
                          Requests());
            EXPECT_EQ(Ids({77}), ids);
            EXPECT_EQ(Ids({0}), statuses);
        } else {
            // The listing stands alone here: neither a creation nor a close may follow a skipped
            // row.
            ExpectRecords({ListingRequest(c.objOid)}, Requests());
            EXPECT_EQ(std::nullopt, ids) << "written without a document";
            EXPECT_EQ(std::nullopt, statuses);
        }
        ExpectRecords(expected, Calls());
        EXPECT_FALSE(TakeErrorObject().has_value());
    }
}

// Scoped counts as true when it is missing or exactly 1. Any other number tried here, 0 or 2,
// gives false, so a plain test for non-zero would fail on the fourth entry.
TEST_F(ByObjectTest, ScopedIsTrueWhenAbsentOrOne)
{
    // The four entries differ in id, title and Scoped alone. Case and Revision are absent
    // throughout and are expected as null, not as empty strings.
    List(L"<Datasheet Status=\"1\" DocumentId=\"1\" Title=\"a\" Name=\"n\" Type=\"1\"/>"
         L"<Datasheet Status=\"1\" DocumentId=\"2\" Title=\"b\" Name=\"n\" Type=\"1\" Scoped=\"1\"/>"
         L"<Datasheet Status=\"1\" DocumentId=\"3\" Title=\"c\" Name=\"n\" Type=\"1\" Scoped=\"0\"/>"
         L"<Datasheet Status=\"1\" DocumentId=\"4\" Title=\"d\" Name=\"n\" Type=\"1\" Scoped=\"2\"/>");
    // Cancelling ends the run right after the entries were added, so nothing has to be chosen.
    components->Script().datasheetsConfirmed = VARIANT_FALSE;
    Values ids, statuses;
    EXPECT_EQ(S_OK, ByObject(12, ids, statuses));
    ExpectRecords({kListMethod, D + L"Create", D + L"AddDocumentEntry(1, 1, \"a\", \"n\", null, null, -1, 1)",
                   D + L"AddDocumentEntry(1, 2, \"b\", \"n\", null, null, -1, 1)",
                   D + L"AddDocumentEntry(1, 3, \"c\", \"n\", null, null, 0, 1)",
                   D + L"AddDocumentEntry(1, 4, \"d\", \"n\", null, null, 0, 1)", D + L"ShowModal(null)"},
                  Calls());
    EXPECT_EQ(std::nullopt, ids);
    EXPECT_EQ(std::nullopt, statuses);
    EXPECT_FALSE(TakeErrorObject().has_value());
}

// One creation may answer with several documents. Each gets its own close request and its own
// DocumentHandler, and the first is handed on before the second is closed.
TEST_F(ByObjectTest, CreationResponseWithTwoDocumentsClosesAndHandsOnEachInOrder)
{
    List(kTemplate40);
    workspace->AddResponse(L"CreateDocuments",
                           L"<XMLMessage><Datasheet DocumentId=\"77\" Status=\"0\"/>"
                           L"<Datasheet DocumentId=\"78\" Status=\"5\"/></XMLMessage>");
    Choose({0});
    OneCase();
    Values ids, statuses;
    EXPECT_EQ(S_OK, ByObject(12, ids, statuses));
    const Steps calls = Calls();
    // The last eight calls are the flag, the creation and then three per document: 2 + 2 * 3 = 8.
    // A change in the steps per document changes the 8 as well.
    ExpectRecords({D + L"GetCreateAsBuilt", kCreateMethod, kCloseMethod, H + L"Create",
                   H + L"HandleDocument(workspace, 77, 0, 120)", kCloseMethod, H + L"Create",
                   H + L"HandleDocument(workspace, 78, 5, 120)"},
                  Steps(calls.end() - 8, calls.end()));
    ExpectRecords({ListingRequest(12), CreateRequest(7, 0, 12, L"T1"), CloseRequest({{77, 0}}),
                   CloseRequest({{78, 5}})},
                  Requests());
    // Position n of both arrays belongs to the same document: 77 goes with 0, and 78 with 5.
    EXPECT_EQ(Ids({77, 78}), ids);
    EXPECT_EQ(Ids({0, 5}), statuses);
}

// The service refuses to close a new document, at either of the close's last
// two steps and whatever it answers (out of memory included, which is the
// service's answer and not the library running out): the refusal is
// ignored, the document is closed once and then handed on, and the worker
// ends as the creation did.
TEST_F(ByObjectTest, ACloseTheServiceRefusesIsIgnoredWhateverItAnswers)
{
    const wchar_t* const steps[] = {L"Execute", L"GetResponseXml"};
    const HRESULT answers[] = {E_FAIL, E_ACCESSDENIED, E_OUTOFMEMORY, static_cast<HRESULT>(0x80040e14L)};
    for (const wchar_t* step : steps) {
        for (const HRESULT answer : answers) {
            SCOPED_TRACE(Narrow(step) + " answering " + HexText(answer));
            Fresh();
            List(kTemplate40);
            workspace->AddResponse(L"CreateDocuments", kCreated77);
            Choose({0});
            OneCase();
            // The listing is the first service call, the creation the second, the close the third.
            workspace->FailAt({StepOfServiceCall(2, step), answer, InjectedError{L"close refused", L"RecordingService"}});
            Values ids, statuses;
            EXPECT_EQ(S_OK, ByObject(12, ids, statuses));
            ExpectRecords({ListingRequest(12), CreateRequest(7, 0, 12, L"T1"), CloseRequest({{77, 0}})}, Requests());
            const Steps calls = Calls();
            ExpectRecords({kCreateMethod, kCloseMethod, H + L"Create", H + L"HandleDocument(workspace, 77, 0, 120)"},
                          Steps(calls.end() - 4, calls.end()));
            EXPECT_EQ(Ids({77}), ids);
            EXPECT_EQ(Ids({0}), statuses);
            EXPECT_FALSE(TakeErrorObject().has_value());
        }
    }
}

// The rows are chosen as 1, 0, so object 41 is created before object 40. Working in listing order
// instead would swap the two creation requests.
TEST_F(ByObjectTest, TwoTemplateRowsSendTheRequestsInSelectionOrder)
{
    List(std::wstring(kTemplate40) +
         L"<Datasheet Status=\"0\" ObjectId=\"41\" TemplateId=\"T2\" Title=\"Sheet\" Name=\"Tank\" Type=\"4\"/>");
    // Two responses for the same method are answered in the order they were added, so document 77
    // belongs to the row chosen first and 78 to the second.
    workspace->AddResponse(L"CreateDocuments", kCreated77);
    workspace->AddResponse(L"CreateDocuments", L"<XMLMessage><Datasheet DocumentId=\"78\" Status=\"1\"/></XMLMessage>");
    Choose({1, 0});
    OneCase();
    // The dialog's VARIANT_TRUE, which is -1, must show up as 1 in the creation requests.
    components->Script().createAsBuilt = VARIANT_TRUE;
    Values ids, statuses;
    // With -1 each creation uses its own entry's ObjectId. A fixed object id would replace both 41
    // and 40.
    EXPECT_EQ(S_OK, ByObject(-1, ids, statuses));
    // Each creation is followed by its close before the next creation is sent; the rows are not
    // gathered into one request.
    ExpectRecords({ListingRequest(-1), CreateRequest(7, 1, 41, L"T2"), CloseRequest({{77, 0}}),
                   CreateRequest(7, 1, 40, L"T1"), CloseRequest({{78, 1}})},
                  Requests());
    Steps methods;
    // Keeps the service methods and the handler's calls and drops those of the dialogs, whose
    // steps are covered elsewhere. Searching backwards from position 0 is a starts-with test.
    for (const std::wstring& call : Calls()) {
        if (call.rfind(L"ws.", 0) == 0 || call.rfind(H, 0) == 0) methods.push_back(call);
    }
    ExpectRecords({kListMethod, kCreateMethod, kCloseMethod, H + L"Create", H + L"HandleDocument(workspace, 77, 0, 120)",
                   kCreateMethod, kCloseMethod, H + L"Create", H + L"HandleDocument(workspace, 78, 1, 120)"},
                  methods);
    EXPECT_EQ(Ids({77, 78}), ids);
    EXPECT_EQ(Ids({0, 1}), statuses);
}

// Endings that are not errors: S_OK, no error object and both results unwritten. The dialog object
// is created in each of them, but it is shown only if the listing could be parsed.
TEST_F(ByObjectTest, QuietEndings)
{
    const struct {
        const char* name;
        std::wstring listing;
        VARIANT_BOOL confirmed;
        // Row 0 is scripted even where the dialog is cancelled or not shown. GetSelection must be
        // missing from the calls there, which shows that the selection was not read.
        std::vector<LONG> rows;
        Steps calls;
    } cases[] = {
        {"empty listing text: nothing shown", L"", VARIANT_TRUE, {0}, {kListMethod, D + L"Create"}},
        {"listing not XML: nothing shown", L"<Datasheet", VARIANT_TRUE, {0}, {kListMethod, D + L"Create"}},
        {"dialog cancelled", Listing(kExisting55), VARIANT_FALSE, {0},
         {kListMethod, D + L"Create", D + kOffered55, D + L"ShowModal(null)"}},
        {"nothing selected", Listing(kExisting55), VARIANT_TRUE, {},
         {kListMethod, D + L"Create", D + kOffered55, D + L"ShowModal(null)", D + L"GetSelection"}},
        {"listing without entries: an empty dialog", L"<XMLMessage/>", VARIANT_TRUE, {},
         {kListMethod, D + L"Create", D + L"ShowModal(null)", D + L"GetSelection"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Added without Listing(), which would turn empty or broken text into a well-formed
        // message.
        workspace->AddResponse(L"ListDatasheetsByObject", c.listing);
        components->Script().datasheetsConfirmed = c.confirmed;
        Choose(c.rows);
        Values ids, statuses;
        EXPECT_EQ(S_OK, ByObject(12, ids, statuses));
        ExpectRecords(c.calls, Calls());
        ExpectRecords({ListingRequest(12)}, Requests());
        EXPECT_EQ(std::nullopt, ids);
        EXPECT_EQ(std::nullopt, statuses);
        EXPECT_FALSE(TakeErrorObject().has_value());
    }
}

// The two result pointers are checked after the listing has been fetched but before the dialog
// object is created. Either one being null is enough to fail.
TEST_F(ByObjectTest, NullResultPointerFailsBeforeAnyDialog)
{
    for (int nullOne = 0; nullOne < 2; ++nullOne) {
        SCOPED_TRACE(nullOne == 0 ? "datasheetsOIds null" : "datasheetsStatuses null");
        TearDown();
        SetUp();
        List(kExisting55);
        Choose({0});
        // Goes in as the pointer that is not null. It must be left untouched, since a null partner
        // fails the call before any result is written.
        ResultArray other;
        const HRESULT hr = nullOne == 0
                               ? services->CreateDatasheetsByObject(workspace->Dispatch(), 12, nullptr, other.Address())
                               : services->CreateDatasheetsByObject(workspace->Dispatch(), 12, other.Address(), nullptr);
        EXPECT_EQ(E_POINTER, hr);
        EXPECT_TRUE(other.Untouched());
        ExpectRecords({kListMethod}, Calls());
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(kActivity, error->source);
        // The message is searched for inside the description, so text around it does not matter.
        EXPECT_NE(std::wstring::npos,
                  error->description.find(L"Invalid pointer passed to method TQCExplorerServices::CreateDatasheetByObject"))
            << Narrow(error->description);
    }
}

// Row 0 is handed on, then the creation for row 1 fails. The call returns the failure but still
// delivers document 55 in the arrays, after closing it.
TEST_F(ByObjectTest, CreationFailureAfterAnExistingDocumentClosesItAndReturnsIt)
{
    List(std::wstring(kExisting55) + kTemplate40);
    Choose({0, 1});
    OneCase();
    const HRESULT injected = static_cast<HRESULT>(0x80040e14L);
    // The failure is placed by position in the workspace's record, so it hits the Execute of the
    // creation and leaves the listing's Execute alone.
    workspace->FailAt({kCreationExecute, injected, InjectedError{L"creation refused", L"RecordingService"}});
    Values ids, statuses;
    EXPECT_EQ(injected, ByObject(12, ids, statuses));
    // Guards the two index accesses below; without it a run that ended early would read past the
    // end of the record.
    ASSERT_GT(workspace->Records().size(), kCreationExecute);
    EXPECT_EQ(L"Execute(0)", workspace->Records()[kCreationExecute]);
    // SetMethod comes two steps before Execute. This confirms that the computed index landed in
    // the CreateDocuments call and not in a neighbouring one.
    EXPECT_EQ(L"SetMethod(\"CreateDocuments\")", workspace->Records()[kCreationExecute - 2]);
    EXPECT_EQ(Ids({55}), ids);
    EXPECT_EQ(Ids({2}), statuses);
    // The creation request is recorded although its execution failed, because the request text is
    // set one step before Execute. The close of document 55 comes last.
    ExpectRecords({ListingRequest(12), CreateRequest(7, 0, 12, L"T1"), CloseRequest({{55, 2}})}, Requests());
    const Steps calls = Calls();
    EXPECT_EQ(kCloseMethod, calls.back());
    // The last three calls are the flag, the failed creation and the close, so the flag is at size
    // - 3. Nothing else may run between the failure and the close.
    EXPECT_EQ(D + L"GetCreateAsBuilt", calls[calls.size() - 3]);
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(kActivity, error->source);
    EXPECT_NE(std::wstring::npos, error->description.find(L"creation refused")) << Narrow(error->description);
}

// Each selected row is checked when its turn comes, not all of them beforehand. What came before
// the bad row is already handed on and is then closed and returned.
TEST_F(ByObjectTest, ChosenRowOutsideTheListingFailsWithInvalidArgAndClosesWhatWasGathered)
{
    const struct {
        // One past the end of the two-row list, just below 0, and the lowest LONG. The message has
        // to print each of them as a signed number.
        LONG row;
        const wchar_t* headline;
    } cases[] = {
        {2, L"<TQError Desc=\"SelectDatasheetsDlg selection: the chosen row 2 at index 1 is not a row of the "
            L"datasheet list (2 rows)\" HR=\"E_INVALIDARG\" />"},
        {-1, L"<TQError Desc=\"SelectDatasheetsDlg selection: the chosen row -1 at index 1 is not a row of the "
             L"datasheet list (2 rows)\" HR=\"E_INVALIDARG\" />"},
        {LONG(INT_MIN), L"<TQError Desc=\"SelectDatasheetsDlg selection: the chosen row -2147483648 at index 1 is "
                        L"not a row of the datasheet list (2 rows)\" HR=\"E_INVALIDARG\" />"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        TearDown();
        SetUp();
        List(std::wstring(kExisting55) + kTemplate40);
        // The bad row sits between two good ones. That gives "index 1" in the message, and the
        // template row after it must not be reached.
        Choose({0, c.row, 1});
        OneCase();
        Values ids, statuses;
        EXPECT_EQ(E_INVALIDARG, ByObject(12, ids, statuses));
        EXPECT_EQ(Ids({55}), ids);
        EXPECT_EQ(Ids({2}), statuses);
        // No creation request appears, so row 1 at index 2 was not worked on after the failure.
        ExpectRecords({ListingRequest(12), CloseRequest({{55, 2}})}, Requests());
        const Steps calls = Calls();
        // The close is the last call and the hand-on comes directly before it, so document 55 was
        // handled before the bad row was noticed.
        EXPECT_EQ(H + L"HandleDocument(workspace, 55, 2, 120)", calls[calls.size() - 2]);
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(kActivity, error->source);
        const auto lines = DescriptionLines(error->description);
        ASSERT_FALSE(lines.empty());
        // The last line carries the message of the failed check itself; headlines of the outer
        // levels stand above it.
        EXPECT_EQ(c.headline, lines.back()) << Narrow(error->description);
    }
}

// A workspace object that lacks IWorkspace does not stop the worker. The handler gets null in its
// place, and the document is still returned.
TEST_F(ByObjectTest, HandOnWithoutIWorkspacePassesNull)
{
    ComPtr<IDispatch> other = NewNonWorkspace();
    Choose({0});
    Values ids, statuses;
    // The worker takes the listing's text directly, so no service call is needed and the object
    // can do without a data service.
    EXPECT_EQ(S_OK, Worker(other.Get(), Listing(kExisting55).c_str(), -1, ids, statuses));
    EXPECT_EQ(H + L"HandleDocument(null, 55, 2, 120)", components->Records().back());
    EXPECT_EQ(Ids({55}), ids);
    EXPECT_EQ(Ids({2}), statuses);
}

// The case dialog is first created when a template row is reached. An existing document chosen
// before it is therefore already handed on, and has to be closed and returned like after any other
// failure.
TEST_F(ByObjectTest, CaseDialogThatCannotBeCreated)
{
    const HRESULT notRegistered = static_cast<HRESULT>(0x80040154L);
    const struct {
        const char* name;
        // Row 1 is the template entry. With {1} there is nothing to close and the results stay
        // unwritten; with {0, 1} document 55 comes first.
        std::vector<LONG> rows;
        Values ids;
        Steps requests;
    } cases[] = {
        {"nothing gathered", {1}, std::nullopt, {ListingRequest(12)}},
        {"after an existing document: it is closed and returned", {0, 1}, Ids({55}),
         {ListingRequest(12), CloseRequest({{55, 2}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        List(std::wstring(kExisting55) + kTemplate40);
        Choose(c.rows);
        // Failing by name rather than by step lets both table rows share this line, although the
        // creation comes at a different position in each.
        components->FailOperation(C + L"Create", notRegistered);
        Values ids, statuses;
        EXPECT_EQ(notRegistered, ByObject(12, ids, statuses));
        EXPECT_EQ(c.ids, ids);
        ExpectRecords(c.requests, Requests());
        // No component may be called after the failed creation. The closing of document 55 goes
        // through the workspace and does not show in this list.
        EXPECT_EQ(C + L"Create", components->Records().back());
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(kActivity, error->source);
        const auto lines = DescriptionLines(error->description);
        // The member's and the worker's headlines above the case choice's own.
        ASSERT_EQ(4u, lines.size()) << Narrow(error->description);
        // Each level repeats the message it received, so the same headline is expected three
        // times, one for each level the failure passed through.
        const std::wstring headline =
            L"<TQError Desc=\"Failed to create Select Case Dialog - TQCSelectCaseDlg\" HR=\"0x80040154\" />";
        EXPECT_EQ(headline, lines[0]);
        EXPECT_EQ(headline, lines[1]);
        EXPECT_EQ(headline, lines[2]);
    }
}

} // namespace
