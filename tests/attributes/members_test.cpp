// Every member of the attribute, unit and workspace group against the
// recording workspace: its exact call record for a typical call, a failure
// injected at each of those steps, and a workspace without IWorkspace.
#include "attributetest.h"

#include <functional>

namespace {

// What a member left in its result parameter, as text: a BSTR result as
// itself ("null" for a null BSTR), a flag as "VARIANT_TRUE"/"VARIANT_FALSE",
// nothing for members without a result.
using MemberCall = std::function<HRESULT(ITQCExplorerServices*, IDispatch*, std::wstring& result)>;

// One row feeds all the tests below: the steps serve as the expected record, as the source of the
// last step's name and as the list of places where a failure is injected. A new member therefore
// needs just a row.
struct MemberCase
{
    // Becomes the suffix of the test name, so it has to be unique and limited to letters, digits
    // and underscores, as GoogleTest requires.
    const char* name;
    // Expected source of the error object after a failed call.
    const wchar_t* activity;
    MemberCall call;
    Steps steps;                    // the record of a typical successful call
    const wchar_t* response;        // what the recording service answers
    const wchar_t* result;          // the result of that call
    const wchar_t* resultOnFailure; // what a failing call leaves
    HRESULT withoutWorkspace;       // E_INVALIDARG or E_NOINTERFACE by pattern
};

// Keeps a null BSTR apart from an empty one, which gives an empty text.
std::wstring Describe(BSTR text)
{
    return text ? FromBstr(text) : L"null";
}

// A value that is neither of the two flags reads as "sentinel", which is how a flag left unwritten
// shows up.
std::wstring Describe(VARIANT_BOOL flag)
{
    return flag == VARIANT_TRUE ? L"VARIANT_TRUE" : flag == VARIANT_FALSE ? L"VARIANT_FALSE" : L"sentinel";
}

// A member whose last argument is a BSTR result, starting as "sentinel".
template <class Member>
MemberCall WithText(Member member)
{
    // The adapters give members with different results one common signature, so the tests compare
    // plain texts. The lambda keeps its own copy of the member, as it is called long after
    // WithText has returned.
    return [member](ITQCExplorerServices* services, IDispatch* pWorkspace, std::wstring& result) {
        SentinelBstr text;
        const HRESULT hr = member(services, pWorkspace, text.Out());
        result = text.Untouched() ? L"sentinel" : Describe(text.Get());
        // A new text that reads "sentinel" is still a written result.
        if (!text.Untouched() && result == L"sentinel") result = L"new text \"sentinel\"";
        return hr;
    };
}

// A member whose last argument is a flag, starting as neither value.
template <class Member>
MemberCall WithFlag(Member member)
{
    return [member](ITQCExplorerServices* services, IDispatch* pWorkspace, std::wstring& result) {
        // VARIANT_TRUE is -1 and VARIANT_FALSE is 0, so 7 survives just when the member does not
        // write the flag, and Describe then reports "sentinel".
        VARIANT_BOOL flag = 7;
        const HRESULT hr = member(services, pWorkspace, &flag);
        result = Describe(flag);
        return hr;
    };
}

template <class Member>
MemberCall WithoutResult(Member member)
{
    return [member](ITQCExplorerServices* services, IDispatch* pWorkspace, std::wstring& result) {
        // With no result parameter there is nothing to report; the empty text matches the empty
        // result and resultOnFailure in the rows of these members.
        result.clear();
        return member(services, pWorkspace);
    };
}

// What WithText reports when the BSTR was not written. As resultOnFailure it demands that a
// failing member leaves the caller's variable alone.
const wchar_t kSentinel[] = L"sentinel";
// Used both as the service's response and as the expected result: the text members hand the
// response back unchanged.
const wchar_t kAnswer[] = L"<Answer/>";

std::vector<MemberCase> Members()
{
    const Steps response = {L"Execute(0)", L"GetResponseXml"};
    return {
        {"GetObjectAttributes", L"ITQQExplorerServices::GetObjectAttributes",
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
             ScopedBstr oids(L"42,43"), unitSet(L"SI"), classView(L"Process"), caseName(L"Design"),
                 specific(L"Size;Weight");
             TestArray cases = TextVector({L"101", L"102"});
             return s->GetObjectAttributes(42, oids.Get(), VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE,
                                           1, unitSet.Get(), classView.Get(), w, caseName.Get(), cases.Address(),
                                           specific.Get(), out);
         }),
         Join({Primed(L"GetObjectAttributes"),
              {L"StartElement(\"Attributes\")", L"AddAttribute(\"OID\", VT_I4 42)",
               L"AddAttribute(\"MultipleOIDs\", VT_BSTR \"42,43\")", L"AddAttribute(\"AllAttributes\", VT_BOOL -1)",
               L"AddAttribute(\"IncludeAssociations\", VT_BOOL 0)", L"AddAttribute(\"IncludeSystem\", VT_BOOL -1)",
               L"AddAttribute(\"IncludeDeprecated\", VT_BOOL 0)", L"AddAttribute(\"ForceAttributeView\", VT_BOOL -1)",
               L"AddAttribute(\"UnitSet\", VT_BSTR \"SI\")", L"AddAttribute(\"ClassView\", VT_BSTR \"Process\")",
               L"AddAttribute(\"CaseName\", VT_BSTR \"Design\")",
               L"AddAttribute(\"SpecificAttributes\", VT_BSTR \"Size;Weight\")", L"StartElement(\"CaseOrder\")",
               L"AddValueElement(\"CaseId\", VT_BSTR \"101\")", L"AddValueElement(\"CaseId\", VT_BSTR \"102\")",
               L"EndElement(\"CaseOrder\")", L"EndElement(\"Attributes\")", L"Execute(0)", L"GetResponseXml"}}),
         kAnswer, kAnswer, kSentinel, E_INVALIDARG},
        {"SetObjectAttributes", L"TQCExplorerServices::SetObjectAttributes",
         WithoutResult([](ITQCExplorerServices* s, IDispatch* w) {
             ScopedBstr xml(L"<Attributes OID=\"42\"><Size>3</Size></Attributes>");
             return s->SetObjectAttributes(xml.Get(), w);
         }),
         Join({Primed(L"SetObjectAttributes"),
              {L"SetRequestXml(\"<Attributes OID=\"42\"><Size>3</Size></Attributes>\")", L"Execute(0)"}}),
         kAnswer, L"", L"", E_INVALIDARG},
        {"GetAttributeProperties", L"TQCExplorerServices::GetAttributeProperties",
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
             ScopedBstr name(L"Diameter"), caseName(L"Design"), unitSet(L"SI");
             ScopedVariant classView = ScopedVariant::Text(L"Process");
             return s->GetAttributeProperties(w, 42, name.Get(), caseName.Get(), 2, unitSet.Get(), classView.Get(),
                                              out);
         }),
         Join({Primed(L"GetAttributeProperties"),
              {L"StartElement(\"GetAttributeProperties\")", L"AddAttribute(\"OID\", VT_I4 42)",
               L"AddAttribute(\"Name\", VT_BSTR \"Diameter\")", L"AddAttribute(\"CaseName\", VT_BSTR \"Design\")",
               L"AddAttribute(\"UnitSetName\", VT_BSTR \"SI\")", L"AddAttribute(\"Index\", VT_I4 2)",
               L"AddAttribute(\"ClassView\", VT_BSTR \"Process\")", L"EndElement(\"GetAttributeProperties\")",
               L"Execute(0)", L"GetResponseXml"}}),
         kAnswer, kAnswer, kSentinel, E_INVALIDARG},
        {"AssertAttribute", L"TQCExplorerServices::AssertAttribute",
         WithoutResult([](ITQCExplorerServices* s, IDispatch* w) {
             ScopedBstr xml(L"<Assert OID=\"42\" Name=\"Size\" Value=\"3\"/>");
             return s->AssertAttribute(w, xml.Get());
         }),
         Join({Primed(L"AssertAttribute"),
              {L"SetRequestXml(\"<Assert OID=\"42\" Name=\"Size\" Value=\"3\"/>\")", L"Execute(0)"}}),
         kAnswer, L"", L"", E_NOINTERFACE},
        {"RemoveAttribute", L"TQCExplorerServices::RemoveAttribute",
         WithoutResult([](ITQCExplorerServices* s, IDispatch* w) {
             ScopedBstr xml(L"<Remove OID=\"42\" Name=\"Nozzles\" Index=\"2\"/>");
             return s->RemoveAttribute(w, xml.Get());
         }),
         Join({Primed(L"RemoveAttribute"),
              {L"SetRequestXml(\"<Remove OID=\"42\" Name=\"Nozzles\" Index=\"2\"/>\")", L"Execute(0)"}}),
         kAnswer, L"", L"", E_NOINTERFACE},
        {"ChangeAttributeClass", L"TQCExplorerServices::ChangeAttributeClass",
         WithoutResult([](ITQCExplorerServices* s, IDispatch* w) {
             ScopedBstr xml(L"<Change OID=\"42\" Name=\"Nozzles\" Class=\"Flanged\"/>");
             return s->ChangeAttributeClass(w, xml.Get());
         }),
         Join({Primed(L"ChangeAttributeClass"),
              {L"SetRequestXml(\"<Change OID=\"42\" Name=\"Nozzles\" Class=\"Flanged\"/>\")", L"Execute(0)"}}),
         kAnswer, L"", L"", E_NOINTERFACE},
        {"GetUnitOptions", L"TQCExplorerServices::GetUnitOptions",
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
             ScopedBstr caseName(L"Design"), attribute(L"Diameter"), unitSet(L"SI");
             return s->GetUnitOptions(w, 42, caseName.Get(), attribute.Get(), unitSet.Get(), out);
         }),
         Join({Primed(L"GetUnitOptions"),
              Join({{L"SetRequestXml(\"<UnitOptions OID=\"42\" Case=\"Design\" AttrName=\"Diameter\" "
                    L"SetName=\"SI\" />\")"},
                   response})}),
         kAnswer, kAnswer, kSentinel, E_NOINTERFACE},
        {"SetAttributeToUnits", L"TQCExplorerServices::SetAttributeToUnits",
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
             ScopedBstr caseName(L"Design"), attribute(L"Diameter"), unitSet(L"SI"), option(L"mm");
             return s->SetAttributeToUnits(w, 42, caseName.Get(), attribute.Get(), unitSet.Get(), option.Get(), out);
         }),
         Join({Primed(L"SetAttribUnits"),
              Join({{L"SetRequestXml(\"<SetAttributeUnits OID=\"42\" Case=\"Design\" AttrName=\"Diameter\" "
                    L"SetName=\"SI\" Option=\"mm\" />\")"},
                   response})}),
         L"<Value>25.4</Value>", L"<Value>25.4</Value>", kSentinel, E_NOINTERFACE},
        {"GetObjectProperties", L"TQCExplorerServices::GetObjectProperties",
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->GetObjectProperties(w, 42, out); }),
         Join({Primed(L"GetObjectProperties"),
              Join({{L"SetRequestXml(\"<GetObjectProperties OID=\"42\" MultipleOIDs=\"\"  />\")"}, response})}),
         kAnswer, kAnswer, kSentinel, E_NOINTERFACE},
        {"GetUnreleasedData", L"TQCExplorerServices::GetUnreleasedData",
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->GetUnreleasedData(w, out); }),
         Join({Primed(L"GetUnreleasedData"), response}), kAnswer, kAnswer, kSentinel, E_INVALIDARG},
        {"GetUnretrievedData", L"TQCExplorerServices::GetUnretrievedData",
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->GetUnretrievedData(w, out); }),
         Join({Primed(L"GetUnretrievedData"), response}), kAnswer, kAnswer, kSentinel, E_INVALIDARG},
        {"GetPreRetrieveData", L"TQCExplorerServices::GetPreRetrieveData",
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->GetPreRetrieveData(w, 42, out); }),
         Join({Primed(L"GetPreRetrieveData"),
              Join({{L"SetRequestXml(\"<GetPreRetrieveData OID=\"42\"  />\")"}, response})}),
         kAnswer, kAnswer, kSentinel, E_NOINTERFACE},
        {"GetObjectHierarchy", L"TQCExplorerServices::GetObjectHierarchy",
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->GetObjectHierarchy(w, out); }),
         Join({Primed(L"GetObjectHierarchy"), response}), kAnswer, kAnswer, kSentinel, E_INVALIDARG},
        {"GetDocumentHierarchy", L"TQCExplorerServices::GetDocumentHierarchy",
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->GetDocumentHierarchy(w, out); }),
         Join({Primed(L"GetDocumentHierarchy"), response}), kAnswer, kAnswer, kSentinel, E_INVALIDARG},
        {"GetUnfiledObjects", L"TQCExplorerServices::GetUnfiledObjects",
         WithText([](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->GetUnfiledObjects(w, out); }),
         Join({Primed(L"GetUnfiledObjects"), response}), kAnswer, kAnswer, kSentinel, E_INVALIDARG},
        {"GetModifyViewAttrPriviledge", L"TQCExplorerServices::GetModifyViewAttrPriviledge",
         WithFlag([](ITQCExplorerServices* s, IDispatch* w, VARIANT_BOOL* out) {
             return s->GetModifyViewAttrPriviledge(w, out);
         }),
         Join({Primed(L"GetModifyViewAttrPriviledge"), response}), L"True", L"VARIANT_TRUE", L"VARIANT_FALSE",
         E_NOINTERFACE},
        {"DoSubProjectsExist", L"TQCExplorerServices::get_DoSubProjectsExist",
         WithFlag([](ITQCExplorerServices* s, IDispatch* w, VARIANT_BOOL* out) {
             return s->get_DoSubProjectsExist(w, out);
         }),
         Join({Primed(L"DoSubProjectsExist"), response}), L"True", L"VARIANT_TRUE", L"VARIANT_FALSE", E_INVALIDARG},
    };
}

