// End-to-end from a C++ client through both registered DLLs: the members
// that show the outside dialogs, answered by the stand-in components from
// the workspace's dialog plan. The dialogs are created by class identifier
// from the registry, exactly as an application's would be. While a member
// still answers E_NOTIMPL its tests are skipped with a note.
#include "dialogclient.h"

namespace {

// Runs the two members that show dialogs with windows off, so each dialog needs an answer in the
// plan. The tests then compare four records: the returned arrays, the requests logged, the dialog
// log and the documents handed on.
class DialogMembers : public StandInTest
{
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER, IID_ITQCExplorerServices,
                                         reinterpret_cast<void**>(services.Receive())));
        ASSERT_EQ(S_OK, workspace->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pWorkspace.Receive())));
    }

    // The results land in the fixture's ids and statuses, so a test can also inspect them after a
    // failed call.
    HRESULT ByObject(LONG oid)
    {
        return services->CreateDatasheetsByObject(pWorkspace.Get(), oid, ids.Receive(), statuses.Receive());
    }
    // This member returns identifiers only and leaves statuses alone.
    HRESULT ByType() { return services->DatasheetCreateByType(pWorkspace.Get(), ids.Receive()); }

    // Lists the service requests in call order. The tests compare the whole list, so an extra
    // request fails them as well as a missing one.
    std::vector<std::wstring> Methods()
    {
        std::vector<std::wstring> methods;
        for (long i = 0; i < LogCount(); ++i) methods.push_back(LoggedMethod(i));
        return methods;
    }

    // The identifier the next new document gets: one above the largest there.
    LONG NextDocumentId()
    {
        // Has to be called before the member under test, since afterwards the new document would
        // itself be the largest. With 9002 as the highest number it returns 9003. Objects and
        // documents are searched together because they share one number range.
        LONG highest = 0;
        for (const wchar_t* xpath : {L"//*[@OID]", L"//*[@DocumentId]"}) {
            const std::wstring xml = Query(xpath);
            // Character 5 is the first letter after the @, O or D, and picks the attribute to
            // search for. The leading blank keeps a longer name that merely ends in the same
            // letters from matching.
            const std::wstring attribute = xpath[5] == L'O' ? L" OID=\"" : L" DocumentId=\"";
            for (size_t at = xml.find(attribute); at != std::wstring::npos; at = xml.find(attribute, at + 1)) {
                // stol stops at the closing quote, so the rest of the XML in the substring does no
                // harm.
                highest = std::max<LONG>(highest, std::stol(xml.substr(at + attribute.size())));
            }
        }
        return highest + 1;
    }

    NoWindowsScope noWindows;
    ComPtr<ITQCExplorerServices> services;
    ComPtr<IDispatch> pWorkspace;
    ScopedSafeArray ids;
    ScopedSafeArray statuses;
};

using Texts = std::vector<std::wstring>;

// Every member is built: one that answers E_NOTIMPL is a regression.
#define EXPECT_BUILT(hr, member) ASSERT_NE(E_NOTIMPL, (hr)) << member " answered E_NOTIMPL"

// Row 0 for object 1001 is the existing document 55. Nothing has to be created, so the list
// request is the only one and no case is asked for; the document goes straight to the handler.
TEST_F(DialogMembers, AnExistingDocumentChosenIsHandedOnUnchanged)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Datasheets=0"));
    const HRESULT hr = ByObject(1001);
    EXPECT_BUILT(hr, "CreateDatasheetsByObject");
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(std::vector<LONG>({55}), LongsOf(ids.Get()));
    EXPECT_EQ(std::vector<LONG>({2}), LongsOf(statuses.Get()));
    EXPECT_EQ(Texts({L"ListDatasheetsByObject"}), Methods());
    EXPECT_EQ(L"DocumentId=55 Status=2 Mode=120 Workspace=yes\r\n", HandledOf(workspace.Get()));
    const std::wstring dialogs = DialogLogOf(workspace.Get());
    EXPECT_TRUE(Contains(dialogs, L"SelectDatasheetsDlg 0 document 55 \"DS-P-101A\" \"P-101A pump datasheet\" (status 2, "
                                  L"case \"Design\", revision \"B\", type 1, scoped): chose 0, as-built no\r\n"))
        << Narrow(dialogs);
    EXPECT_FALSE(Contains(dialogs, L"TQCSelectCaseDlg"));
}

