// The fault-injection sweep over every outside step of the interactive
// members, the workspace's and the components' in one sequence: each step
// fails in turn, and the member's outcome, the steps made, the documents
// closed and the results written must follow from where it failed. The
// steps are those the member's rules make of each scenario, checked first
// on a run in which nothing fails.
#include "interactive_fixture.h"

namespace {

// One failure code serves all injected failures, so a run that ends the member can demand exactly
// this value back, whether the failing step was the workspace's or a component's.
const HRESULT kInjected = static_cast<HRESULT>(0x80040e14L);

// How a failing step ends the member.
enum class Ending { Ignored, ProgramException, ComError };

// One scenario of the sweep. RunInteractiveSweep plays it once without a failure and then once for
// each step, so what it holds must be reusable from run to run.
struct InteractiveSweep
{
    const char* name;
    // Called once per run on newly made doubles, so it must set up the whole scenario and must not
    // count on anything left from an earlier run.
    std::function<void(RecordingWorkspace&, ComponentScript&)> prepare;
    // Makes the member call and hands back the identifiers it wrote. The value stays empty when no
    // array was written, which the sweep tells apart from an empty array.
    std::function<HRESULT(ITQCExplorerServices*, IDispatch*, Values& ids)> call;
    // The source expected in the error object, spelled as the member reports it: the scenarios for
    // CreateDatasheetsByObject expect CreateDatasheetByObject here.
    const wchar_t* activity;
    // Documents and the timeline record (its n-th occurrence, from 1) from
    // which each counts as gathered.
    struct Gathered
    {
        // Compared with the whole text of a step in the widened timeline, so it needs the
        // component prefix and any arguments exactly as recorded.
        std::wstring record;
        int occurrence;
        LONG id;
        LONG status;
    };
    // Listed in the order the member gathers them, because the expected identifiers and the
    // expected closing request are built by walking this list.
    std::vector<Gathered> gathered;
    // What the member's rules make of the scenario when nothing fails: the
    // timeline with only the workspace's SetMethod records, and the requests.
    Steps calls;
    // One entry per service call in call order, in canonical form; a call that sends no request
    // stands as the text null.
    Steps requests;
};

Steps FullTimeline(const RecordingWorkspace& workspace, const ScriptedComponents& components)
{
    Steps timeline = Timeline(workspace, components, false);
    for (std::wstring& step : timeline) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The request text gives way to a placeholder because the requests are compared
        // separately, in canonical form.
        if (step.rfind(L"ws.SetRequestXml(", 0) == 0) step = L"ws.SetRequestXml(<request>)";
    }
    return timeline;
}

// The timeline of `calls` with each SetMethod record widened to the seven
// steps every call to the datasheet service makes.
Steps WithEveryServiceStep(const Steps& calls)
{
    Steps timeline;
    for (const std::wstring& call : calls) {
        // Component steps pass through unchanged and so keep their place between the service
        // calls.
        if (call.rfind(L"ws.SetMethod(", 0) != 0) {
            timeline.push_back(call);
            continue;
        }
        // The SetMethod record itself lands fourth of the seven, at offset 3; MethodsOf relies on
        // that position.
        timeline.insert(timeline.end(), {L"ws.CreateServiceCall", L"ws.Initialize(0)",
                                         L"ws.SetServer(\"TQDBDatasheetSvcs.Main\")", call,
                                         L"ws.SetRequestXml(<request>)", L"ws.Execute(0)", L"ws.GetResponseXml"});
    }
    return timeline;
}

// The service method of the call each workspace step belongs to.
std::vector<std::wstring> MethodsOf(const Steps& timeline)
{
    // Has the same length as the timeline, so one index serves both. Entries for component steps
    // stay empty.
    std::vector<std::wstring> methods(timeline.size());
    std::wstring current;
    for (size_t k = 0; k < timeline.size(); ++k) {
        if (timeline[k] == L"ws.CreateServiceCall") {
            current.clear();
            // The method is named only three records after CreateServiceCall, so the search looks
            // ahead over offsets 0 to 3. Without it, a failure in the first three steps of a close
            // could not be recognised as belonging to the close.
            for (size_t m = k; m < timeline.size() && m < k + 4; ++m) {
                if (timeline[m].rfind(L"ws.SetMethod(", 0) == 0) current = timeline[m];
            }
        }
        if (timeline[k].rfind(L"ws.", 0) == 0) methods[k] = current;
    }
    return methods;
}

