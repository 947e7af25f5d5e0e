// The stand-in dialog components and DocumentHandler on their own: created
// by class identifier as the library creates them, answering from the
// workspace's dialog plan, recording what they showed and were handed, and
// failing clearly when there is no answer and no window.
#include "dialogclient.h"

namespace {

class DialogsTest : public StandInTest
{
protected:
    // As a member it is constructed before SetUp and destroyed after TearDown, so the whole test
    // runs with windows off.
    NoWindowsScope noWindows;
};

// Rows are numbered from 0 in the order they are added: row 0 is the existing document 55, row 1 a
// template for object 1005 and row 2 a template for object 1002. Plans such as "Datasheets=0,2"
// and the expected log texts depend on this order.
ComPtr<ISelectDatasheetsDlg> DatasheetsDialogWithThreeRows()
{
    auto dialog = NewComponent<ISelectDatasheetsDlg>(CLSID_SelectDatasheetsDlg, IID_ISelectDatasheetsDlg);
    ScopedBstr title(L"P-101A pump datasheet");
    ScopedBstr name(L"DS-P-101A");
    ScopedBstr caseName(L"Design");
    ScopedBstr revision(L"B");
    ScopedBstr pump(L"DS-PUMP");
    ScopedBstr vessel(L"DS-VESSEL");
    ScopedBstr newTitle(L"P-101B: Centrifugal pump datasheet");
    EXPECT_EQ(S_OK, dialog->AddDocumentEntry(2, 55, title.Get(), name.Get(), caseName.Get(), revision.Get(), VARIANT_TRUE, 1));
    // The null strings here and in the next row are deliberate: the dialog log has to show a
    // missing text as (none).
    EXPECT_EQ(S_OK, dialog->AddTemplateEntry(1005, pump.Get(), newTitle.Get(), nullptr, VARIANT_FALSE, 1));
    EXPECT_EQ(S_OK, dialog->AddTemplateEntry(1002, vessel.Get(), nullptr, nullptr, VARIANT_TRUE, 2));
    return dialog;
}

// The defaults are values no real vector of rows would give, so a missing array can be told from
// an empty one: type VT_EMPTY and lower bound -1 against, for example, VT_I4 and 0.
struct Selection
{
    VARTYPE type = VT_EMPTY;
    LONG lower = -1;
    std::vector<LONG> rows;
};

// Only reads the array, which stays with the caller. The type and the lower bound are kept beside
// the rows because the two datasheet dialogs answer with different element types.
Selection SelectionOf(SAFEARRAY* array)
{
    Selection selection;
    if (!array) return selection;
    SafeArrayGetVartype(array, &selection.type);
    SafeArrayGetLBound(array, 1, &selection.lower);
    selection.rows = LongsOf(array);
    return selection;
}

TEST_F(DialogsTest, DatasheetsDialogAnswersThePlannedRowsAndAsBuilt)
{
    // The blanks around names, values and separators are part of the test: the plan has to be read
    // as if they were not there.
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L" Datasheets = 0,2 ; AsBuilt=yes "));
    auto dialog = DatasheetsDialogWithThreeRows();
    // Starts as the opposite of the expected answer, so a dialog that returns S_OK without writing
    // it is caught.
    VARIANT_BOOL confirmed = VARIANT_FALSE;
    ASSERT_EQ(S_OK, dialog->ShowModal(nullptr, &confirmed));
    EXPECT_EQ(VARIANT_TRUE, confirmed);
    ScopedSafeArray rows;
    ASSERT_EQ(S_OK, dialog->GetSelection(rows.Receive()));
    const Selection selection = SelectionOf(rows.Get());
    EXPECT_EQ(VT_I4, selection.type);
    EXPECT_EQ(0, selection.lower);
    EXPECT_EQ(std::vector<LONG>({0, 2}), selection.rows);
    VARIANT_BOOL asBuilt = VARIANT_FALSE;
    ASSERT_EQ(S_OK, dialog->GetCreateAsBuilt(&asBuilt));
    EXPECT_EQ(VARIANT_TRUE, asBuilt);
    // The whole line is compared, so this fixes the log format: rows in order with their numbers,
    // "document" for an existing one and "new" for a template, (none) for a null text, "scoped"
    // only where the flag was VARIANT_TRUE, then the choice and a line end.
    EXPECT_EQ(L"SelectDatasheetsDlg 0 document 55 \"DS-P-101A\" \"P-101A pump datasheet\" (status 2, case \"Design\", "
              L"revision \"B\", type 1, scoped); 1 new \"P-101B: Centrifugal pump datasheet\" (template \"DS-PUMP\" (none), "
              L"object 1005, type 1); 2 new (none) (template \"DS-VESSEL\" (none), object 1002, type 2, scoped): chose 0,2, "
              L"as-built yes\r\n",
              DialogLogOf(workspace.Get()));
}