// Follows a new document all the way: list, create in the chosen case, close, hand on. "Normal
// operation" in the plan becomes CaseId 2 in the request, and AsBuilt=yes becomes
// CreateAsBuiltSummary 1.
TEST_F(DialogMembers, ATemplateChosenIsCreatedInTheChosenCaseClosedAndHandedOn)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Datasheets=0; AsBuilt=yes; Case=Normal operation"));
    const LONG created = NextDocumentId();
    const HRESULT hr = ByObject(1005);
    EXPECT_BUILT(hr, "CreateDatasheetsByObject");
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(std::vector<LONG>({created}), LongsOf(ids.Get()));
    EXPECT_EQ(std::vector<LONG>({1}), LongsOf(statuses.Get()));
    // This order fixes the indexes used below: request 1 is the creation and request 2 the
    // closing.
    EXPECT_EQ(Texts({L"ListDatasheetsByObject", L"CreateDocuments", L"CloseDocuments"}), Methods());
    EXPECT_TRUE(Contains(LoggedRequest(1), L"<CreateDocuments CaseId=\"2\" CreateAsBuiltSummary=\"1\">")) << Narrow(LoggedRequest(1));
    EXPECT_TRUE(Contains(LoggedRequest(1), L"ObjectId=\"1005\"")) << Narrow(LoggedRequest(1));
    EXPECT_TRUE(Contains(LoggedRequest(2), L"DocumentId=\"" + std::to_wstring(created) + L"\" Status=\"1\"")) << Narrow(LoggedRequest(2));
    const std::wstring document = Query((L"Datasheets/Document[@DocumentId='" + std::to_wstring(created) + L"']").c_str());
    EXPECT_TRUE(Contains(document, L"ObjectId=\"1005\"")) << Narrow(document);
    EXPECT_TRUE(Contains(document, L"Case=\"Normal operation\""));
    EXPECT_TRUE(Contains(document, L"AsBuilt=\"True\""));
    EXPECT_TRUE(Contains(document, L"Open=\"False\"")); // closed again after its creation
    EXPECT_EQ(L"DocumentId=" + std::to_wstring(created) + L" Status=1 Mode=120 Workspace=yes\r\n", HandledOf(workspace.Get()));
    // The line break in front shows that the case dialog's line comes after another one, that of
    // the datasheet dialog.
    EXPECT_TRUE(Contains(DialogLogOf(workspace.Get()),
                         L"\r\nTQCSelectCaseDlg \"Select case\" option 0, has objects yes, objects 1005, cases 1 \"Design\" 2 "
                         L"\"Normal operation\": chose 2 \"Normal operation\"\r\n"))
        << Narrow(DialogLogOf(workspace.Get()));
}

// The plan has no Case answer, so showing the case dialog would fail with TQSI_E_NOPLAN. Success
// therefore proves that the single case was taken without asking. A plan without AsBuilt counts as
// no, hence the 0 in the request.
TEST_F(DialogMembers, WithOneCaseOfferedTheCaseDialogIsNeverShown)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Datasheets=0; Cases=1"));
    const HRESULT hr = ByObject(1005);
    EXPECT_BUILT(hr, "CreateDatasheetsByObject");
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(1u, LongsOf(ids.Get()).size());
    EXPECT_TRUE(Contains(LoggedRequest(1), L"<CreateDocuments CaseId=\"1\" CreateAsBuiltSummary=\"0\">")) << Narrow(LoggedRequest(1));
    EXPECT_FALSE(Contains(DialogLogOf(workspace.Get()), L"TQCSelectCaseDlg"));
}