class AttributeMembers : public MemberTest, public testing::WithParamInterface<MemberCase> {};

TEST_P(AttributeMembers, ATypicalCallLeavesExactlyThisRecord)
{
    const MemberCase& member = GetParam();
    // Set before the call, since the response is fetched within it; the flag members read their
    // value from this text.
    workspace->SetResponse(member.response);
    std::wstring result;
    EXPECT_EQ(S_OK, member.call(services.Get(), workspace->Dispatch(), result));
    ExpectRecords(member.steps, workspace->Records());
    EXPECT_EQ(member.result, result);
    // One call object per member call: a second one would mean that the request was split or
    // repeated.
    EXPECT_EQ(1u, workspace->CallObjectsCreated());
    // A successful call must not leave an error object that a later caller could take for its own.
    EXPECT_FALSE(TakeErrorObject().has_value());
}

TEST_P(AttributeMembers, ReturnsTheSuccessCodeOfItsLastStep)
{
    const MemberCase& member = GetParam();
    workspace->SetResponse(member.response);
    // The step's name is the part before the parenthesis: "Execute(0)" gives "Execute".
    // "GetResponseXml" has none, so find returns npos and substr keeps the whole text.
    const std::wstring last = member.steps.back();
    workspace->SetSuccessCode(last.substr(0, last.find(L'(')), S_FALSE);
    std::wstring result;
    // S_FALSE is a success code: it has to reach the caller as it is, not flattened to S_OK, and
    // the result must still be written.
    EXPECT_EQ(S_FALSE, member.call(services.Get(), workspace->Dispatch(), result));
    EXPECT_EQ(member.result, result);
}

