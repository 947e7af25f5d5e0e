// NewDataServiceCall and the two ways members obtain a call object.
#include "core/dataservicecall.h"
#include "core/memberframe.h"
#include "core/scopedvariant.h"
#include "support/membertest.h"

namespace {

// Obtains a service call object from a workspace in two ways, directly through NewDataServiceCall
// and inside a member body through WriterServiceCall, and compares what each leaves behind. The
// workspace normally used here records the operations it receives and can be told to fail one by
// name. One test puts in a workspace of its own that reports success without an object, and the
// last compares a direct member call with the same call through Invoke. Results are judged by
// HRESULT, by recorded operations and by the thread's error object, which has to be taken before
// another call can replace it.
class NewDataServiceCallTest : public MemberTest
{
protected:
    // Hands the out parameter straight to the service, so a test can inspect the call object after
    // a failure as well as after a success.
    HRESULT Call(IDispatch* pWorkspace, ComPtr<IDataServiceCall>& call)
    {
        return ServicesClass(services.Get()).NewDataServiceCall(pWorkspace, L"GetSubFolders", call.Receive());
    }
};

TEST_F(NewDataServiceCallTest, PrimesTheCallWithTheDefaultServerAndTheMethod)
{
    ComPtr<IDataServiceCall> call;
    EXPECT_EQ(S_OK, Call(workspace->Dispatch(), call));
    ASSERT_TRUE(call);
    // The list ends at SetMethod: the call comes back primed but not executed, and sending it is
    // left to the caller.
    ExpectRecords({L"CreateServiceCall", L"Initialize(0)", L"SetServer(\"TQDBExplorerSvcs.Main\")",
                   L"SetMethod(\"GetSubFolders\")"},
                  workspace->Records());
    EXPECT_FALSE(TakeErrorObject().has_value());
}

TEST_F(NewDataServiceCallTest, WithoutIWorkspaceAnswersInvalidArgWithoutAnErrorObject)
{
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    // The cast gives both list elements the type IDispatch*, as a bare nullptr would leave the
    // list without one common type.
    for (IDispatch* candidate : {static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
        ComPtr<IDataServiceCall> call;
        // This refusal publishes nothing, so a member that checks it has only the HRESULT to build
        // its text from.
        EXPECT_EQ(E_INVALIDARG, Call(candidate, call));
        EXPECT_FALSE(call);
        EXPECT_FALSE(TakeErrorObject().has_value());
    }
}

TEST_F(NewDataServiceCallTest, AFailureLeavesTheCallObjectForTheCaller)
{
    // SetServer comes after CreateServiceCall and Initialize, so the object already exists when
    // this step fails.
    workspace->FailOperation(L"SetServer", E_FAIL);
    ComPtr<IDataServiceCall> call;
    EXPECT_EQ(E_FAIL, Call(workspace->Dispatch(), call));
    // A failed HRESULT does not mean an empty out parameter here: the caller holds a reference and
    // has to release it, which the ComPtr does.
    EXPECT_TRUE(call);
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(L"TQCExplorerServices::NewDataServiceCall", error->source);
}

// A writer-pattern member with its steps: what every NewDataServiceCall
// member does before writing its request.
HRESULT WriterMember(TQCExplorerServices& services, IDispatch* pWorkspace)
{
    // RunMember turns whatever ends the body into an HRESULT and an error object, so the steps
    // need no return paths of their own.
    return RunMember(L"TQCExplorerServices::WriterProbe", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall = WriterServiceCall(activity, services, pWorkspace, L"Probe");
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(L"Probe");
        request.AddLongAttribute(L"OID", -1);
        // The argument 1 is recorded as VT_BOOL -1, because VARIANT_TRUE is -1.
        request.AddBoolAttribute(L"Deep", 1);
        // A null text still yields an attribute, holding a null BSTR; it is not left out of the
        // request.
        request.AddTextAttribute(L"Name", nullptr);
        request.EndElement(L"Probe");
        TQ_CHECK(activity, spCall->Execute(0));
    });
}

TEST_F(NewDataServiceCallTest, AWriterMemberSendsItsElementsInOrder)
{
    EXPECT_EQ(S_OK, WriterMember(ServicesClass(services.Get()), workspace->Dispatch()));
    ExpectRecords({L"CreateServiceCall", L"Initialize(0)", L"SetServer(\"TQDBExplorerSvcs.Main\")",
                   L"SetMethod(\"Probe\")", L"StartElement(\"Probe\")", L"AddAttribute(\"OID\", VT_I4 -1)",
                   L"AddAttribute(\"Deep\", VT_BOOL -1)", L"AddAttribute(\"Name\", VT_BSTR null)",
                   L"EndElement(\"Probe\")", L"Execute(0)"},
                  workspace->Records());
}

TEST_F(NewDataServiceCallTest, AWriterMemberWithoutIWorkspaceFailsWithInvalidArg)
{
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    for (IDispatch* candidate : {static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
        EXPECT_EQ(E_INVALIDARG, WriterMember(ServicesClass(services.Get()), candidate));
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(L"TQCExplorerServices::WriterProbe", error->source);
        const std::wstring system = SystemTextOf(E_INVALIDARG);
        // The lower line belongs to the failed check and shows the system text, since the refusal
        // left no error object; the upper one is the member's headline. Neither has a Src.
        EXPECT_EQ(L"<TQError Desc=\"" + system + L"\" HR=\"E_INVALIDARG\" />\r\n<TQError Desc=\"" + system +
                      L"\" HR=\"E_INVALIDARG\" />",
                  error->description);
    }
}

TEST_F(NewDataServiceCallTest, AnInitializeFailureReachesTheMemberAsThreeLines)
{
    const HRESULT failure = static_cast<HRESULT>(0x80040154L);
    workspace->FailOperation(L"Initialize", failure, InjectedError{L"No licence", L"TQDBExplorerSvcs"});
    EXPECT_EQ(failure, WriterMember(ServicesClass(services.Get()), workspace->Dispatch()));
    // Nothing after Initialize is recorded: neither the server and method nor the writer's
    // elements are reached.
    ExpectRecords({L"CreateServiceCall", L"Initialize(0)"}, workspace->Records());
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(L"TQCExplorerServices::WriterProbe", error->source);
    const auto lines = DescriptionLines(error->description);
    // From the bottom up, the lines come from the failing Initialize, from NewDataServiceCall and
    // from the member. The assertion guards the indexing below.
    ASSERT_EQ(3u, lines.size()) << Narrow(error->description);
    EXPECT_EQ(L"<TQError Desc=\"No licence\" HR=\"0x80040154\" />", lines[0]);
    EXPECT_EQ(L"<TQError Desc=\"No licence\" HR=\"0x80040154\" />", lines[1]);
    EXPECT_EQ(L"<TQError Desc=\"No licence\" Src=\"TQDBExplorerSvcs\" HR=\"0x80040154\" />", lines[2]);
}

TEST_F(NewDataServiceCallTest, TheInnerPublicationNamesNewDataServiceCall)
{
    // An empty source leaves Src out, and with no outer member there are two lines instead of
    // three.
    workspace->FailOperation(L"Initialize", E_FAIL, InjectedError{L"No licence", L""});
    ComPtr<IDataServiceCall> call;
    EXPECT_EQ(E_FAIL, Call(workspace->Dispatch(), call));
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(L"TQCExplorerServices::NewDataServiceCall", error->source);
    EXPECT_EQ(L"<TQError Desc=\"No licence\" HR=\"E_FAIL\" />\r\n<TQError Desc=\"No licence\" HR=\"E_FAIL\" />",
              error->description);
}

TEST_F(NewDataServiceCallTest, ACallObjectThatIsNotCreatedEndsTheMember)
{
    // A workspace that answers success without a call object must not crash us.
    struct EmptyWorkspace final : IWorkspace
    {
        // The count starts at 1 for the local variable itself, and Release deletes nothing, so a
        // final count of 1 proves that each reference taken was given back.
        ULONG refs = 1;
        STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
        {
            *ppv = nullptr;
            if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IWorkspace) && !IsEqualIID(iid, IID_IDispatch)) {
                return E_NOINTERFACE;
            }
            *ppv = this;
            ++refs;
            return S_OK;
        }
        STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
        STDMETHOD_(ULONG, Release)() override { return --refs; }
        STDMETHOD(CreateServiceCall)(IDataServiceCall** call) override
        {
            *call = nullptr;
            // Success with a null object passes a check of the HRESULT alone; the E_POINTER
            // expected below comes from a test of the pointer.
            return S_OK;
        }
    } empty;
    // Only the three IUnknown slots may be called through this pointer. They match in both
    // interfaces, while the next slot here is CreateServiceCall.
    IDispatch* asDispatch = reinterpret_cast<IDispatch*>(static_cast<IUnknown*>(&empty));
    ScopedBstr sets;
    EXPECT_EQ(E_POINTER, services->GetUnitSets(asDispatch, sets.Receive()));
    EXPECT_EQ(E_POINTER, WriterMember(ServicesClass(services.Get()), asDispatch));
    EXPECT_EQ(1u, empty.refs);
}