// Four ways to choose nothing: either dialog cancelled, no case on offer, or the datasheet dialog
// confirmed without a row. Each is a normal end, not an error: S_OK, null arrays, nothing handed
// on and the project unchanged.
TEST_F(DialogMembers, CancellingEitherDialogCreatesNothingAndWritesNothing)
{
    const struct
    {
        const wchar_t* plan;
        Texts methods;
    } cases[] = {
        {L"Datasheets=cancel", {L"ListDatasheetsByObject"}},
        {L"Datasheets=0; Case=cancel", {L"ListDatasheetsByObject"}},
        {L"Datasheets=0; Cases=none", {L"ListDatasheetsByObject"}},
        {L"Datasheets=", {L"ListDatasheetsByObject"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.plan));
        // Each case needs its own workspace, because Methods reads the whole request log and would
        // otherwise include the requests of earlier cases.
        workspace = NewStandInWorkspace();
        // Lets go of the previous workspace before the pointer receives the new one.
        pWorkspace.Reset();
        ASSERT_EQ(S_OK, workspace->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pWorkspace.Receive())));
        ASSERT_EQ(S_OK, SetPlan(workspace.Get(), c.plan));
        const std::wstring before = ProjectXml();
        const HRESULT hr = ByObject(1005);
        EXPECT_BUILT(hr, "CreateDatasheetsByObject");
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(nullptr, ids.Get());
        EXPECT_EQ(nullptr, statuses.Get());
        EXPECT_EQ(c.methods, Methods());
        EXPECT_EQ(L"", HandledOf(workspace.Get()));
        EXPECT_EQ(before, ProjectXml());
    }
}

TEST_F(DialogMembers, WithoutAPlanAndNoWindowTheMemberFails)
{
    const HRESULT hr = ByObject(1001);
    EXPECT_BUILT(hr, "CreateDatasheetsByObject");
    EXPECT_EQ(TQSI_E_NOWINDOW, hr);
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    // The expected source is spelled CreateDatasheetByObject, without the "s" that the member's
    // name has. The comparison is exact, so the two spellings must not be evened out.
    EXPECT_EQ(L"TQCExplorerServices::CreateDatasheetByObject", error->source);
    // A component's own text travels on the platform's COM-error path, which
    // keeps only the failure code.
    EXPECT_TRUE(Contains(error->description, L"HR=\"0x80040212\"")) << Narrow(error->description);
    EXPECT_EQ(nullptr, ids.Get());
    EXPECT_EQ(L"", HandledOf(workspace.Get()));
}

// The handler refuses only after the document exists. The requests are the same three as in a
// successful run, so the failure neither skips the closing nor adds a request, and the handler is
// called once, not tried again.
TEST_F(DialogMembers, AFailingHandOnClosesWhatWasGatheredAndReportsIt)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"Datasheets=0; Case=Design; Handler=fail"));
    const LONG created = NextDocumentId();
    const HRESULT hr = ByObject(1005);
    EXPECT_BUILT(hr, "CreateDatasheetsByObject");
    EXPECT_EQ(TQSI_E_REFUSED, hr);
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(L"TQCExplorerServices::CreateDatasheetByObject", error->source);
    EXPECT_TRUE(Contains(error->description, L"HR=\"0x80040205\"")) << Narrow(error->description);
    // The caller learns which documents were obtained before the failure.
    EXPECT_EQ(std::vector<LONG>({created}), LongsOf(ids.Get()));
    EXPECT_EQ(std::vector<LONG>({1}), LongsOf(statuses.Get()));
    EXPECT_EQ(Texts({L"ListDatasheetsByObject", L"CreateDocuments", L"CloseDocuments"}), Methods());
    EXPECT_EQ(L"DocumentId=" + std::to_wstring(created) + L" Status=1 Mode=120 Workspace=yes\r\n", HandledOf(workspace.Get()));
}