// Sets three outcomes apart: cancelled, confirmed with no row, and confirmed with a row. An empty
// value after "Datasheets=" is an answer, not a missing one, so ShowModal confirms and the log
// says "chose none".
TEST_F(DialogsTest, DatasheetsDialogCancelledOrConfirmedEmpty)
{
    struct Case
    {
        const wchar_t* plan;
        VARIANT_BOOL confirmed;
        const wchar_t* logEnd;
    };
    const Case cases[] = {
        {L"Datasheets=cancel; AsBuilt=yes", VARIANT_FALSE, L": cancelled\r\n"},
        {L"Datasheets=; AsBuilt=yes", VARIANT_TRUE, L": chose none, as-built yes\r\n"},
        {L"Datasheets=1", VARIANT_TRUE, L": chose 1, as-built no\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.plan));
        // A fresh workspace starts each case with an empty log and without the plan of the case
        // before.
        workspace = NewStandInWorkspace();
        ASSERT_EQ(S_OK, SetPlan(workspace.Get(), c.plan));
        auto dialog = DatasheetsDialogWithThreeRows();
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an output that was not written
        // shows up in the comparison.
        VARIANT_BOOL confirmed = 7;
        ASSERT_EQ(S_OK, dialog->ShowModal(nullptr, &confirmed));
        EXPECT_EQ(c.confirmed, confirmed);
        ScopedSafeArray rows;
        ASSERT_EQ(S_OK, dialog->GetSelection(rows.Receive()));
        // Only the plan "Datasheets=1" should give rows. The cancelled plan and the empty one both
        // have to give none, although GetSelection succeeds for them too.
        EXPECT_EQ(c.confirmed == VARIANT_TRUE && Contains(c.plan, L"=1"), !LongsOf(rows.Get()).empty());
        VARIANT_BOOL asBuilt = 7;
        ASSERT_EQ(S_OK, dialog->GetCreateAsBuilt(&asBuilt));
        // The expected value comes from the log ending, not from the plan: the cancelled case has
        // AsBuilt=yes in its plan, yet the dialog has to answer VARIANT_FALSE.
        EXPECT_EQ(Contains(c.logEnd, L"as-built yes") ? VARIANT_TRUE : VARIANT_FALSE, asBuilt);
        const std::wstring log = DialogLogOf(workspace.Get());
        // The size is compared first because the subtraction would wrap round for a log shorter
        // than the ending. It also demands some text before the ending, which is where the rows
        // are listed.
        EXPECT_TRUE(log.size() > wcslen(c.logEnd) && log.compare(log.size() - wcslen(c.logEnd), std::wstring::npos, c.logEnd) == 0)
            << Narrow(log);
    }
}

// This dialog answers with VT_UI4 elements where the other datasheet dialog uses VT_I4. The plan
// "2,1" has to come back as 2, 1: the rows keep the plan's order and are not sorted.
TEST_F(DialogsTest, ByTypeDialogAnswersUnsignedRows)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"ByType=2,1"));
    auto dialog = NewComponent<ISelectDatasheetsByTypeDlg>(CLSID_SelectDatasheetsByTypeDlg, IID_ISelectDatasheetsByTypeDlg);
    for (const wchar_t* name : {L"Pump", L"Vessel", L"Compressor"}) {
        ScopedBstr text(name);
        ASSERT_EQ(S_OK, dialog->AddTemplate(text.Get()));
    }
    VARIANT_BOOL confirmed = VARIANT_FALSE;
    ASSERT_EQ(S_OK, dialog->ShowModal(&confirmed));
    EXPECT_EQ(VARIANT_TRUE, confirmed);
    ScopedSafeArray rows;
    ASSERT_EQ(S_OK, dialog->GetSelection(rows.Receive()));
    const Selection selection = SelectionOf(rows.Get());
    EXPECT_EQ(VT_UI4, selection.type);
    EXPECT_EQ(0, selection.lower);
    EXPECT_EQ(std::vector<LONG>({2, 1}), selection.rows);
    EXPECT_EQ(L"SelectDatasheetsByTypeDlg 0 \"Pump\"; 1 \"Vessel\"; 2 \"Compressor\": chose 2,1\r\n", DialogLogOf(workspace.Get()));

    // The same dialog object is shown again under a new plan. The selection 2, 1 from the first
    // showing must not survive the cancel.
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"ByType=cancel"));
    ASSERT_EQ(S_OK, dialog->ShowModal(&confirmed));
    EXPECT_EQ(VARIANT_FALSE, confirmed);
    ScopedSafeArray none;
    ASSERT_EQ(S_OK, dialog->GetSelection(none.Receive()));
    EXPECT_TRUE(LongsOf(none.Get()).empty());
}

