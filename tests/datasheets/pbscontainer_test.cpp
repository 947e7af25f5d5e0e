// CreatePbsV2Container: the DOM-built request, the reading of the new
// identifier, the pointer check and the failure paths.
#include "datasheettest.h"

namespace {

const wchar_t kActivity[] = L"TQCExplorerServices::CreatePbsV2Container";
// Preset in the result so that an unwritten value can be told from 0, which the member
// legitimately returns for an answer without digits.
const LONG kSentinel = 0x5EEDBEEF;

// The names carry no ws. prefix because they are compared with the workspace's own records, not
// with a joint timeline.
Steps PbsSteps()
{
    return {
        L"CreateServiceCall",
        L"Initialize(0)",
        L"SetServer(\"TQDBExplorerSvcs.Main\")",
        L"SetMethod(\"CreatePbsV2Container\")",
        L"SetRequestXml(<request>)",
        L"Execute(0)",
        L"GetResponseXml",
    };
}

// The part of the call recorded before the request document is built, which is all that may remain
// when building it fails.
Steps PbsPriming()
{
    Steps steps = PbsSteps();
    return Steps(steps.begin(), steps.begin() + 4);
}

class CreatePbsV2ContainerTest : public MemberTest
{
protected:
    // Takes the workspace as an argument so that table tests can use a new one for each row
    // instead of the fixture's.
    HRESULT Create(RecordingWorkspace& on, const wchar_t* templateOid, const wchar_t* displayName,
                   const wchar_t* parentOid, LONG& objOid)
    {
        ScopedBstr bstrTemplate(templateOid);
        ScopedBstr bstrName(displayName);
        ScopedBstr bstrParent(parentOid);
        // Overwrites whatever the test put there, so a result equal to kSentinel after the call
        // means the member did not write it.
        objOid = kSentinel;
        return services->CreatePbsV2Container(on.Dispatch(), bstrTemplate.Get(), bstrName.Get(), bstrParent.Get(),
                                              &objOid);
    }
};

TEST_F(CreatePbsV2ContainerTest, SendsOneElementWithThreeAttributesAndReadsTheNewIdentifier)
{
    workspace->SetResponse(L"42");
    LONG objOid = 0;
    EXPECT_EQ(S_OK, Create(*workspace, L"1001", L"Area 51", L"77", objOid));
    EXPECT_EQ(42, objOid);
    ExpectRecords(PbsSteps(), WithRequestPlaceholder(workspace->Records()));
    ASSERT_EQ(1u, workspace->Requests().size());
    EXPECT_EQ(L"<CreatePbsV2Container templateOid=\"1001\" DisplayName=\"Area 51\" ParentOID=\"77\"/>",
              CanonicalXml(workspace->Requests()[0]));
    EXPECT_FALSE(TakeErrorObject().has_value());
}

// Markup characters must arrive as entities in all three attributes, while an apostrophe stays as
// it is. A null name is sent as an empty attribute, just like an empty text.
TEST_F(CreatePbsV2ContainerTest, TheDomEscapesTheCallersTexts)
{
    const struct {
        const wchar_t* name;
        std::wstring expected;
    } cases[] = {
        {L"R&D <east> \"new\"", L"R&amp;D &lt;east&gt; &quot;new&quot;"},
        {L"it's", L"it's"},
        {L"", L""},
        {nullptr, L""},
    };
    for (const auto& c : cases) {
        // A new workspace per row keeps the count of requests at one and the first request the
        // right one to compare.
        RecordingWorkspace fresh;
        fresh.SetResponse(L"1");
        LONG objOid = 0;
        EXPECT_EQ(S_OK, Create(fresh, L"T<1>", c.name, L"&P", objOid));
        ASSERT_EQ(1u, fresh.Requests().size());
        EXPECT_EQ(L"<CreatePbsV2Container templateOid=\"T&lt;1&gt;\" DisplayName=\"" + c.expected +
                      L"\" ParentOID=\"&amp;P\"/>",
                  CanonicalXml(fresh.Requests()[0]));
    }
}

// Leading blanks and a sign are accepted and reading stops at the first character that is no
// digit, so 12abc gives 12 and abc gives 0. Numbers beyond the range of LONG stop at its limits:
// 99999999999 gives 2147483647.
TEST_F(CreatePbsV2ContainerTest, ReadsTheAnswerAsDecimalText)
{
    const struct {
        // No value stands for a null response, as distinct from an empty one; both must read as 0.
        std::optional<std::wstring> response;
        LONG expected;
    } cases[] = {
        {L"42", 42},        {L" -7", -7},   {L"<x/>", 0},          {L"abc", 0},
        {L"", 0},           {std::nullopt, 0}, {L"12abc", 12},     {L"99999999999", 2147483647},
        {L"-99999999999", -2147483647 - 1}, {L"+5", 5}, {L" +12", 12},
        {L"10", 10},        {L"-0", 0},     {L"007", 7},           {L"0", 0},
    };
    for (const auto& c : cases) {
        RecordingWorkspace fresh;
        fresh.SetResponse(c.response);
        LONG objOid = 0;
        EXPECT_EQ(S_OK, Create(fresh, L"1", L"N", L"2", objOid)) << Narrow(c.response.value_or(L"(null)"));
        EXPECT_EQ(c.expected, objOid) << Narrow(c.response.value_or(L"(null)"));
    }
}

// A success code other than S_OK must not keep the member from reading the answer: the caller gets
// both S_FALSE and the 5.
TEST_F(CreatePbsV2ContainerTest, ReturnsTheSuccessCodeOfGetResponseXml)
{
    workspace->SetResponse(L"5");
    workspace->SetSuccessCode(L"GetResponseXml", S_FALSE);
    LONG objOid = 0;
    EXPECT_EQ(S_FALSE, Create(*workspace, L"1", L"N", L"2", objOid));
    EXPECT_EQ(5, objOid);
}

TEST_F(CreatePbsV2ContainerTest, ANullResultPointerFailsWithEPointerBeforeAnyOutsideCall)
{
    ScopedBstr text(L"1");
    // Called directly because the Create helper passes a valid result pointer.
    EXPECT_EQ(E_POINTER, services->CreatePbsV2Container(workspace->Dispatch(), text.Get(), text.Get(), text.Get(),
                                                        nullptr));
    // Shows that the pointer is checked first: even CreateServiceCall has not been made.
    EXPECT_TRUE(workspace->Records().empty());
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(kActivity, error->source);
    EXPECT_EQ(L"<TQError Desc=\"Invalid pointer passed to method TQCExplorerServices::CreatePbsV2Container\" "
              L"Src=\"TQCExplorerServices::CreatePbsV2Container\" HR=\"E_POINTER\" />",
              error->description);
}

TEST_F(CreatePbsV2ContainerTest, WithoutIWorkspaceFailsWithENoInterface)
{
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    ScopedBstr text(L"1");
    // The cast gives both list entries the same type, without which the list's type could not be
    // deduced. A null workspace and an object that is no workspace must fail alike.
    for (IDispatch* candidate : {static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
        LONG objOid = kSentinel;
        EXPECT_EQ(E_NOINTERFACE, services->CreatePbsV2Container(candidate, text.Get(), text.Get(), text.Get(), &objOid));
        EXPECT_EQ(kSentinel, objOid);
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(kActivity, error->source);
        // The system's text is fetched at run time because it depends on the language of Windows.
        // Unlike the pointer error, this description has no Src attribute.
        EXPECT_EQ(L"<TQError Desc=\"" + SystemTextOf(E_NOINTERFACE) + L"\" HR=\"E_NOINTERFACE\" />", error->description);
    }
}

TEST_F(CreatePbsV2ContainerTest, ADocumentClassThatCannotBeCreatedEndsTheMemberBeforeAnythingIsSent)
{
    for (HRESULT creation : {REGDB_E_CLASSNOTREG, E_OUTOFMEMORY, static_cast<HRESULT>(0x80040111L)}) {
        FakeDomClass fake(FreeThreadedDomClsid());
        fake.FailAt(0, creation, L"no document today");
        RecordingWorkspace fresh;
        LONG objOid = 0;
        EXPECT_EQ(creation, Create(fresh, L"1", L"N", L"2", objOid));
        EXPECT_EQ(kSentinel, objOid);
        // No request placeholder is needed, since the records must end at SetMethod, before any
        // request text is handed over.
        ExpectRecords(PbsPriming(), fresh.Records());
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(kActivity, error->source);
    }
    EXPECT_EQ(0, LiveFakeDomObjects());
}

// Gives both sweeps one call with fixed arguments and reports through untouched whether the result
// kept its preset value. The ampersand in the name makes the request depend on escaping.
HRESULT CallCreatePbs(ITQCExplorerServices* services, IDispatch* pWorkspace, bool& untouched)
{
    ScopedBstr bstrTemplate(L"1001");
    ScopedBstr bstrName(L"Area & 51");
    ScopedBstr bstrParent(L"77");
    LONG objOid = kSentinel;
    const HRESULT hr =
        services->CreatePbsV2Container(pWorkspace, bstrTemplate.Get(), bstrName.Get(), bstrParent.Get(), &objOid);
    untouched = objOid == kSentinel;
    return hr;
}

TEST_F(CreatePbsV2ContainerTest, FaultSweep)
{
    bool untouched = false;
    workspace->SetResponse(L"42");
    // The plain call must succeed first; otherwise failures in the sweep would say nothing about
    // the injected step.
    ASSERT_EQ(S_OK, CallCreatePbs(services.Get(), workspace->Dispatch(), untouched));
    RunFaultSweep({CallCreatePbs, PbsSteps(), kActivity,
                   [](RecordingWorkspace& w) { w.SetResponse(L"42"); }});
}

TEST_F(CreatePbsV2ContainerTest, DomFaultSweep)
{
    // The expected request shows the ampersand escaped, and PbsPriming gives the workspace steps
    // that precede the work on the document. The last list names the three attributes with the
    // variant type expected for their values.
    RunDomFaultSweep({CallCreatePbs,
                      L"<CreatePbsV2Container templateOid=\"1001\" DisplayName=\"Area &amp; 51\" ParentOID=\"77\"/>",
                      PbsPriming(), kActivity,
                      {L"CreatePbsV2Container.DisplayName VT_BSTR", L"CreatePbsV2Container.ParentOID VT_BSTR",
                       L"CreatePbsV2Container.templateOid VT_BSTR"}});
}

} // namespace
