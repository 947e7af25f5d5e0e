// AssertAttribute, RemoveAttribute and ChangeAttributeClass: one text sent
// unchanged to three service methods; no response read.
#include "attributetest.h"

namespace {

using EditMember = HRESULT (STDMETHODCALLTYPE ITQCExplorerServices::*)(IDispatch*, BSTR);

// The three members share one signature, so a single pointer to member lets the same test body run
// against each row.
struct Edit
{
    const char* name;
    EditMember member;
    // Expected argument of the SetMethod step, passed to Primed.
    const wchar_t* method;
    // Expected source of the error object after a failed call.
    const wchar_t* activity;
};

const Edit kEdits[] = {
    {"AssertAttribute", &ITQCExplorerServices::AssertAttribute, L"AssertAttribute",
     L"TQCExplorerServices::AssertAttribute"},
    {"RemoveAttribute", &ITQCExplorerServices::RemoveAttribute, L"RemoveAttribute",
     L"TQCExplorerServices::RemoveAttribute"},
    {"ChangeAttributeClass", &ITQCExplorerServices::ChangeAttributeClass, L"ChangeAttributeClass",
     L"TQCExplorerServices::ChangeAttributeClass"},
};

class AttributeEdits : public MemberTest, public testing::WithParamInterface<Edit>
{
protected:
    // The parentheses around the ->* expression are required, because a function call binds more
    // tightly than ->*.
    HRESULT Send(BSTR xml) { return (services.Get()->*GetParam().member)(workspace->Dispatch(), xml); }
};

TEST_P(AttributeEdits, SendTheSameTextUnchangedUnderTheirOwnMethod)
{
    const std::wstring megabyte(1 << 20, L'&');
    struct Sent
    {
        std::optional<std::wstring> text;
        std::wstring record;
    };
    const Sent texts[] = {
        {std::wstring(L"<Attr OID=\"42\" Name=\"Size\" Value=\"&lt;3&quot;\"/>"),
         L"SetRequestXml(\"<Attr OID=\"42\" Name=\"Size\" Value=\"&lt;3&quot;\"/>\")"},
        {std::wstring(L"<Attr>\0rest</Attr>", 18), L"SetRequestXml(\"<Attr>\\0rest</Attr>\")"},
        {std::wstring(), L"SetRequestXml(\"\")"},
        {std::nullopt, L"SetRequestXml(null)"},
        {megabyte, L"SetRequestXml(\"" + megabyte + L"\")"},
    };
    for (const Sent& sent : texts) {
        SCOPED_TRACE(Narrow(sent.record.substr(0, 60)));
        workspace = std::make_unique<RecordingWorkspace>();
        ScopedBstr xml = sent.text ? Text(*sent.text) : ScopedBstr();
        EXPECT_EQ(S_OK, Send(xml.Get()));
        ExpectRecords(Join({Primed(GetParam().method), {sent.record, L"Execute(0)"}}), workspace->Records());
        EXPECT_FALSE(TakeErrorObject().has_value());
    }
}

TEST_P(AttributeEdits, ReturnExactlyTheCodeOfAFailingExecute)
{
    const HRESULT failure = static_cast<HRESULT>(0x80040E2FL);
    workspace->FailOperation(L"Execute", failure, InjectedError{L"Attribute is read-only", L"TQDBExplorerSvcs"});
    ScopedBstr xml(L"<Attr OID=\"42\"/>");
    EXPECT_EQ(failure, Send(xml.Get()));
    ExpectRecords(Join({Primed(GetParam().method), {L"SetRequestXml(\"<Attr OID=\"42\"/>\")", L"Execute(0)"}}),
                  workspace->Records());
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(GetParam().activity, error->source);
    EXPECT_EQ(L"<TQError Desc=\"Attribute is read-only\" HR=\"0x80040e2f\" />\r\n"
              L"<TQError Desc=\"Attribute is read-only\" Src=\"TQDBExplorerSvcs\" HR=\"0x80040e2f\" />",
              error->description);
}

INSTANTIATE_TEST_SUITE_P(Members, AttributeEdits, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

} // namespace