// Workspace failures and component creation failures travel as the program's
// exception; a failing component operation as the platform's COM error. The
// per-document close and the dialog's objects hint are not looked at.
Ending EndingOf(const std::wstring& step, bool closeInLoop)
{
    // With closeInLoop set, a failure at any of the seven steps of a per-document close is
    // ignored, not just one at Execute.
    if (step.rfind(L"ws.", 0) == 0) return closeInLoop ? Ending::Ignored : Ending::ProgramException;
    if (step.rfind(L"TQCSelectCaseDlg.SetHasObjects", 0) == 0) return Ending::Ignored;
    // The size check keeps the subtraction from wrapping on short texts. Matching the end accepts
    // DocumentHandler.Create but not SelectDatasheetsDlg.GetCreateAsBuilt.
    if (step.size() > 7 && step.compare(step.size() - 7, 7, L".Create") == 0) return Ending::ProgramException;
    return Ending::ComError;
}

// Derives all expectations from the scenario's widened step list: the first run proves that list
// right, then run k fails step k and the outcome is computed from the list's first k + 1 entries.
// It returns void because the ASSERT macros leave the function with a plain return.
void RunInteractiveSweep(const InteractiveSweep& sweep)
{
    SCOPED_TRACE(sweep.name);
    // Objects the fixture already holds are counted here, so the later check sees only what a run
    // leaves behind.
    const int liveBefore = LiveTestObjects();
    Steps success;
    Values successIds;
    size_t workspaceSteps = 0;
    {
        ComPtr<ITQCExplorerServices> services = NewServices();
        RecordingWorkspace workspace;
        ScriptedComponents components;
        components.Script().workspace = workspace.Dispatch();
        // The callback gives the number of workspace records at the moment it is asked, which ties
        // the components' records to the workspace's in one sequence. It refers to workspace,
        // which is declared before components and therefore outlives them.
        components.ObserveWith([&] { return workspace.Records().size(); });
        sweep.prepare(workspace, components.Script());
        // Stops the sweep here if the plain run fails, since the failing runs would then have no
        // sound basis for comparison.
        ASSERT_EQ(S_OK, sweep.call(services.Get(), workspace.Dispatch(), successIds));
        success = WithEveryServiceStep(sweep.calls);
        ExpectRecords(success, FullTimeline(workspace, components));
        ExpectRecords(sweep.requests, CanonicalRequests(workspace));
        workspaceSteps = workspace.Records().size();
        // An error object belongs to the thread, so it would otherwise outlive this block.
        ClearThreadError();
    }
    const std::vector<std::wstring> methods = MethodsOf(success);
    std::vector<size_t> gatheredAt;
    for (const auto& document : sweep.gathered) {
        int seen = 0;
        // The size of the list marks a record that was not found; the assertion after the search
        // turns it into a test failure that names the record.
        size_t at = success.size();
        for (size_t k = 0; k < success.size(); ++k) {
            // The counter moves only on a match. For occurrence 2 of DocumentHandler.Create the
            // search passes the hand-on of document 55 and stops at that of document 77.
            if (success[k] == document.record && ++seen == document.occurrence) {
                at = k;
                break;
            }
        }
        ASSERT_LT(at, success.size()) << Narrow(document.record);
        gatheredAt.push_back(at);
    }
    // In the success run, the CloseDocuments calls are the per-document ones.
    const std::wstring closeMethod = L"ws.SetMethod(\"CloseDocuments\")";

    // Each double counts its own steps from 0, so the position in the joint timeline cannot be
    // passed to either. In the first scenario steps 0 to 6 are the listing call, step 7 is
    // component step 0, and step 27, the start of the creation call, is workspace step 7.
    size_t workspaceIndex = 0;
    size_t componentIndex = 0;
    for (size_t k = 0; k < success.size(); ++k) {
        const bool onWorkspace = success[k].rfind(L"ws.", 0) == 0;
        SCOPED_TRACE("failing step " + std::to_string(k) + ": " + Narrow(success[k]));
        const Ending ending = EndingOf(success[k], onWorkspace && methods[k] == closeMethod);
        std::vector<std::pair<LONG, LONG>> gathered;
        for (size_t g = 0; g < sweep.gathered.size(); ++g) {
            // The comparison includes k itself: a document whose handler cannot be created already
            // counts as gathered and must be closed and reported.
            if (gatheredAt[g] <= k) gathered.emplace_back(sweep.gathered[g].id, sweep.gathered[g].status);
        }
        ClearThreadError();
        {
            ComPtr<ITQCExplorerServices> services = NewServices();
            RecordingWorkspace workspace;
            ScriptedComponents components;
            components.Script().workspace = workspace.Dispatch();
            components.ObserveWith([&] { return workspace.Records().size(); });
            sweep.prepare(workspace, components.Script());
            // The step number makes the text unique to this run, so finding it in the error object
            // proves that the error came from this injection.
            const std::wstring description = L"injected failure at step " + std::to_wstring(k);
            if (onWorkspace) {
                workspace.FailAt({workspaceIndex, kInjected, InjectedError{description, L"RecordingService"}});
            } else {
                components.FailAt(componentIndex, kInjected);
            }

            Values ids;
            const HRESULT hr = sweep.call(services.Get(), workspace.Dispatch(), ids);
            const Steps timeline = FullTimeline(workspace, components);
            if (ending == Ending::Ignored) {
                // The member goes on; only the rest of the failed call is missing.
                Steps expected = success;
                if (onWorkspace) {
                    // Finds the end of the broken-off call: the next CreateServiceCall or the next
                    // component step. If SetMethod of the close fails at step 37 of the first
                    // scenario, steps 38 to 40 are dropped and the run goes on with
                    // DocumentHandler.Create at 41. An ignored component step drops nothing.
                    size_t end = k + 1;
                    while (end < success.size() && success[end].rfind(L"ws.", 0) == 0 &&
                           success[end] != L"ws.CreateServiceCall") {
                        ++end;
                    }
                    expected.erase(expected.begin() + static_cast<long>(k) + 1, expected.begin() + static_cast<long>(end));
                }
                EXPECT_EQ(S_OK, hr);
                ExpectRecords(expected, timeline);
                EXPECT_EQ(successIds, ids);
                EXPECT_FALSE(TakeErrorObject().has_value()) << "an ignored failure was reported";
            } else {
                EXPECT_EQ(kInjected, hr);
                // The failing step is itself recorded, hence k + 1 entries.
                Steps expected(success.begin(), success.begin() + static_cast<long>(k) + 1);
                // Only the program's exception leads to the closing call. After a COM error the
                // gathered documents are still reported but not closed, and with nothing gathered
                // no call is made.
                const bool closesAll = ending == Ending::ProgramException && !gathered.empty();
                if (closesAll) {
                    // A single service call closes all gathered documents together, unlike the
                    // per-document closes of the success run.
                    for (const std::wstring& step : WithEveryServiceStep({L"ws.SetMethod(\"CloseDocuments\")"})) {
                        expected.push_back(step);
                    }
                }
                ExpectRecords(expected, timeline);
                if (closesAll) {
                    EXPECT_EQ(CloseRequest(gathered), CanonicalRequests(workspace).back());
                }
                // Stays without a value when nothing was gathered, meaning that no array may be
                // written. Otherwise the identifiers are expected even though the member fails.
                Values expectedIds;
                if (!gathered.empty()) {
                    expectedIds = std::vector<LONG>();
                    for (const auto& document : gathered) expectedIds->push_back(document.first);
                }
                EXPECT_EQ(expectedIds, ids);
                const auto error = TakeErrorObject();
                ASSERT_TRUE(error.has_value());
                EXPECT_EQ(sweep.activity, error->source);
                // A component's text names the step without its arguments, so
                // SelectDatasheetsDlg.ShowModal(null) is cut before the parenthesis. A step
                // without one is kept whole, because substr accepts npos as a length.
                const std::wstring injected =
                    onWorkspace ? description : L"injected failure of " + success[k].substr(0, success[k].find(L'('));
                EXPECT_NE(std::wstring::npos, error->description.find(injected)) << Narrow(error->description);
            }
        }
        // Checked after the inner block, when the service and both doubles have been destroyed.
        EXPECT_EQ(0, LiveComponentObjects()) << "a scripted component was not released";
        EXPECT_EQ(liveBefore, LiveTestObjects()) << "a test double was not released";
        if (onWorkspace) {
            ++workspaceIndex;
        } else {
            ++componentIndex;
        }
    }
    // Confirms that the prefix test sorted as many steps to the workspace as it really recorded,
    // so each of its steps had its turn to fail.
    EXPECT_EQ(workspaceSteps, workspaceIndex);
}

