// Every member of the folder, enumeration and graphic-object group against
// the recording workspace: its exact call record for a typical call, the
// fault sweep over those steps, its success code, and what a workspace
// without IWorkspace gives for its way of obtaining the call object.
#include "foldertest.h"

#include <optional>

namespace {

// The common text form of "result not written". The wrappers below turn each kind of result into
// text, so that one test body can check all the members.
const wchar_t kSentinel[] = L"sentinel";
const LONG kOidSentinel = static_cast<LONG>(0xdeadbeefUL);

// How a member gets its call object, seen in what it reports for an object without IWorkspace:
// Direct gives E_NOINTERFACE with one error entry, Writer gives E_INVALIDARG with two.
enum class Pattern { Direct, Writer };

// Runs the member with its result holding a sentinel; `result` tells what
// the result holds afterwards (kSentinel when untouched).
using MemberCall = std::function<HRESULT(ITQCExplorerServices*, IDispatch*, std::wstring& result)>;

// One member with one typical call and what is expected of it. The tests below run from these rows
// alone, so a new row is covered by the record check, the success code, the fault sweep and the
// missing workspace at once.
struct MemberCase
{
    const char* label;
    // The source expected in the error object. It need not match the label: GetPipeContents
    // reports the activity of GetFolderContents.
    const wchar_t* activity;
    Pattern pattern;
    MemberCall call;
    // The full record, priming included. Its last entry also decides which step the success code
    // test changes.
    Steps steps;
    // The typical call's response, and what the caller then holds (nullopt:
    // a member without a result).
    std::wstring response;
    std::optional<std::wstring> expected;
};

// Lets a failure message show the label in place of the bytes of the row.
std::ostream& operator<<(std::ostream& out, const MemberCase& member)
{
    return out << member.label;
}

// Adapts a member with a BSTR result to the common form. Three outcomes stay apart in the text:
// kSentinel for a pointer that was not written, "(null)" for a written null, and otherwise the
// text itself.
MemberCall WithText(std::function<HRESULT(ITQCExplorerServices*, IDispatch*, BSTR*)> call)
{
    return [call](ITQCExplorerServices* services, IDispatch* pWorkspace, std::wstring& result) {
        SentinelBstr text;
        const HRESULT hr = call(services, pWorkspace, text.Out());
        result = text.Untouched() ? kSentinel : text.Get() ? text.Text() : L"(null)";
        // A new text that reads "sentinel" is still a written result.
        if (!text.Untouched() && result == kSentinel) result = L"new text \"sentinel\"";
        return hr;
    };
}

// For members that return nothing but an HRESULT. The result is set to the sentinel at once, so
// the checks for an untouched result hold without a special case for these members.
MemberCall WithoutResult(std::function<HRESULT(ITQCExplorerServices*, IDispatch*)> call)
{
    return [call](ITQCExplorerServices* services, IDispatch* pWorkspace, std::wstring& result) {
        result = kSentinel;
        return call(services, pWorkspace);
    };
}

// CreateFolder returns a number, so it needs a wrapper of its own. The answer "42" is read as 42
// and becomes the text "42" again, which is what its row expects.
MemberCall CreateFolderCall()
{
    return [](ITQCExplorerServices* services, IDispatch* pWorkspace, std::wstring& result) {
        ScopedBstr bstrClass(L"Area");
        ScopedBstr name(L"North");
        LONG oid = kOidSentinel;
        const HRESULT hr = services->CreateFolder(bstrClass.Get(), name.Get(), 5, pWorkspace, &oid);
        // The sentinel number is translated to the sentinel text, so a failed call looks the same
        // here as for the text members.
        result = oid == kOidSentinel ? kSentinel : std::to_wstring(oid);
        return hr;
    };
}

HRESULT AddContent(ITQCExplorerServices* services, IDispatch* pWorkspace, bool remove)
{
    // Built for each call and destroyed on return, so the destructor's lock check also runs for
    // each failing call of the fault sweep. The integer, text and double are expected as 5, 7 and
    // 9.
    TestArray ids = VariantArray({I4(5), Text(L"7"), R8(9.0)});
    return remove ? services->RemoveFolderContent(pWorkspace, 12, ids.Get())
                  : services->AddFolderContent(pWorkspace, 12, ids.Get());
}

// The end of each member that hands back an answer. The members without a result stop at
// Execute(0).
const Steps kTail = {L"Execute(0)", L"GetResponseXml"};

// The rows for all the tests below. Most calls go to the default server; LocateGraphicObject is
// the exception and names both another server and a method that is not its own name. Numbers are
// chosen to differ within a call, so that swapped arguments would show in the record.
std::vector<MemberCase> Members()
{
    const std::wstring answer = L"<Answer Rows=\"2\"/>";
    return {
        {"GetSubFolders", L"TQCExplorerServices::GetSubFolders", Pattern::Writer,
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->GetSubFolders(w, 3, 2, out); }),
         Join({Primed(L"GetSubFolders"),
               {L"StartElement(\"GetSubFolders\")", L"AddAttribute(\"FolderOID\", VT_I4 3)",
                L"AddAttribute(\"Depth\", VT_I4 2)", L"EndElement(\"GetSubFolders\")"},
               kTail}),
         answer, answer},
        {"GetFolderContents", L"TQCExplorerServices::GetFolderContents", Pattern::Writer,
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
             // The strings are locals of the lambda and live until the member has returned, which
             // is long enough for the call.
             ScopedBstr request(L"<DataReq Attr=\"Tag\"/>");
             ScopedBstr filter(L"Pumps");
             return s->GetFolderContents(w, 7, request.Get(), filter.Get(), out);
         }),
         Join({Primed(L"GetFolderContents"),
               {L"StartElement(\"GetFolderContents\")", L"AddAttribute(\"FolderOID\", VT_I4 7)",
                L"AddAttribute(\"Filter\", VT_BSTR \"Pumps\")", L"CloseStartTag",
                L"AddRawXml(\"<DataReq Attr=\"Tag\"/>\")", L"EndElement(\"GetFolderContents\")"},
               kTail}),
         answer, answer},
        // A pipe: the folder member's element, method and activity, with Pipe
        // as an integer in place of Filter.
        {"GetPipeContents", L"TQCExplorerServices::GetFolderContents", Pattern::Writer,
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
             // The same data request as in the row above, so the two records differ in the Pipe
             // attribute alone.
             ScopedBstr request(L"<DataReq Attr=\"Tag\"/>");
             return s->GetPipeContents(w, 7, request.Get(), 31, out);
         }),
         Join({Primed(L"GetFolderContents"),
               {L"StartElement(\"GetFolderContents\")", L"AddAttribute(\"FolderOID\", VT_I4 7)",
                L"AddAttribute(\"Pipe\", VT_I4 31)", L"CloseStartTag", L"AddRawXml(\"<DataReq Attr=\"Tag\"/>\")",
                L"EndElement(\"GetFolderContents\")"},
               kTail}),
         answer, answer},
        {"GetDocumentFolderContentDeep", L"TQCExplorerServices::GetDocumentFolderContentDeep", Pattern::Direct,
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
             // Sends one formatted text with SetRequestXml, where the Writer rows around it mostly
             // build their element step by step.
             return s->GetDocumentFolderContentDeep(w, 88, out);
         }),
         Join({Primed(L"GetDocumentFolderContentDeep"),
               {L"SetRequestXml(\"<GetDocumentFolderContentDeep OID=\"88\"/>\")"},
               kTail}),
         answer, answer},
        {"GetFolderInfoForPbs", L"TQCExplorerServices::GetFolderInfoForPbs", Pattern::Direct,
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->GetFolderInfoForPbs(w, -5, out); }),
         Join({Primed(L"GetFolderInfoForPbs"), {L"SetRequestXml(\"<GetFolderInfoForPbs OID=\"-5\"/>\")"}, kTail}),
         answer, answer},
        {"CanDeleteFolder", L"TQCExplorerServices::CanDeleteFolder", Pattern::Writer,
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->CanDeleteFolder(w, 14, out); }),
         Join({Primed(L"CanDeleteFolder"),
               {L"StartElement(\"CanDeleteFolder\")", L"AddAttribute(\"FolderID\", VT_I4 14)",
                L"EndElement(\"CanDeleteFolder\")"},
               kTail}),
         L"<CanDelete>yes</CanDelete>", L"<CanDelete>yes</CanDelete>"},
        {"CreateFolder", L"TQCExplorerServices::CreateFolder", Pattern::Writer, CreateFolderCall(),
         Join({Primed(L"CreateFolder"),
               {L"StartElement(\"CreateFolder\")", L"AddAttribute(\"Class\", VT_BSTR \"Area\")",
                L"AddAttribute(\"DisplayName\", VT_BSTR \"North\")", L"AddAttribute(\"ParentOID\", VT_I4 5)",
                L"EndElement(\"CreateFolder\")"},
               kTail}),
         L"42", L"42"},
        {"DeleteFolder", L"TQCExplorerServices::DeleteFolder", Pattern::Writer,
         WithoutResult([](ITQCExplorerServices* s, IDispatch* w) { return s->DeleteFolder(w, 12); }),
         Join({Primed(L"DeleteFolder"),
               {L"StartElement(\"DeleteFolder\")", L"AddAttribute(\"FolderID\", VT_I4 12)",
                L"EndElement(\"DeleteFolder\")", L"Execute(0)"}}),
         answer, std::nullopt},
        {"AddFolderContent", L"TQCExplorerServices::AddFolderContent", Pattern::Writer,
         WithoutResult([](ITQCExplorerServices* s, IDispatch* w) { return AddContent(s, w, false); }),
         ContentEditSteps(L"AddFolderContent", 12, {L"5", L"7", L"9"}), answer, std::nullopt},
        {"RemoveFolderContent", L"TQCExplorerServices::RemoveFolderContent", Pattern::Writer,
         WithoutResult([](ITQCExplorerServices* s, IDispatch* w) { return AddContent(s, w, true); }),
         ContentEditSteps(L"RemoveFolderContent", 12, {L"5", L"7", L"9"}), answer, std::nullopt},
        {"PasteFolderContents", L"TQCExplorerServices::PasteFolderContents", Pattern::Writer,
         WithoutResult([](ITQCExplorerServices* s, IDispatch* w) {
             // Although the row is marked Writer, the caller's text is set as the request and no
             // element is written. The pattern is about how a missing workspace is reported, not
             // about how the request is made.
             ScopedBstr request(
                 L"<PasteFolderContents Target=\"3\" Type=\"1\"><Source OID=\"9\"/></PasteFolderContents>");
             return s->PasteFolderContents(request.Get(), w);
         }),
         Join({Primed(L"PasteFolderContents"),
               {L"SetRequestXml(\"<PasteFolderContents Target=\"3\" Type=\"1\"><Source OID=\"9\"/>"
                L"</PasteFolderContents>\")",
                L"Execute(0)"}}),
         answer, std::nullopt},
        {"GetOpenEnumerations", L"TQCExplorerServices::GetOpenEnumerations", Pattern::Writer,
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
             // The method name sent is GetComponentOpenEnumerations, while errors still carry the
             // member's own name. Execute follows the priming directly, with no request in
             // between.
             return s->GetOpenEnumerations(w, VARIANT_TRUE, out);
         }),
         Join({Primed(L"GetComponentOpenEnumerations"), kTail}), answer, answer},
        {"AddOpenEnumerationOption", L"TQCExplorerServices::AddOpenEnumerationOption", Pattern::Writer,
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
             // Name and option are different words, so each attribute shows which argument it was
             // filled from.
             ScopedBstr name(L"Material");
             ScopedBstr option(L"Bronze");
             return s->AddOpenEnumerationOption(w, name.Get(), option.Get(), out);
         }),
         Join({Primed(L"AddOpenEnumerationOption"),
               {L"StartElement(\"AddOpenEnumerationOption\")",
                L"AddAttribute(\"EnumerationName\", VT_BSTR \"Material\")",
                L"AddAttribute(\"NewOption\", VT_BSTR \"Bronze\")", L"EndElement(\"AddOpenEnumerationOption\")"},
               kTail}),
         answer, answer},
        {"ModifyOpenEnumerationOption", L"TQCExplorerServices::ModifyOpenEnumerationOption", Pattern::Writer,
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
             // Three texts of the same type are passed in a row. The record ties the second to
             // OptionToReplace and the third to ReplacementOption, so an exchange of the two would
             // fail.
             ScopedBstr name(L"Material");
             ScopedBstr original(L"Bronze");
             ScopedBstr replacement(L"Brass");
             return s->ModifyOpenEnumerationOption(w, name.Get(), original.Get(), replacement.Get(), out);
         }),
         Join({Primed(L"ModifyOpenEnumerationOption"),
               {L"StartElement(\"ModifyOpenEnumerationOption\")",
                L"AddAttribute(\"EnumerationName\", VT_BSTR \"Material\")",
                L"AddAttribute(\"OptionToReplace\", VT_BSTR \"Bronze\")",
                L"AddAttribute(\"ReplacementOption\", VT_BSTR \"Brass\")",
                L"EndElement(\"ModifyOpenEnumerationOption\")"},
               kTail}),
         answer, answer},
        {"QueryEnumerationOptionUsage", L"TQCExplorerServices::QueryEnumerationOptionUsage", Pattern::Writer,
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
             // The option goes out as the attribute Option, not as NewOption, which
             // AddOpenEnumerationOption uses for its second text.
             ScopedBstr name(L"Material");
             ScopedBstr option(L"Brass");
             return s->QueryEnumerationOptionUsage(w, name.Get(), option.Get(), out);
         }),
         Join({Primed(L"QueryEnumerationOptionUsage"),
               {L"StartElement(\"QueryEnumerationOptionUsage\")",
                L"AddAttribute(\"EnumerationName\", VT_BSTR \"Material\")",
                L"AddAttribute(\"Option\", VT_BSTR \"Brass\")",
                L"EndElement(\"QueryEnumerationOptionUsage\")"},
               kTail}),
         answer, answer},
        {"LocateGraphicObject", L"TQCExplorerServices::LocateGraphicObject", Pattern::Direct,
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->LocateGraphicObject(w, 512, out); }),
         Join({Primed(L"DwgManagement::ListDiagramsForObject", L"TQDBPFDSvcs.Main"),
               {L"SetRequestXml(\"<Object ServerReference=\"512\" />\")"},
               kTail}),
         L"<Diagrams/>", L"<Diagrams/>"},
    };
}

