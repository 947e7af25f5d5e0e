// The two yes-or-no questions: only the exact word "True", in any letter
// case, is a yes; failures leave a no; every call asks again; a null result
// pointer is refused before anything is asked.
#include "attributetest.h"

namespace {

using QuestionMember = HRESULT (STDMETHODCALLTYPE ITQCExplorerServices::*)(IDispatch*, VARIANT_BOOL*);

struct Question
{
    const char* name;
    QuestionMember member;
    // The name expected in the priming steps. It differs from `activity`, which is expected as the
    // source of an error: the property is asked for as DoSubProjectsExist but reports errors as
    // get_DoSubProjectsExist.
    const wchar_t* method;
    const wchar_t* activity;
};

const Question kQuestions[] = {
    {"GetModifyViewAttrPriviledge", &ITQCExplorerServices::GetModifyViewAttrPriviledge,
     L"GetModifyViewAttrPriviledge", L"TQCExplorerServices::GetModifyViewAttrPriviledge"},
    {"DoSubProjectsExist", &ITQCExplorerServices::get_DoSubProjectsExist, L"DoSubProjectsExist",
     L"TQCExplorerServices::get_DoSubProjectsExist"},
};

class WorkspaceQuestions : public MemberTest, public testing::WithParamInterface<Question>
{
protected:
    HRESULT Ask(VARIANT_BOOL* answer) { return (services.Get()->*GetParam().member)(workspace->Dispatch(), answer); }
};

TEST_P(WorkspaceQuestions, OnlyTheWordTrueInAnyLetterCaseIsAYes)
{
    // Near misses of the word: blanks, line breaks, a letter too few or too many, and markup.
    // "True" with a trailing NUL is built with length 5 and must be a no, so the comparison has to
    // use the full length. The text starting with \x0154 has 0x54, the code of T, as its low byte;
    // cutting characters down to bytes would turn it into "True".
    const struct
    {
        std::optional<std::wstring> response;
        VARIANT_BOOL expected;
    } cases[] = {
        {std::wstring(L"True"), VARIANT_TRUE},   {std::wstring(L"TRUE"), VARIANT_TRUE},
        {std::wstring(L"true"), VARIANT_TRUE},   {std::wstring(L"tRuE"), VARIANT_TRUE},
        {std::wstring(L"False"), VARIANT_FALSE}, {std::wstring(L"1"), VARIANT_FALSE},
        {std::wstring(L"-1"), VARIANT_FALSE},    {std::wstring(L"Yes"), VARIANT_FALSE},
        {std::wstring(L" True"), VARIANT_FALSE}, {std::wstring(L"True\n"), VARIANT_FALSE},
        {std::wstring(L"True "), VARIANT_FALSE}, {std::wstring(L"True\r\n"), VARIANT_FALSE},
        {std::wstring(L"Tru"), VARIANT_FALSE},   {std::wstring(L"Truee"), VARIANT_FALSE},
        {std::wstring(L"<True/>"), VARIANT_FALSE}, {std::wstring(L"True\0", 5), VARIANT_FALSE},
        {std::wstring(L"\x0154rue"), VARIANT_FALSE}, {std::wstring(), VARIANT_FALSE},
        {std::nullopt, VARIANT_FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response ? "\"" + Narrow(*c.response) + "\"" : "null");
        workspace = std::make_unique<RecordingWorkspace>();
        workspace->SetResponse(c.response);
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an answer that was never
        // written fails the comparison.
        VARIANT_BOOL answer = 7;
        EXPECT_EQ(S_OK, Ask(&answer));
        EXPECT_EQ(c.expected, answer);
        // An unexpected or null response is a plain no, not an error.
        EXPECT_FALSE(TakeErrorObject().has_value());
    }
}

TEST_P(WorkspaceQuestions, AFailingExecuteLeavesNoWithItsCode)
{
    const HRESULT failure = static_cast<HRESULT>(0x80040E09L);
    // A yes is ready to be read and the answer starts as true, so the no can only come from the
    // method writing it. The record ends at Execute: after the failure the response is not
    // fetched.
    workspace->SetResponse(L"True");
    workspace->FailOperation(L"Execute", failure, InjectedError{L"Permission denied", L"TQDBExplorerSvcs"});
    VARIANT_BOOL answer = VARIANT_TRUE;
    EXPECT_EQ(failure, Ask(&answer));
    EXPECT_EQ(VARIANT_FALSE, answer);
    ExpectRecords(Join({Primed(GetParam().method), {L"Execute(0)"}}), workspace->Records());
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(GetParam().activity, error->source);
}

TEST_P(WorkspaceQuestions, EveryCallAsksTheServiceAgain)
{
    // Two different responses are queued for the same method. A remembered first answer would give
    // yes twice and leave only one call object.
    workspace->AddResponse(GetParam().method, L"True");
    workspace->AddResponse(GetParam().method, L"False");
    VARIANT_BOOL first = 7, second = 7;
    EXPECT_EQ(S_OK, Ask(&first));
    EXPECT_EQ(S_OK, Ask(&second));
    EXPECT_EQ(VARIANT_TRUE, first);
    EXPECT_EQ(VARIANT_FALSE, second);
    EXPECT_EQ(2u, workspace->CallObjectsCreated());
    // The second call repeats the priming steps as well, so nothing is kept from the first.
    const Steps once = Join({Primed(GetParam().method), {L"Execute(0)", L"GetResponseXml"}});
    ExpectRecords(Join({once, once}), workspace->Records());
}

// The empty record shows that the pointer is checked before the workspace is used. The error is
// still reported in full, with the activity both in the message and as Src, and the code written
// by name instead of as a number.
TEST_P(WorkspaceQuestions, ANullResultPointerIsRefusedBeforeAnyCall)
{
    EXPECT_EQ(E_POINTER, Ask(nullptr));
    EXPECT_TRUE(workspace->Records().empty());
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    const std::wstring activity = GetParam().activity;
    EXPECT_EQ(activity, error->source);
    EXPECT_EQ(L"<TQError Desc=\"Invalid pointer passed to method " + activity + L"\" Src=\"" + activity +
                  L"\" HR=\"E_POINTER\" />",
              error->description);
}

class DoSubProjectsExistTest : public MemberTest {};

// Takes the route of a late-bound caller: look up the name, then Invoke with the workspace as the
// property's argument. The answer and the record must be the same as for a direct call.
TEST_F(DoSubProjectsExistTest, AnswersByNameAsAPropertyWithAnArgument)
{
    DISPID dispid = 0;
    // GetIDsOfNames takes a pointer to non-const text, hence the cast.
    LPOLESTR name = const_cast<LPOLESTR>(L"DoSubProjectsExist");
    ASSERT_EQ(S_OK, services->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid));
    // Callers may store a dispatch identifier and skip the lookup, so a changed number would break
    // them.
    EXPECT_EQ(0x60020001, dispid);
    // The argument borrows the workspace pointer without AddRef and is never cleared, so the
    // fixture stays its owner.
    VARIANT argument;
    argument.vt = VT_DISPATCH;
    argument.pdispVal = workspace->Dispatch();
    // One positional argument and no named ones.
    DISPPARAMS params = {&argument, nullptr, 1, 0};
    workspace->SetResponse(L"TRUE");
    ScopedVariant result;
    EXPECT_EQ(S_OK, services->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params,
                                     result.Receive(), nullptr, nullptr));
    // boolVal is only meaningful once the type is known to be VT_BOOL, so a wrong type ends the
    // test here.
    ASSERT_EQ(VT_BOOL, result.Get().vt);
    EXPECT_EQ(VARIANT_TRUE, result.Get().boolVal);
    ExpectRecords(Join({Primed(L"DoSubProjectsExist"), {L"Execute(0)", L"GetResponseXml"}}), workspace->Records());
}

INSTANTIATE_TEST_SUITE_P(Members, WorkspaceQuestions, testing::ValuesIn(kQuestions),
                         [](const testing::TestParamInfo<Question>& info) { return std::string(info.param.name); });

} // namespace