// Three rows are numbered 0 to 2, so row 3 is the first one out of range. Row 0 in the same plan
// is valid, but the showing fails as a whole and leaves the output at 7. SetPlan still accepts the
// text, since the row count is known only when the dialog is shown.
TEST_F(DialogsTest, RowsTheDialogDoesNotOfferFailThePlan)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Datasheets=0,3"));
    auto dialog = DatasheetsDialogWithThreeRows();
    VARIANT_BOOL confirmed = 7;
    EXPECT_EQ(TQSI_E_BADPLAN, dialog->ShowModal(nullptr, &confirmed));
    ExpectError(L"TQStandIns.SelectDatasheetsDlg", L"chooses row 3 in SelectDatasheetsDlg, which offers 3 rows");
    EXPECT_EQ(7, confirmed);
}

// A plan that is set but lacks the dialog's own answer gives TQSI_E_NOPLAN, while no plan at all
// gives TQSI_E_NOWINDOW. The plan text is quoted in the message so that the missing answer is easy
// to find.
TEST_F(DialogsTest, ADialogThePlanGivesNoAnswerForFailsWithoutAWindow)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Case=Design"));
    auto dialog = DatasheetsDialogWithThreeRows();
    VARIANT_BOOL confirmed = 7;
    EXPECT_EQ(TQSI_E_NOPLAN, dialog->ShowModal(nullptr, &confirmed));
    ExpectError(L"TQStandIns.SelectDatasheetsDlg", L"The dialog plan \"Case=Design\" gives no Datasheets answer for SelectDatasheetsDlg");
    auto byType = NewComponent<ISelectDatasheetsByTypeDlg>(CLSID_SelectDatasheetsByTypeDlg, IID_ISelectDatasheetsByTypeDlg);
    EXPECT_EQ(TQSI_E_NOPLAN, byType->ShowModal(&confirmed));
    ExpectError(L"TQStandIns.SelectDatasheetsByTypeDlg", L"gives no ByType answer");
    // Neither failed showing may leave a line in the log.
    EXPECT_EQ(L"", DialogLogOf(workspace.Get()));
}

// No plan is set here, so each of the three dialogs would need a window. The one output variable
// is shared by all three calls and checked once at the end, which proves that none of them wrote
// it.
TEST_F(DialogsTest, WithoutAPlanAndWithWindowsOffEveryDialogFails)
{
    auto datasheets = DatasheetsDialogWithThreeRows();
    VARIANT_BOOL confirmed = 7;
    EXPECT_EQ(TQSI_E_NOWINDOW, datasheets->ShowModal(nullptr, &confirmed));
    ExpectError(L"TQStandIns.SelectDatasheetsDlg", L"SelectDatasheetsDlg has no answer in the workspace's dialog plan, and windows are turned off");
    auto byType = NewComponent<ISelectDatasheetsByTypeDlg>(CLSID_SelectDatasheetsByTypeDlg, IID_ISelectDatasheetsByTypeDlg);
    EXPECT_EQ(TQSI_E_NOWINDOW, byType->ShowModal(&confirmed));
    ExpectError(L"TQStandIns.SelectDatasheetsByTypeDlg", L"windows are turned off");
    auto cases = NewComponent<ITQCSelectCaseDlg>(CLSID_TQCSelectCaseDlg, IID_ITQCSelectCaseDlg);
    ComPtr<IDispatch> pWorkspace;
    ASSERT_EQ(S_OK, workspace->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pWorkspace.Receive())));
    // Loading the cases needs no plan and succeeds; only showing the dialog fails.
    ASSERT_EQ(S_OK, cases->LoadCases(pWorkspace.Get()));
    EXPECT_EQ(TQSI_E_NOWINDOW, cases->ShowModal(pWorkspace.Get(), 0, &confirmed));
    ExpectError(L"TQStandIns.TQCSelectCaseDlg", L"windows are turned off");
    EXPECT_EQ(7, confirmed);
}