// Row 0 has a template and no document, so it is offered as a template entry; row 1 has a
// DocumentId and is offered as a document entry. The scripts select rows by these positions, from
// 0.
const wchar_t kListing[] =
    L"<XMLMessage><Datasheet Status=\"0\" ObjectId=\"40\" TemplateId=\"T1\" Title=\"Sheet\" Name=\"Valve\" Type=\"4\"/>"
    L"<Datasheet Status=\"2\" DocumentId=\"55\" Title=\"Sheet 55\" Name=\"Pump\" Type=\"3\"/></XMLMessage>";
const wchar_t kCreated[] = L"<XMLMessage><Datasheet DocumentId=\"77\" Status=\"0\"/></XMLMessage>";

// These prefixes must stay above the step lists below: objects in one source file are initialised
// in order of definition, and the lists are built from them.
const std::wstring D = L"SelectDatasheetsDlg.";
const std::wstring C = L"TQCSelectCaseDlg.";
const std::wstring H = L"DocumentHandler.";
const std::wstring B = L"SelectDatasheetsByTypeDlg.";

// kListing offered in the datasheet dialog, and the selection read.
const Steps kListingShown = {D + L"Create", D + L"AddTemplateEntry(40, \"T1\", \"Sheet\", \"Valve\", -1, 4)",
                             D + L"AddDocumentEntry(2, 55, \"Sheet 55\", \"Pump\", null, null, -1, 3)",
                             D + L"ShowModal(null)", D + L"GetSelection"};