TEST_F(NewDataServiceCallTest, GetUnitSetsByNameGivesTheSameOutcomeAsThroughTheTable)
{
    workspace->FailOperation(L"Execute", E_ACCESSDENIED, InjectedError{L"Not allowed", L"TQDBExplorerSvcs"});
    ScopedBstr sets;
    const HRESULT direct = services->GetUnitSets(workspace->Dispatch(), sets.Receive());
    // Taken before the Invoke below, which fails too and could replace the thread's error object.
    const auto directError = TakeErrorObject();

    DISPID dispid = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"GetUnitSets");
    ASSERT_EQ(S_OK, services->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid));
    EXPECT_EQ(0x60020120, dispid);
    VARIANT argument;
    VariantInit(&argument);
    // The argument borrows the workspace pointer without AddRef, so it must not go to
    // VariantClear, which would release a reference it does not own.
    argument.vt = VT_DISPATCH;
    argument.pdispVal = workspace->Dispatch();
    // One positional argument and no named ones: the unit sets come back through the result, not
    // as a second argument.
    DISPPARAMS params = {&argument, nullptr, 1, 0};
    ScopedVariant result;
    EXCEPINFO exception = {};
    const HRESULT byName = services->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                            result.Receive(), &exception, nullptr);
    EXPECT_EQ(E_ACCESSDENIED, direct);
    // Invoke reports the failure as DISP_E_EXCEPTION and moves the member's own HRESULT to scode.
    EXPECT_EQ(DISP_E_EXCEPTION, byName);
    EXPECT_EQ(direct, exception.scode);
    ASSERT_TRUE(directError.has_value());
    EXPECT_EQ(directError->source, FromBstr(exception.bstrSource));
    EXPECT_EQ(directError->description, FromBstr(exception.bstrDescription));
    // The caller of Invoke owns these strings; SysFreeString accepts null, so an unset one needs
    // no test.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
}

} // namespace