// Without a display Wine makes no window: the dialog fails at once instead
// of waiting for an answer nobody can give.
TEST(DialogWindow, WithoutADisplayTheDialogFailsRatherThanWaits)
{
    // This is a plain TEST without NoWindowsScope, so that the failure comes from the missing
    // display and not from the switch. The two differ in their message: "no window can be created"
    // here, "windows are turned off" in the fixture's tests. With a display the dialog would wait
    // for a user, hence the skip.
    if (!WithoutDisplay()) GTEST_SKIP() << "a display is reachable; a window would open";
    auto workspace = NewStandInWorkspace();
    auto dialog = DatasheetsDialogWithThreeRows();
    VARIANT_BOOL confirmed = 7;
    EXPECT_EQ(TQSI_E_NOWINDOW, dialog->ShowModal(nullptr, &confirmed));
    ExpectError(L"TQStandIns.SelectDatasheetsDlg", L"no window can be created");
}

// A plan is checked when it is set, not when a dialog reads it. The first plan is there to be
// kept: after each refusal the workspace must still return "Datasheets=1", so a bad text may not
// replace it even in part.
TEST_F(DialogsTest, BadPlansAreRefusedAndTheOldPlanStays)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Datasheets=1"));
    const struct
    {
        // Each fragment is the part of the message that tells the mistakes apart: a bad row, a bad
        // yes or no, an unknown name, a missing equals sign, an empty case name or a bad case
        // number.
        const wchar_t* plan;
        const wchar_t* fragment;
    } cases[] = {
        {L"Datasheets=1,x", L"\"Datasheets=1,x\" names a row that is not a number of 0 or more: \"x\""},
        {L"Datasheets=-1", L"not a number of 0 or more"},
        {L"AsBuilt=maybe", L"\"AsBuilt=maybe\" wants yes or no"},
        {L"Sheets=1", L"\"Sheets=1\" names no dialog answer"},
        {L"Datasheets", L"\"Datasheets\" has no '='"},
        {L"Case=Design,", L"names an empty case"},
        {L"Cases=1,two", L"not a number: \"two\""},
        {L"Handler=perhaps", L"wants yes or no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.plan));
        EXPECT_EQ(TQSI_E_BADPLAN, SetPlan(workspace.Get(), c.plan));
        ExpectError(L"TQStandIns.Workspace", c.fragment);
        ScopedBstr kept;
        ASSERT_EQ(S_OK, workspace->get_DialogPlan(kept.Receive()));
        EXPECT_EQ(L"Datasheets=1", FromBstr(kept.Get()));
    }
    // A blank plan is not an error. It clears the old one, and the plan then reads back as an
    // empty string.
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"  "));
    ScopedBstr cleared;
    ASSERT_EQ(S_OK, workspace->get_DialogPlan(cleared.Receive()));
    EXPECT_EQ(L"", FromBstr(cleared.Get()));
}

