// A member that succeeds returns the HRESULT of its last outside call, so a
// success code other than S_OK passes through to the caller: one table over
// members of every subsystem whose last outside call can answer one, the
// creation worker included (its creation is the last call whose outcome
// counts; the close and the hand-on after it are not examined).
#include "interactive_fixture.h"

#include "core/scopedbstr.h"

#include <functional>

namespace {

struct Case
{
    const char* name;
    // Prepares the workspace and components; `code` is the success code of the step.
    std::function<void(RecordingWorkspace& workspace, ScriptedComponents& components, HRESULT code)> prepare;
    std::function<HRESULT(ITQCExplorerServices* services, IDispatch* pWorkspace)> call;
    // The code expected back: the prepared code, or S_OK when the step that
    // answered it is not the last one.
    bool codePassesThrough;
};

// Each service call is these steps, in this order.
const size_t kStepsPerServiceCall = 7;
const size_t kResponseStep = 6;

// The response step of the n-th service call (from 0) answers `code`.
void ResponseOfCallAnswers(RecordingWorkspace& workspace, size_t call, HRESULT code)
{
    workspace.FailAt({call * kStepsPerServiceCall + kResponseStep, code, std::nullopt});
}

void AnyResponseAnswers(RecordingWorkspace& workspace, ScriptedComponents&, HRESULT code)
{
    workspace.SetSuccessCode(L"GetResponseXml", code);
}

HRESULT TextMember(const std::function<HRESULT(BSTR*)>& call)
{
    ScopedBstr result;
    return call(result.Receive());
}

const wchar_t kTemplateListing[] =
    L"<XMLMessage TargetId=\"App\" Status=\"\"><Datasheets><Datasheet Status=\"0\" ObjectId=\"40\" TemplateId=\"T1\" "
    L"Title=\"Sheet\" Name=\"Valve\" Type=\"4\"/></Datasheets></XMLMessage>";
const wchar_t kCreated77[] = L"<XMLMessage><Datasheet DocumentId=\"77\" Status=\"0\"/></XMLMessage>";

// One template row chosen, one case: the listing is the first service call,
// the creation the second, the close the third.
void ChooseTheTemplateRow(RecordingWorkspace& workspace, ScriptedComponents& components)
{
    workspace.AddResponse(L"ListDatasheetsByObject", std::wstring(kTemplateListing));
    workspace.AddResponse(L"CreateDocuments", std::wstring(kCreated77));
    components.Script().datasheetRows.rows = {0};
    components.Script().cases = {{7, L"Design"}};
}

HRESULT CreateDatasheetsByObject(ITQCExplorerServices* services, IDispatch* pWorkspace)
{
    ResultArray ids;
    ResultArray statuses;
    const HRESULT hr = services->CreateDatasheetsByObject(pWorkspace, 12, ids.Address(), statuses.Address());
    EXPECT_EQ(Ids({77}), ids.Take());
    EXPECT_EQ(Ids({0}), statuses.Take());
    return hr;
}

const Case kCases[] = {
    {"GetUnitSets (attributes, the direct pattern)", AnyResponseAnswers,
     [](ITQCExplorerServices* s, IDispatch* w) { return TextMember([&](BSTR* r) { return s->GetUnitSets(w, r); }); },
     true},
    {"GetModifyViewAttrPriviledge (attributes, a yes-or-no answer)", AnyResponseAnswers,
     [](ITQCExplorerServices* s, IDispatch* w) {
         VARIANT_BOOL answer = VARIANT_TRUE;
         return s->GetModifyViewAttrPriviledge(w, &answer);
     },
     true},
    {"GetSubFolders (folders, the writer pattern)", AnyResponseAnswers,
     [](ITQCExplorerServices* s, IDispatch* w) {
         return TextMember([&](BSTR* r) { return s->GetSubFolders(w, 3, 1, r); });
     },
     true},
    {"CreateFolder (folders, a new identifier)",
     [](RecordingWorkspace& workspace, ScriptedComponents& components, HRESULT code) {
         workspace.SetResponse(std::wstring(L"41"));
         AnyResponseAnswers(workspace, components, code);
     },
     [](ITQCExplorerServices* s, IDispatch* w) {
         ScopedBstr cls(L"Folder");
         ScopedBstr name(L"New");
         LONG oid = 0;
         const HRESULT hr = s->CreateFolder(cls.Get(), name.Get(), 3, w, &oid);
         EXPECT_EQ(41, oid);
         return hr;
     },
     true},
    {"CreateFolder, the code answered by Execute and not by the last call",
     [](RecordingWorkspace& workspace, ScriptedComponents&, HRESULT code) {
         workspace.SetResponse(std::wstring(L"41"));
         workspace.SetSuccessCode(L"Execute", code);
     },
     [](ITQCExplorerServices* s, IDispatch* w) {
         ScopedBstr cls(L"Folder");
         ScopedBstr name(L"New");
         LONG oid = 0;
         return s->CreateFolder(cls.Get(), name.Get(), 3, w, &oid);
     },
     false},
    {"ListObjectDatasheets (datasheets)", AnyResponseAnswers,
     [](ITQCExplorerServices* s, IDispatch* w) {
         return TextMember([&](BSTR* r) { return s->ListObjectDatasheets(w, 12, r); });
     },
     true},
    {"CreateDatasheets (datasheets, a request document)", AnyResponseAnswers,
     [](ITQCExplorerServices* s, IDispatch* w) {
         TestArray objects = LongArray(0, {12});
         TestArray templates = TextArray(0, {L"T1"});
         return TextMember(
             [&](BSTR* r) { return s->CreateDatasheets(w, objects.Address(), templates.Address(), 7, 0, r); });
     },
     true},
    {"CreateDatasheetsByObject, the creation answering the code (the worker)",
     [](RecordingWorkspace& workspace, ScriptedComponents& components, HRESULT code) {
         ChooseTheTemplateRow(workspace, components);
         ResponseOfCallAnswers(workspace, 1, code);
     },
     CreateDatasheetsByObject, true},
    {"CreateDatasheetsByObject, only the close answering the code",
     [](RecordingWorkspace& workspace, ScriptedComponents& components, HRESULT code) {
         ChooseTheTemplateRow(workspace, components);
         ResponseOfCallAnswers(workspace, 2, code);
     },
     CreateDatasheetsByObject, false},
};

class SuccessCodeTest : public InteractiveTest
{
protected:
    void Fresh()
    {
        components.reset();
        workspace = std::make_unique<RecordingWorkspace>();
        components = std::make_unique<ScriptedComponents>();
        components->Script().workspace = workspace->Dispatch();
    }
};

TEST_F(SuccessCodeTest, TheLastOutsideCallsSuccessCodeIsReturned)
{
    const HRESULT codes[] = {S_FALSE, static_cast<HRESULT>(0x00040200L)};
    for (const Case& c : kCases) {
        for (const HRESULT code : codes) {
            SCOPED_TRACE(std::string(c.name) + ", code " + HexText(code));
            Fresh();
            c.prepare(*workspace, *components, code);
            EXPECT_EQ(c.codePassesThrough ? code : S_OK, c.call(services.Get(), workspace->Dispatch()));
            EXPECT_FALSE(TakeErrorObject().has_value()) << "a success sets no error object";
        }
    }
}

} // namespace