TEST_P(AttributeMembers, FaultSweep)
{
    const MemberCase& member = GetParam();
    const std::wstring resultOnFailure = member.resultOnFailure;
    const std::wstring response = member.response;
    // The sweep receives the call, the steps at which to fail, the expected error source and a
    // function that prepares a workspace. That function sets the response on the workspace handed
    // to it, because the fixture's own workspace is not the one used here.
    RunFaultSweep({[&](ITQCExplorerServices* services, IDispatch* pWorkspace, bool& untouched) {
                       std::wstring result;
                       const HRESULT hr = member.call(services, pWorkspace, result);
                       // "Untouched" means the state a failing call should leave: the sentinel for
                       // texts, VARIANT_FALSE for flags and an empty text for members without a
                       // result.
                       untouched = result == resultOnFailure;
                       return hr;
                   },
                   member.steps, member.activity,
                   [&](RecordingWorkspace& recording) { recording.SetResponse(response); }});
}

TEST_P(AttributeMembers, WithoutIWorkspaceFailsWithTheCodeOfItsPattern)
{
    const MemberCase& member = GetParam();
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    // Just the difference is checked at the end, so calls counted before this test do not matter.
    const int callsBefore = NonWorkspaceCalls();
    const std::wstring system = SystemTextOf(member.withoutWorkspace);
    // These two codes appear in the description by their symbol, not in the hex form that the
    // other tests expect for theirs.
    const std::wstring symbol = member.withoutWorkspace == E_INVALIDARG ? L"E_INVALIDARG" : L"E_NOINTERFACE";
    // For E_INVALIDARG the same line is expected twice, joined by CR LF; for E_NOINTERFACE it
    // stands once.
    const std::wstring line = L"<TQError Desc=\"" + system + L"\" HR=\"" + symbol + L"\" />";
    // NewDataServiceCall adds its own line below the member's headline.
    const std::wstring description = member.withoutWorkspace == E_INVALIDARG ? line + L"\r\n" + line : line;
    // A null pointer and an object without IWorkspace must fail alike. The cast gives both list
    // elements the same type, which the braced list needs to compile.
    for (IDispatch* candidate : {static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
        std::wstring result;
        EXPECT_EQ(member.withoutWorkspace, member.call(services.Get(), candidate, result));
        // The rule for results also holds when the call fails this early: flags are already
        // VARIANT_FALSE and texts still carry the sentinel.
        EXPECT_EQ(member.resultOnFailure, result);
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(member.activity, error->source);
        EXPECT_EQ(description, error->description);
    }
    // Checked after both candidates: being refused as a workspace must not involve calls on the
    // object that the counter would see.
    EXPECT_EQ(callsBefore, NonWorkspaceCalls()) << "the object that is no workspace was used";
}

// ValuesIn copies the rows, so the vector returned by Members may go away; the plain pointers in
// them refer to string literals and stay valid.
INSTANTIATE_TEST_SUITE_P(Each, AttributeMembers, testing::ValuesIn(Members()),
                         [](const testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.name); });

} // namespace