// Adds a case dialog and the workspace's IDispatch, the form in which the dialog takes its
// workspace. Each test loads the cases itself, because some have to set a plan before that.
class CaseDialogTest : public DialogsTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to come first, since the next line already uses the workspace. A
        // failed ASSERT in SetUp makes the framework skip the test body, so no test runs with a
        // null dialog.
        DialogsTest::SetUp();
        ASSERT_EQ(S_OK, workspace->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pWorkspace.Receive())));
        dialog = NewComponent<ITQCSelectCaseDlg>(CLSID_TQCSelectCaseDlg, IID_ITQCSelectCaseDlg);
        ASSERT_TRUE(dialog);
    }

    // Reads the offered cases back as pairs of identifier and name. Positions count from 1, so the
    // loop includes count itself. If the count cannot be read it stays -1, the loop does not run
    // and the failure is already recorded.
    std::vector<std::pair<LONG, std::wstring>> Offered()
    {
        std::vector<std::pair<LONG, std::wstring>> cases;
        LONG count = -1;
        EXPECT_EQ(S_OK, dialog->GetCaseCount(&count));
        for (LONG i = 1; i <= count; ++i) {
            LONG id = 0;
            ScopedBstr name;
            EXPECT_EQ(S_OK, dialog->GetCaseId(i, &id));
            EXPECT_EQ(S_OK, dialog->GetCaseName(i, name.Receive()));
            cases.emplace_back(id, FromBstr(name.Get()));
        }
        return cases;
    }

    // Works like Offered, but through the members for the selection, which also count from 1. The
    // pairs come in the order of choice, which need not be the order offered.
    std::vector<std::pair<LONG, std::wstring>> Chosen()
    {
        std::vector<std::pair<LONG, std::wstring>> cases;
        LONG count = -1;
        EXPECT_EQ(S_OK, dialog->GetSelectedCount(&count));
        for (LONG i = 1; i <= count; ++i) {
            LONG id = 0;
            ScopedBstr name;
            EXPECT_EQ(S_OK, dialog->GetSelectedCaseId(i, &id));
            EXPECT_EQ(S_OK, dialog->GetSelectedCaseName(i, name.Receive()));
            cases.emplace_back(id, FromBstr(name.Get()));
        }
        return cases;
    }

    ComPtr<IDispatch> pWorkspace;
    ComPtr<ITQCSelectCaseDlg> dialog;
};

using Cases = std::vector<std::pair<LONG, std::wstring>>;

// With two cases the valid positions are 1 and 2, so 0 and 3 test both edges. Before any ShowModal
// the selection has to be empty.
TEST_F(CaseDialogTest, OffersTheCasesOfTheProjectFromOne)
{
    EXPECT_EQ(S_OK, dialog->LoadCases(pWorkspace.Get()));
    EXPECT_EQ(Cases({{1, L"Design"}, {2, L"Normal operation"}}), Offered());
    LONG id = 0;
    EXPECT_EQ(DISP_E_BADINDEX, dialog->GetCaseId(0, &id));
    ExpectError(L"TQStandIns.TQCSelectCaseDlg", L"There is no case 0 (cases count from 1; 2 there)");
    EXPECT_EQ(DISP_E_BADINDEX, dialog->GetCaseId(3, &id));
    // No ExpectError follows the second refusal, so its error is cleared from the thread here.
    ClearThreadError();
    EXPECT_EQ(Cases(), Chosen());
}

// Position and identifier differ once the list is narrowed: with "Cases=2" the case with
// identifier 2 stands at position 1. Loading again replaces the earlier list, and an empty list is
// reported as S_FALSE, which is still a success code.
TEST_F(CaseDialogTest, ThePlanCanNarrowTheCasesOrOfferNone)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Cases=2"));
    EXPECT_EQ(S_OK, dialog->LoadCases(pWorkspace.Get()));
    EXPECT_EQ(Cases({{2, L"Normal operation"}}), Offered());
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Cases=none"));
    EXPECT_EQ(S_FALSE, dialog->LoadCases(pWorkspace.Get()));
    EXPECT_EQ(Cases(), Offered());
}

// A case can be named by text or by identifier, and both can be mixed: "2,Design" chooses
// identifier 2 and then 1, in the plan's order. The cases are loaded once and the same dialog is
// shown four times, so each showing has to replace the previous choice, and the last one, a
// cancel, has to empty it.
TEST_F(CaseDialogTest, ShowModalChoosesThePlannedCaseByNameOrIdentifier)
{
    const struct
    {
        const wchar_t* plan;
        VARIANT_BOOL confirmed;
        Cases chosen;
    } cases[] = {
        {L"Case=Normal operation", VARIANT_TRUE, {{2, L"Normal operation"}}},
        {L"Case=1", VARIANT_TRUE, {{1, L"Design"}}},
        {L"Case=2,Design", VARIANT_TRUE, {{2, L"Normal operation"}, {1, L"Design"}}},
        {L"Case=cancel", VARIANT_FALSE, {}},
    };
    ASSERT_EQ(S_OK, dialog->LoadCases(pWorkspace.Get()));
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.plan));
        ASSERT_EQ(S_OK, SetPlan(workspace.Get(), c.plan));
        VARIANT_BOOL confirmed = 7;
        ASSERT_EQ(S_OK, dialog->ShowModal(pWorkspace.Get(), 0, &confirmed));
        EXPECT_EQ(c.confirmed, confirmed);
        EXPECT_EQ(c.chosen, Chosen());
    }
}

