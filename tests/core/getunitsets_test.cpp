// GetUnitSets end to end against the recording workspace: the direct
// pattern's exact call record, its failures and its success codes.
#include "support/membertest.h"

namespace {

// The order matters, since tests compare this list with the recorded calls. The failure test uses
// it without its last step and the fault sweep takes it whole, so a change in the member's call
// sequence is made here once.
const Steps kUnitSetsSteps = {
    L"CreateServiceCall",
    L"Initialize(0)",
    L"SetServer(\"TQDBExplorerSvcs.Main\")",
    L"SetMethod(\"GetUnitSets\")",
    L"Execute(0)",
    L"GetResponseXml",
};

class GetUnitSetsTest : public MemberTest {};

TEST_F(GetUnitSetsTest, SendsNoRequestAndReturnsTheResponseUnchanged)
{
    workspace->SetResponse(L"<UnitSets><UnitSet Name=\"SI\"/></UnitSets>");
    ScopedBstr sets;
    EXPECT_EQ(S_OK, services->GetUnitSets(workspace->Dispatch(), sets.Receive()));
    ExpectRecords(kUnitSetsSteps, workspace->Records());
    EXPECT_EQ(L"<UnitSets><UnitSet Name=\"SI\"/></UnitSets>", FromBstr(sets.Get()));
    // A successful call must also leave no error object behind for the caller to find.
    EXPECT_FALSE(TakeErrorObject().has_value());
}

TEST_F(GetUnitSetsTest, ReturnsTheSuccessCodeOfGetResponseXml)
{
    // S_FALSE is a success code, so the member has to pass it on and not flatten it to S_OK.
    workspace->SetSuccessCode(L"GetResponseXml", S_FALSE);
    ScopedBstr sets;
    EXPECT_EQ(S_FALSE, services->GetUnitSets(workspace->Dispatch(), sets.Receive()));
}

TEST_F(GetUnitSetsTest, ANullResponseIsHandedBackAsNull)
{
    workspace->SetResponse(std::nullopt);
    ScopedBstr sentinel(L"sentinel");
    // The variable starts non-null, so a null afterwards proves that the member wrote it. The
    // sentinel object still owns its text and frees it, which is why the callee must not.
    BSTR sets = sentinel.Get(); // an [out] text is overwritten, not freed, by the callee
    EXPECT_EQ(S_OK, services->GetUnitSets(workspace->Dispatch(), &sets));
    EXPECT_EQ(nullptr, sets);
}

TEST_F(GetUnitSetsTest, AnExecuteFailureEndsTheMemberWithTwoLines)
{
    const HRESULT failure = static_cast<HRESULT>(0x80040154L);
    workspace->FailOperation(L"Execute", failure, InjectedError{L"Service is down", L"TQDBExplorerSvcs"});
    SentinelBstr sets;
    EXPECT_EQ(failure, services->GetUnitSets(workspace->Dispatch(), sets.Out()));
    // On failure the out parameter keeps the value it had before the call.
    EXPECT_TRUE(sets.Untouched()) << Narrow(sets.Text());
    // Execute is the fifth of six steps. Dropping the last entry shows that the failing call
    // itself was recorded and that GetResponseXml was never reached.
    ExpectRecords(Steps(kUnitSetsSteps.begin(), kUnitSetsSteps.end() - 1), workspace->Records());

    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(L"TQCExplorerServices::GetUnitSets", error->source);
    // The first element is the member's own and names no source, and the second carries the source
    // of the injected error. The code has no name in AppendHr's table, so both show it in
    // hexadecimal.
    EXPECT_EQ(L"<TQError Desc=\"Service is down\" HR=\"0x80040154\" />\r\n"
              L"<TQError Desc=\"Service is down\" Src=\"TQDBExplorerSvcs\" HR=\"0x80040154\" />",
              error->description);
}

TEST_F(GetUnitSetsTest, WithoutIWorkspaceFailsWithENoInterfaceAndOneLine)
{
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    // The count is compared with its earlier value, so calls made before this test do not matter.
    const int callsBefore = NonWorkspaceCalls();
    // A null pointer and an object without the interface must give the same result and the same
    // description.
    for (IDispatch* candidate : {static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
        ScopedBstr sets;
        EXPECT_EQ(E_NOINTERFACE, services->GetUnitSets(candidate, sets.Receive()));
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(L"TQCExplorerServices::GetUnitSets", error->source);
        EXPECT_EQ(L"<TQError Desc=\"" + SystemTextOf(E_NOINTERFACE) + L"\" HR=\"E_NOINTERFACE\" />", error->description);
    }
    EXPECT_EQ(callsBefore, NonWorkspaceCalls()) << "the object that is no workspace was used";
}

TEST_F(GetUnitSetsTest, FaultSweep)
{
    // The sentinel is created inside the callback, so each run starts with a fresh one. Its state
    // is copied into untouched before it is destroyed, whether or not the call succeeded.
    RunFaultSweep({[](ITQCExplorerServices* services, IDispatch* pWorkspace, bool& untouched) {
                       SentinelBstr sets;
                       const HRESULT hr = services->GetUnitSets(pWorkspace, sets.Out());
                       untouched = sets.Untouched();
                       return hr;
                   },
                   kUnitSetsSteps, L"TQCExplorerServices::GetUnitSets", nullptr});
}

} // namespace
