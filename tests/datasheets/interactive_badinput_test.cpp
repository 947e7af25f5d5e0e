// Listings, creation responses and selections that are not what the
// interactive members expect: a defined outcome, never a crash, nothing
// created or closed twice.
#include "interactive_fixture.h"

namespace {

// A well-formed entry that the tests use as the known good row, alone or next to a broken one. It
// is the single row of the list in the creation and selection tests.
const wchar_t kTemplate40[] =
    L"<Datasheet Status=\"0\" ObjectId=\"40\" TemplateId=\"T1\" Title=\"Sheet\" Name=\"Valve\" Type=\"4\"/>";

// Wraps the text in depth levels of <n>: Nested(2, "x") gives <n><n>x</n></n>, and depth 0 gives
// the text unchanged.
std::wstring Nested(int depth, const std::wstring& inner)
{
    std::wstring text;
    for (int i = 0; i < depth; ++i) text += L"<n>";
    text += inner;
    for (int i = 0; i < depth; ++i) text += L"</n>";
    return text;
}

const int kMany = 10000;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class BadInputTest : public InteractiveTest
{
};

// One bad entry fails the whole call with a type mismatch, even though a good entry precedes it.
// Each case damages a single attribute, so the failure can be traced to it.
TEST_F(BadInputTest, ListingEntriesWithMissingOrNonNumericAttributes)
{
    const HRESULT mismatch = DISP_E_TYPEMISMATCH;
    // The identifier under test follows the status: the rows with Status 2 carry a DocumentId, the
    // row with Status 0 an ObjectId.
    const struct {
        const char* name;
        std::wstring entry;
    } cases[] = {
        {"no Title", L"<Datasheet Status=\"2\" DocumentId=\"56\" Name=\"n\" Type=\"1\"/>"},
        {"no Name", L"<Datasheet Status=\"2\" DocumentId=\"56\" Title=\"t\" Type=\"1\"/>"},
        {"no Status", L"<Datasheet DocumentId=\"56\" Title=\"t\" Name=\"n\" Type=\"1\"/>"},
        {"no Type", L"<Datasheet Status=\"2\" DocumentId=\"56\" Title=\"t\" Name=\"n\"/>"},
        {"Status not a number", L"<Datasheet Status=\"two\" DocumentId=\"56\" Title=\"t\" Name=\"n\" Type=\"1\"/>"},
        {"Type not a number", L"<Datasheet Status=\"2\" DocumentId=\"56\" Title=\"t\" Name=\"n\" Type=\"x\"/>"},
        {"Scoped not a number", L"<Datasheet Status=\"2\" DocumentId=\"56\" Title=\"t\" Name=\"n\" Type=\"1\" Scoped=\"y\"/>"},
        {"DocumentId not a number", L"<Datasheet Status=\"2\" DocumentId=\"x\" Title=\"t\" Name=\"n\" Type=\"1\"/>"},
        {"ObjectId not a number", L"<Datasheet Status=\"0\" ObjectId=\"\" Title=\"t\" Name=\"n\" Type=\"1\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once before the body, so each case tears that down
        // and builds a fresh fixture. Without this, records and requests would add up across cases
        // and the exact counts below would fail. The last SetUp is matched by the framework's own
        // TearDown.
        TearDown();
        SetUp();
        workspace->AddResponse(L"ListDatasheetsByObject", L"<XMLMessage>" + std::wstring(kTemplate40) + c.entry +
                                                              L"</XMLMessage>");
        // Scripts a choice of the good row, so a call that wrongly went on to the dialog would
        // have something to create and would show up in the checks below.
        components->Script().datasheetRows.rows = {0};
        Values ids, statuses;
        EXPECT_EQ(mismatch, ByObject(12, ids, statuses));
        // The entries before it were offered; the dialog was never shown.
        ExpectRecords({L"SelectDatasheetsDlg.Create",
                       L"SelectDatasheetsDlg.AddTemplateEntry(40, \"T1\", \"Sheet\", \"Valve\", -1, 4)"},
                      components->Records());
        // The listing is the one request made, so no creation was attempted.
        EXPECT_EQ(1u, workspace->Requests().size());
        EXPECT_EQ(std::nullopt, ids);
        EXPECT_EQ(std::nullopt, statuses);
        const auto error = TakeErrorObject();
        // ASSERT rather than EXPECT because the next line dereferences the value; a failure here
        // ends the test, including the remaining cases.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(L"TQCExplorerServices::CreateDatasheetByObject", error->source);
    }
}

// Unlike a bad attribute, a listing that cannot be read is no error: the call succeeds and offers
// no entries. Entries are also found deep in the tree, under a root that is not XMLMessage.
TEST_F(BadInputTest, ListingsOfOddShape)
{
    std::wstring many = L"<XMLMessage>";
    for (int i = 0; i < kMany; ++i) many += kTemplate40;
    many += L"</XMLMessage>";
    const struct {
        const char* name;
        std::wstring listing;
        size_t offered;
    } cases[] = {
        {"null", L"", 0},
        {"not XML", L"Datasheet Status=0", 0},
        {"cut short", L"<XMLMessage><Datasheet Status=\"0\"", 0},
        {"entry deeply nested", Nested(200, kTemplate40), 1},
        {"many entries", many, static_cast<size_t>(kMany)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        workspace->AddResponse(L"ListDatasheetsByObject", c.listing);
        // The dialog is not confirmed, so the call ends after the listing however many entries
        // were offered.
        components->Script().datasheetsConfirmed = VARIANT_FALSE;
        Values ids, statuses;
        EXPECT_EQ(S_OK, ByObject(12, ids, statuses));
        size_t offered = 0;
        for (const std::wstring& call : components->Records()) {
            // With a start position of 0, rfind tests for a prefix and does not search the rest of
            // the string.
            if (call.rfind(L"SelectDatasheetsDlg.AddTemplateEntry(", 0) == 0) ++offered;
        }
        EXPECT_EQ(c.offered, offered);
        EXPECT_EQ(1u, workspace->Requests().size());
        EXPECT_EQ(std::nullopt, ids);
    }
}

// Here text without a root is an error, E_POINTER, whereas a root without any Datasheet succeeds
// with no identifiers. When a later entry is broken, the call fails but still returns the
// documents obtained before it, so the caller does not lose them.
TEST_F(BadInputTest, CreationResponsesOfOddShape)
{
    const struct {
        const char* name;
        std::wstring response;
        HRESULT hr;
        Values ids;
        size_t closes;
    } cases[] = {
        {"no Datasheet: nothing obtained", L"<XMLMessage/>", S_OK, std::nullopt, 0},
        {"empty: no root", L"", E_POINTER, std::nullopt, 0},
        {"not XML: no root", L"created", E_POINTER, std::nullopt, 0},
        {"DocumentId missing", L"<r><Datasheet Status=\"0\"/></r>", DISP_E_TYPEMISMATCH, std::nullopt, 0},
        {"Status not a number", L"<r><Datasheet DocumentId=\"77\" Status=\"x\"/></r>", DISP_E_TYPEMISMATCH,
         std::nullopt, 0},
        {"second one broken: the first is closed once and returned",
         L"<r><Datasheet DocumentId=\"77\" Status=\"0\"/><Datasheet DocumentId=\"x\" Status=\"0\"/></r>",
         DISP_E_TYPEMISMATCH, Ids({77}), 1},
        {"nested deep", L"<r>" + Nested(200, L"<Datasheet DocumentId=\"77\" Status=\"0\"/>") + L"</r>", S_OK, Ids({77}),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        workspace->AddResponse(L"ListDatasheetsByObject", L"<XMLMessage>" + std::wstring(kTemplate40) + L"</XMLMessage>");
        workspace->AddResponse(L"CreateDocuments", c.response);
        components->Script().datasheetRows.rows = {0};
        // Needed here because these calls get as far as creating documents, which the listing
        // tests above do not.
        components->Script().cases = {{7, L"Design"}};
        Values ids, statuses;
        EXPECT_EQ(c.hr, ByObject(12, ids, statuses));
        // Compared for failures too: in the case with a broken second entry, the result is a type
        // mismatch together with the identifier 77.
        EXPECT_EQ(c.ids, ids);
        // The listing, the creation, then one close per document obtained.
        EXPECT_EQ(2 + c.closes, workspace->Requests().size());
        // Error objects belong to the thread, so one left by a failing case is taken away before
        // the next. Its content is not checked in this test.
        TakeErrorObject();
    }
}

// The selection comes back as an array whose type, bounds and values are checked before anything
// is created. The row value must lie in the list, while the index it is stored at may be any
// number: row 0 at index 5 is accepted, row -1 is not.
TEST_F(BadInputTest, WorkerSelectionsOfAnotherShape)
{
    const wchar_t* wrongType = L"SelectDatasheetsDlg selection: the array does not hold elements of the expected type";
    // A selection is given as its rows, the lower bound of the array, the element type and whether
    // the array is null. The lowest bound is written as -2147483647 - 1 because 2147483648 does
    // not fit in an int, so a minus in front of it would not give an int constant.
    const struct {
        const char* name;
        ScriptedSelection selection;
        HRESULT hr;
        const wchar_t* message; // of the failure
    } cases[] = {
        {"null", {{}, 0, VT_I4, true}, E_INVALIDARG, L"SelectDatasheetsDlg selection: the array is null"},
        {"VT_UI4 elements", {{0}, 0, VT_UI4, false}, E_INVALIDARG, wrongType},
        {"VT_I2 elements", {{0}, 0, VT_I2, false}, E_INVALIDARG, wrongType},
        {"position far out", {{0x7fffffff}, 0, VT_I4, false}, E_INVALIDARG,
         L"SelectDatasheetsDlg selection: the chosen row 2147483647 at index 0 is not a row of the datasheet list "
         L"(1 rows)"},
        {"position far out at the highest index", {{0x7fffffff}, 0x7fffffff, VT_I4, false}, E_INVALIDARG,
         L"SelectDatasheetsDlg selection: the chosen row 2147483647 at index 2147483647 is not a row of the datasheet "
         L"list (1 rows)"},
        {"position below the rows at the lowest index", {{-1}, -2147483647 - 1, VT_I4, false}, E_INVALIDARG,
         L"SelectDatasheetsDlg selection: the chosen row -1 at index -2147483648 is not a row of the datasheet "
         L"list (1 rows)"},
        {"bounds 5 to 5: read by index", {{0}, 5, VT_I4, false}, S_OK, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        workspace->AddResponse(L"ListDatasheetsByObject", L"<XMLMessage>" + std::wstring(kTemplate40) + L"</XMLMessage>");
        workspace->AddResponse(L"CreateDocuments", L"<r><Datasheet DocumentId=\"77\" Status=\"0\"/></r>");
        components->Script().datasheetRows = c.selection;
        components->Script().cases = {{7, L"Design"}};
        Values ids, statuses;
        EXPECT_EQ(c.hr, ByObject(12, ids, statuses));
        // An accepted selection makes three requests: the listing, the creation and one close. A
        // rejected one stops after the listing.
        EXPECT_EQ(c.hr == S_OK ? 3u : 1u, workspace->Requests().size());
        const auto error = TakeErrorObject();
        // A null message marks the case that succeeds; it must also leave no error object behind,
        // and the checks that read one are skipped.
        if (!c.message) {
            EXPECT_FALSE(error.has_value());
            continue;
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(L"TQCExplorerServices::CreateDatasheetByObject", error->source);
        // The worker's element under the member's headline, which repeats it.
        const std::wstring element = L"<TQError Desc=\"" + std::wstring(c.message) + L"\" HR=\"E_INVALIDARG\" />";
        EXPECT_EQ((Steps{element, element}), DescriptionLines(error->description));
    }
}

} // namespace