TEST_F(CaseDialogTest, TheDialogLogShowsWhatWasSetOfferedAndChosen)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Case=Design"));
    ScopedBstr title(L"Select case");
    // The setters have to run before ShowModal, whose log line repeats what they set: title,
    // option, the objects flag, the object list and the loaded cases.
    ASSERT_EQ(S_OK, dialog->SetHasObjects(VARIANT_TRUE));
    ASSERT_EQ(S_OK, dialog->AddObject(1005));
    ASSERT_EQ(S_OK, dialog->LoadCases(pWorkspace.Get()));
    ASSERT_EQ(S_OK, dialog->SetTitle(title.Get()));
    ASSERT_EQ(S_OK, dialog->SetOption(0));
    VARIANT_BOOL confirmed = VARIANT_FALSE;
    ASSERT_EQ(S_OK, dialog->ShowModal(pWorkspace.Get(), 0, &confirmed));
    EXPECT_EQ(L"TQCSelectCaseDlg \"Select case\" option 0, has objects yes, objects 1005, cases 1 \"Design\" 2 \"Normal "
              L"operation\": chose 1 \"Design\"\r\n",
              DialogLogOf(workspace.Get()));
}

// "Cases=1" leaves only Design on offer, so a plan that chooses Normal operation contradicts
// itself, and this shows only in ShowModal. The second plan has no Case answer at all and gives
// the other error code. The output is checked after both failures.
TEST_F(CaseDialogTest, ACaseNotOfferedOrNoCaseAnswerFailsThePlan)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Cases=1; Case=Normal operation"));
    ASSERT_EQ(S_OK, dialog->LoadCases(pWorkspace.Get()));
    VARIANT_BOOL confirmed = 7;
    EXPECT_EQ(TQSI_E_BADPLAN, dialog->ShowModal(pWorkspace.Get(), 0, &confirmed));
    ExpectError(L"TQStandIns.TQCSelectCaseDlg", L"chooses the case \"Normal operation\", which TQCSelectCaseDlg does not offer (cases 1 \"Design\")");
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Datasheets=0"));
    EXPECT_EQ(TQSI_E_NOPLAN, dialog->ShowModal(pWorkspace.Get(), 0, &confirmed));
    ExpectError(L"TQStandIns.TQCSelectCaseDlg", L"gives no Case answer for TQCSelectCaseDlg");
    EXPECT_EQ(7, confirmed);
}