// Three dialogs in a row: template 0 is DS-PUMP, whose listing offers document 55 in row 0 and a
// new sheet for object 1005 in row 1. Row 1 is chosen and created in case 1, Design.
TEST_F(DialogMembers, ByTypeCreatesForTheObjectOfTheChosenEntry)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"ByType=0; Datasheets=1; Case=Design"));
    const LONG created = NextDocumentId();
    const HRESULT hr = ByType();
    EXPECT_BUILT(hr, "DatasheetCreateByType");
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(std::vector<LONG>({created}), LongsOf(ids.Get()));
    EXPECT_EQ(Texts({L"ListTemplates", L"ListDatasheetsByTemplate", L"CreateDocuments", L"CloseDocuments"}), Methods());
    EXPECT_TRUE(Contains(LoggedRequest(1), L"<TemplateId>DS-PUMP</TemplateId>")) << Narrow(LoggedRequest(1));
    EXPECT_TRUE(Contains(LoggedRequest(2), L"<CreateDocuments CaseId=\"1\" CreateAsBuiltSummary=\"0\">")) << Narrow(LoggedRequest(2));
    EXPECT_TRUE(Contains(LoggedRequest(2), L"ObjectId=\"1005\" TemplateId=\"DS-PUMP\"")) << Narrow(LoggedRequest(2));
    const std::wstring dialogs = DialogLogOf(workspace.Get());
    const size_t byType = dialogs.find(L"SelectDatasheetsByTypeDlg 0 \"Centrifugal pump datasheet\"; 1 \"Pressure vessel datasheet\"");
    const size_t datasheets = dialogs.find(L"\r\nSelectDatasheetsDlg 0 document 55");
    const size_t caseChoice = dialogs.find(L"\r\nTQCSelectCaseDlg \"Select case\" option 0, has objects yes, objects 1005,");
    // Position 0 means that the template dialog was the first to write to the log; the comparisons
    // below put the other two behind it in order.
    EXPECT_EQ(0u, byType) << Narrow(dialogs);
    EXPECT_LT(byType, datasheets) << Narrow(dialogs);
    EXPECT_LT(datasheets, caseChoice) << Narrow(dialogs);
    // Needed because npos, the largest value, would satisfy the comparison above even if the case
    // dialog had never been shown.
    EXPECT_NE(std::wstring::npos, caseChoice) << Narrow(dialogs);
}

// Mixes both kinds of row in one choice. The existing document 55 and the new one have to keep the
// row order, in the returned array and in the calls to the handler alike.
TEST_F(DialogMembers, ByTypeHandsOnExistingAndNewDocumentsInRowOrder)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"ByType=0; Datasheets=0,1; Case=Design"));
    const LONG created = NextDocumentId();
    const HRESULT hr = ByType();
    EXPECT_BUILT(hr, "DatasheetCreateByType");
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(std::vector<LONG>({55, created}), LongsOf(ids.Get()));
    EXPECT_EQ(L"DocumentId=55 Status=2 Mode=120 Workspace=yes\r\nDocumentId=" + std::to_wstring(created) +
                  L" Status=1 Mode=120 Workspace=yes\r\n",
              HandledOf(workspace.Get()));
}

// Cancelling the first dialog ends the member with S_OK and a null array. ListTemplates has
// already been sent by then, as it fills that dialog, but no datasheets are listed and the second
// dialog is not shown.
TEST_F(DialogMembers, ByTypeCancelledListsNothingFurther)
{
    ASSERT_EQ(S_OK, SetPlan(workspace.Get(), L"ByType=cancel"));
    const HRESULT hr = ByType();
    EXPECT_BUILT(hr, "DatasheetCreateByType");
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(nullptr, ids.Get());
    EXPECT_EQ(Texts({L"ListTemplates"}), Methods());
    const std::wstring dialogs = DialogLogOf(workspace.Get());
    EXPECT_TRUE(Contains(dialogs, L": cancelled\r\n")) << Narrow(dialogs);
    EXPECT_FALSE(Contains(dialogs, L"SelectDatasheetsDlg "));
}

} // namespace