class FolderMember : public MemberTest, public testing::WithParamInterface<MemberCase>
{
};

TEST_P(FolderMember, TypicalCallRecordsExactlyItsSteps)
{
    const MemberCase& member = GetParam();
    // Set before the call, because the members with a result fetch the response as their last
    // step.
    workspace->SetResponse(member.response);
    std::wstring result;
    EXPECT_EQ(S_OK, member.call(services.Get(), workspace->Dispatch(), result));
    ExpectRecords(member.steps, workspace->Records());
    // A member without a result has no expected text, and its wrapper leaves the sentinel, so
    // value_or makes the comparison fit both kinds.
    EXPECT_EQ(member.expected.value_or(kSentinel), result);
    // One member call uses exactly one call object, even when it writes a request and fetches a
    // response.
    EXPECT_EQ(1u, workspace->CallObjectsCreated());
    // A successful call must not leave an error object behind.
    EXPECT_FALSE(TakeErrorObject().has_value());
}

// A successful member returns the HRESULT of its last outside call.
TEST_P(FolderMember, ReturnsTheSuccessCodeOfItsLastStep)
{
    const MemberCase& member = GetParam();
    // The step whose code should reach the caller: GetResponseXml for members with an answer,
    // Execute(0) for the others.
    const std::wstring& last = member.steps.back();
    workspace->SetResponse(member.response);
    // Cuts the record down to the operation name. "Execute(0)" becomes "Execute"; "GetResponseXml"
    // has no parenthesis, so find gives npos and substr keeps the whole text. S_FALSE is a success
    // code other than S_OK, so a member that simply returned S_OK would be noticed.
    workspace->SetSuccessCode(last.substr(0, last.find(L'(')), S_FALSE);
    std::wstring result;
    EXPECT_EQ(S_FALSE, member.call(services.Get(), workspace->Dispatch(), result));
}