// Covers the late-bound route a script takes: look up the DISPID by name, then call Invoke. The
// name parameter that C++ callers pass as an output arrives here as the result variant.
TEST_F(CaseDialogTest, AnsweredByNameThroughIDispatch)
{
    ComPtr<IDispatch> automation;
    ASSERT_EQ(S_OK, dialog->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(automation.Receive())));
    ASSERT_EQ(S_OK, dialog->LoadCases(pWorkspace.Get()));
    LPOLESTR name = const_cast<LPOLESTR>(L"GetCaseName");
    DISPID dispid = 0;
    ASSERT_EQ(S_OK, automation->GetIDsOfNames(IID_NULL, &name, 1, 0x409, &dispid));
    VARIANT index;
    index.vt = VT_I4;
    index.lVal = 2;
    // One positional argument and no named ones. Position 2 is the second case loaded, Normal
    // operation.
    DISPPARAMS params = {&index, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, automation->Invoke(dispid, IID_NULL, 0x409, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
    ASSERT_EQ(VT_BSTR, result.vt);
    EXPECT_EQ(L"Normal operation", FromBstr(result.bstrVal));
    // The result variant owns its string, and clearing it frees that string.
    VariantClear(&result);
}

// No stand-in workspace alive: nothing to answer from or record in.
TEST(DialogComponents, WithoutAnyStandInWorkspaceTheyFailClearly)
{
    auto dialog = NewComponent<ITQCSelectCaseDlg>(CLSID_TQCSelectCaseDlg, IID_ITQCSelectCaseDlg);
    EXPECT_EQ(TQSI_E_NOWORKSPACE, dialog->LoadCases(nullptr));
    ExpectError(L"TQStandIns.TQCSelectCaseDlg", L"TQCSelectCaseDlg answers from a stand-in workspace (TQStandIns.Workspace)");
    auto handler = NewComponent<IDocumentHandler>(CLSID_DocumentHandler, IID_IDocumentHandler);
    VARIANT_BOOL handled = 7;
    EXPECT_EQ(TQSI_E_NOWORKSPACE, handler->HandleDocument(nullptr, 55, 2, 120, &handled));
    ExpectError(L"TQStandIns.DocumentHandler", L"answers from a stand-in workspace");
    EXPECT_EQ(7, handled);
}

// Each call adds one line, in call order. The Workspace field tells whether the caller passed one,
// so the second call reads "no" although its line lands in this same workspace.
TEST_F(DialogsTest, DocumentHandlerRecordsWhatItWasHanded)
{
    auto handler = NewComponent<IDocumentHandler>(CLSID_DocumentHandler, IID_IDocumentHandler);
    VARIANT_BOOL handled = VARIANT_FALSE;
    ASSERT_EQ(S_OK, handler->HandleDocument(contract.Get(), 55, 2, 120, &handled));
    EXPECT_EQ(VARIANT_TRUE, handled);
    // A null workspace is recorded in the workspace alive in the process.
    ASSERT_EQ(S_OK, handler->HandleDocument(nullptr, 9003, 1, 7, &handled));
    EXPECT_EQ(L"DocumentId=55 Status=2 Mode=120 Workspace=yes\r\nDocumentId=9003 Status=1 Mode=7 Workspace=no\r\n",
              HandledOf(workspace.Get()));
    LONG count = 0;
    ASSERT_EQ(S_OK, workspace->get_HandledDocumentCount(&count));
    EXPECT_EQ(2, count);
}

// "no" is an answer: the call succeeds with VARIANT_FALSE. "fail" is an error: the call returns a
// failure code and leaves the output alone. Both calls are recorded, so a test can still see what
// a failing handler was given.
TEST_F(DialogsTest, DocumentHandlerAnswersAsThePlanSays)
{
    auto handler = NewComponent<IDocumentHandler>(CLSID_DocumentHandler, IID_IDocumentHandler);
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Handler=no"));
    VARIANT_BOOL handled = 7;
    ASSERT_EQ(S_OK, handler->HandleDocument(contract.Get(), 55, 2, 120, &handled));
    EXPECT_EQ(VARIANT_FALSE, handled);
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Handler=fail"));
    // Set back to 7, because the call before wrote VARIANT_FALSE and an untouched output could not
    // be told from that.
    handled = 7;
    EXPECT_EQ(TQSI_E_REFUSED, handler->HandleDocument(contract.Get(), 56, 1, 120, &handled));
    ExpectError(L"TQStandIns.DocumentHandler", L"DocumentHandler failed document 56 as the dialog plan \"Handler=fail\" says");
    EXPECT_EQ(7, handled);
    EXPECT_EQ(L"DocumentId=55 Status=2 Mode=120 Workspace=yes\r\nDocumentId=56 Status=1 Mode=120 Workspace=yes\r\n",
              HandledOf(workspace.Get()));
}

// The datasheet dialogs are handed no workspace: they answer from the one
// that set the latest plan, not from one created later without a plan.
TEST_F(DialogsTest, TheWorkspaceThatSetThePlanAnswersTheDatasheetDialogs)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Datasheets=2"));
    // Must be created after the plan is set and stay alive during ShowModal: otherwise there would
    // be no newer workspace for the dialog to choose by mistake. The empty log at the end shows
    // that it was not used.
    auto later = NewStandInWorkspace();
    auto dialog = DatasheetsDialogWithThreeRows();
    VARIANT_BOOL confirmed = VARIANT_FALSE;
    ASSERT_EQ(S_OK, dialog->ShowModal(nullptr, &confirmed));
    EXPECT_EQ(VARIANT_TRUE, confirmed);
    EXPECT_TRUE(Contains(DialogLogOf(workspace.Get()), L": chose 2, as-built no"));
    EXPECT_EQ(L"", DialogLogOf(later.Get()));
}

} // namespace