const Steps kExistingHandedOn = {H + L"Create", H + L"HandleDocument(workspace, 55, 2, 120)"};
// The template row created as document 77, closed and handed on.
const Steps kCreatedHandedOn = {D + L"GetCreateAsBuilt", L"ws.SetMethod(\"CreateDocuments\")",
                                L"ws.SetMethod(\"CloseDocuments\")", H + L"Create",
                                H + L"HandleDocument(workspace, 77, 0, 120)"};

// The case dialog for `objOid` with two cases, the second chosen.
Steps SecondOfTwoCasesChosen(LONG objOid)
{
    // The count of selected cases is expected both before and after the one chosen case is read.
    // The 1 in GetSelectedCaseId(1) is a position in the selection, not the case's identifier.
    return {C + L"Create", C + L"SetHasObjects(-1)", C + L"AddObject(" + std::to_wstring(objOid) + L")",
            C + L"LoadCases(workspace)", C + L"GetCaseCount", C + L"SetTitle(\"Select case\")", C + L"SetOption(0)",
            C + L"ShowModal(workspace, 0)", C + L"GetSelectedCount", C + L"GetSelectedCaseId(1)",
            C + L"GetSelectedCaseName(1)", C + L"GetSelectedCount"};
}

// The existing document first, then the template row with several cases.
void PrepareTwoRows(RecordingWorkspace& workspace, ComponentScript& script)
{
    workspace.AddResponse(L"CreateDocuments", kCreated);
    // Taking the document row first means document 55 is already gathered while the case dialog
    // and the creation run, so failures there have something to close and report.
    script.datasheetRows.rows = {1, 0};
    script.cases = {{7, L"Design"}, {8, L"Operating"}};
    // Counts from 0, so it picks case 8, the one the creation request must carry.
    script.chosenCases = {1};
}

// The fixture checks the task-allocator balance over the whole sweep.
class InteractiveSweepTest : public MemberTest
{
};

// A failure in the creation call must close 55 alone, while one at the second
// DocumentHandler.Create must close 55 and 77.
TEST_F(InteractiveSweepTest, CreateDatasheetsByObject)
{
    RunInteractiveSweep({
        "existing document, then a template row with several cases",
        [](RecordingWorkspace& workspace, ComponentScript& script) {
            workspace.AddResponse(L"ListDatasheetsByObject", kListing);
            PrepareTwoRows(workspace, script);
        },
        [](ITQCExplorerServices* services, IDispatch* pWorkspace, Values& ids) {
            ResultArray saIds;
            ResultArray saStatuses;
            const HRESULT hr = services->CreateDatasheetsByObject(pWorkspace, 12, saIds.Address(), saStatuses.Address());
            ids = saIds.Take();
            const Values statuses = saStatuses.Take();
            // The sweep compares only the identifiers; for the statuses it is enough here that
            // both arrays are written or neither is.
            EXPECT_EQ(ids.has_value(), statuses.has_value()) << "only one result array was written";
            return hr;
        },
        L"TQCExplorerServices::CreateDatasheetByObject",
        {{L"DocumentHandler.Create", 1, 55, 2}, {L"DocumentHandler.Create", 2, 77, 0}},
        Join({{L"ws.SetMethod(\"ListDatasheetsByObject\")"}, kListingShown, kExistingHandedOn,
              SecondOfTwoCasesChosen(12), kCreatedHandedOn}),
        {ListingRequest(12), CreateRequest(8, 0, 12, L"T1"), CloseRequest({{77, 0}})},
    });
}