TEST_P(FolderMember, FaultSweep)
{
    const MemberCase& member = GetParam();
    const std::wstring response = member.response;
    // The sweep gets the call, the expected steps and the source for errors. The lambda reports,
    // besides the HRESULT, whether the caller's result was left alone.
    RunFaultSweep({[&member](ITQCExplorerServices* services, IDispatch* pWorkspace, bool& untouched) {
                       std::wstring result;
                       const HRESULT hr = member.call(services, pWorkspace, result);
                       untouched = result == kSentinel;
                       // The member's own code is passed on unchanged, so the sweep judges what
                       // the caller would see.
                       return hr;
                   },
                   member.steps, member.activity,
                   [response](RecordingWorkspace& prepared) { prepared.SetResponse(response); }});
}

TEST_P(FolderMember, WithoutIWorkspaceFailsAsItsPatternSays)
{
    const MemberCase& member = GetParam();
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    // The count is read first and compared at the end, so calls counted earlier do not disturb the
    // test.
    const int callsBefore = NonWorkspaceCalls();
    // Null and an object without IWorkspace are expected to fail in exactly the same way.
    for (IDispatch* candidate : {static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
        std::wstring result;
        const HRESULT hr = member.call(services.Get(), candidate, result);
        // The failing call must not write the result, not even with null.
        EXPECT_EQ(kSentinel, result);
        const auto error = TakeErrorObject();
        // An assertion, because the lines below read the error object.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(member.activity, error->source);
        // Direct members report E_NOINTERFACE in a single entry, with the system's text for that
        // code.
        if (member.pattern == Pattern::Direct) {
            EXPECT_EQ(E_NOINTERFACE, hr);
            EXPECT_EQ(L"<TQError Desc=\"" + SystemTextOf(E_NOINTERFACE) + L"\" HR=\"E_NOINTERFACE\" />",
                      error->description);
        } else {
            // Writer members report E_INVALIDARG, and their description holds the same entry
            // twice, separated by a carriage return and line feed.
            EXPECT_EQ(E_INVALIDARG, hr);
            const std::wstring system = SystemTextOf(E_INVALIDARG);
            EXPECT_EQ(L"<TQError Desc=\"" + system + L"\" HR=\"E_INVALIDARG\" />\r\n<TQError Desc=\"" + system +
                          L"\" HR=\"E_INVALIDARG\" />",
                      error->description);
        }
    }
    // Asking for an interface may happen, but the object must not be used as if it were a
    // workspace.
    EXPECT_EQ(callsBefore, NonWorkspaceCalls()) << "the object that is no workspace was used";
}

// Members that hand the answer back: empty and null answers pass unchanged.
class TextResultMember : public FolderMember
{
};

TEST_P(TextResultMember, EmptyAndNullAnswersAreHandedBackUnchanged)
{
    const MemberCase& member = GetParam();
    // An empty and a null answer are both valid, and both calls must succeed.
    for (const std::optional<std::wstring>& response : {std::optional<std::wstring>(L""),
                                                        std::optional<std::wstring>()}) {
        // A new workspace for each answer, so that nothing set or recorded in the first pass
        // reaches the second.
        RecordingWorkspace answering;
        answering.SetResponse(response);
        std::wstring result;
        EXPECT_EQ(S_OK, member.call(services.Get(), answering.Dispatch(), result));
        // The wrapper writes "(null)" for a null result, so turning null into an empty text, or
        // the reverse, would fail here.
        EXPECT_EQ(response ? L"" : L"(null)", result);
    }
}

// Filters the common table, so a new member with a text result is picked up without a second list.
// Of the 16 rows, 11 remain.
std::vector<MemberCase> TextResultMembers()
{
    std::vector<MemberCase> members;
    for (const MemberCase& member : Members()) {
        // Leaves out the four members without a result, and CreateFolder, whose result is a number
        // and which does not write it for an empty or null answer. The label is compared with a
        // std::string so that the characters count and not the pointers.
        if (member.expected && member.label != std::string("CreateFolder")) members.push_back(member);
    }
    return members;
}

// Names each test after its member. The labels must stay unique and free of blanks and
// punctuation, as the framework requires of test names.
std::string Label(const testing::TestParamInfo<MemberCase>& info)
{
    return info.param.label;
}

INSTANTIATE_TEST_SUITE_P(Members, FolderMember, testing::ValuesIn(Members()), Label);
// TextResultMember derives from FolderMember but is a suite of its own: the tests written for
// FolderMember are not run again for these rows.
INSTANTIATE_TEST_SUITE_P(Members, TextResultMember, testing::ValuesIn(TextResultMembers()), Label);

} // namespace