// With a single case the dialog is created and loaded but not shown, and case 7 is taken directly.
// Nothing is gathered before document 77 is handed on, so earlier failures expect no closing call
// and no array.
TEST_F(InteractiveSweepTest, CreateDatasheetsByObjectWithOneCase)
{
    RunInteractiveSweep({
        "a template row with one case",
        [](RecordingWorkspace& workspace, ComponentScript& script) {
            workspace.AddResponse(L"ListDatasheetsByObject", kListing);
            workspace.AddResponse(L"CreateDocuments", kCreated);
            script.datasheetRows.rows = {0};
            script.cases = {{7, L"Design"}};
        },
        [](ITQCExplorerServices* services, IDispatch* pWorkspace, Values& ids) {
            ResultArray saIds;
            ResultArray saStatuses;
            const HRESULT hr = services->CreateDatasheetsByObject(pWorkspace, 12, saIds.Address(), saStatuses.Address());
            ids = saIds.Take();
            saStatuses.Take();
            return hr;
        },
        L"TQCExplorerServices::CreateDatasheetByObject",
        {{L"DocumentHandler.Create", 1, 77, 0}},
        Join({{L"ws.SetMethod(\"ListDatasheetsByObject\")"}, kListingShown,
              {C + L"Create", C + L"SetHasObjects(-1)", C + L"AddObject(12)", C + L"LoadCases(workspace)",
               C + L"GetCaseCount", C + L"GetCaseId(1)", C + L"GetCaseName(1)"},
              kCreatedHandedOn}),
        {ListingRequest(12), CreateRequest(7, 0, 12, L"T1"), CloseRequest({{77, 0}})},
    });
}

// The case dialog gets object 40 from the chosen listing row, since this member is given no object
// by its caller.
TEST_F(InteractiveSweepTest, DatasheetCreateByType)
{
    RunInteractiveSweep({
        "two templates listed, the second chosen; then as by object",
        [](RecordingWorkspace& workspace, ComponentScript& script) {
            workspace.AddResponse(L"ListTemplates", L"<Templates><Template TemplateId=\"T0\" Name=\"Pump\"/>"
                                                    L"<Template TemplateId=\"T1\" Name=\"Valve\"/></Templates>");
            workspace.AddResponse(L"ListDatasheetsByTemplate", kListing);
            // Position 1 in the template list is T1, and the request to ListDatasheetsByTemplate
            // must name that identifier although the dialog was given only names.
            script.templateRows.rows = {1};
            PrepareTwoRows(workspace, script);
        },
        [](ITQCExplorerServices* services, IDispatch* pWorkspace, Values& ids) {
            ResultArray saIds;
            const HRESULT hr = services->DatasheetCreateByType(pWorkspace, saIds.Address());
            ids = saIds.Take();
            return hr;
        },
        L"TQCExplorerServices::DatasheetCreateByType",
        {{L"DocumentHandler.Create", 1, 55, 2}, {L"DocumentHandler.Create", 2, 77, 0}},
        Join({{B + L"Create", L"ws.SetMethod(\"ListTemplates\")", B + L"AddTemplate(\"Pump\")",
               B + L"AddTemplate(\"Valve\")", B + L"ShowModal", B + L"GetSelection",
               L"ws.SetMethod(\"ListDatasheetsByTemplate\")"},
              kListingShown, kExistingHandedOn, SecondOfTwoCasesChosen(40), kCreatedHandedOn}),
        {L"null", ByTemplateRequest({L"T1"}), CreateRequest(8, 0, 40, L"T1"), CloseRequest({{77, 0}})},
    });
}

} // namespace
