// Late-bound callers: members reached through IDispatch::Invoke by name get
// the same request and result as through the table.
#include "foldertest.h"

#include "core/scopedvariant.h"

namespace {

// Each test packs its arguments as VARIANTs in the order a caller writes them and passes them to
// InvokeByName, which looks up the name and invokes it on services. The outcome is then read from
// the HRESULT, the result variant, the EXCEPINFO or the workspace's records. The argument variants
// only borrow their strings, arrays and interface pointers, so the owners in the test body must
// outlive the call.
class ByNameTest : public MemberTest
{
protected:
    // Invokes `name` with `arguments` in the caller's order.
    HRESULT InvokeByName(const wchar_t* name, std::vector<VARIANT> arguments, ScopedVariant& result,
                         EXCEPINFO& exception)
    {
        // ASSERT cannot be used in a function that returns a value, so a failed lookup is recorded
        // and the call still goes ahead.
        DISPID dispid = 0;
        LPOLESTR names = const_cast<LPOLESTR>(name);
        EXPECT_EQ(S_OK, services->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &dispid));
        // DISPPARAMS holds the last argument first: {workspace, 12, list} is passed as {list, 12,
        // workspace}.
        std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
        DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        return services->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.Receive(),
                                &exception, nullptr);
    }

    VARIANT Workspace(IDispatch* pWorkspace)
    {
        VARIANT value;
        value.vt = VT_DISPATCH;
        value.pdispVal = pWorkspace;
        return value;
    }
};

VARIANT Long(LONG number)
{
    VARIANT value;
    value.vt = VT_I4;
    value.lVal = number;
    return value;
}

TEST_F(ByNameTest, AddFolderContentTakesAScriptArray)
{
    // One number and one text, to show that both element types end up as ids.
    TestArray ids = VariantArray({I4(5), Text(L"7")});
    VARIANT list;
    list.vt = VT_ARRAY | VT_VARIANT;
    list.parray = ids.Get();
    ScopedVariant result;
    EXCEPINFO exception = {};
    EXPECT_EQ(S_OK, InvokeByName(L"AddFolderContent", {Workspace(workspace->Dispatch()), Long(12), list}, result,
                                 exception));
    ExpectRecords(ContentEditSteps(L"AddFolderContent", 12, {L"5", L"7"}), workspace->Records());
}

TEST_F(ByNameTest, CreateFolderAnswersTheNewIdentifier)
{
    workspace->SetResponse(L"42");
    ScopedBstr bstrClass(L"Area");
    VARIANT classArgument;
    classArgument.vt = VT_BSTR;
    classArgument.bstrVal = bstrClass.Get();
    ScopedVariant result;
    EXCEPINFO exception = {};
    // Only four arguments are passed: the identifier, an out parameter in a direct call, comes
    // back as the result, with the response text "42" turned into a VT_I4.
    EXPECT_EQ(S_OK, InvokeByName(L"CreateFolder",
                                 {classArgument, classArgument, Long(5), Workspace(workspace->Dispatch())}, result,
                                 exception));
    EXPECT_EQ(VT_I4, result.Get().vt);
    EXPECT_EQ(42, result.Get().lVal);
}

TEST_F(ByNameTest, APipeFailureIsReportedUnderTheFolderContentsName)
{
    workspace->FailOperation(L"Execute", E_ACCESSDENIED, InjectedError{L"Not allowed", L"TQDBExplorerSvcs"});
    ScopedBstr request(L"<R/>");
    VARIANT requestArgument;
    requestArgument.vt = VT_BSTR;
    requestArgument.bstrVal = request.Get();
    ScopedVariant result;
    EXCEPINFO exception = {};
    // Invoke itself answers DISP_E_EXCEPTION; the HRESULT injected at Execute travels in scode.
    EXPECT_EQ(DISP_E_EXCEPTION,
              InvokeByName(L"GetPipeContents", {Workspace(workspace->Dispatch()), Long(7), requestArgument, Long(31)},
                           result, exception));
    EXPECT_EQ(E_ACCESSDENIED, exception.scode);
    EXPECT_EQ(L"TQCExplorerServices::GetFolderContents", FromBstr(exception.bstrSource));
    EXPECT_EQ(L"<TQError Desc=\"Not allowed\" HR=\"E_ACCESSDENIED\" />\r\n"
              L"<TQError Desc=\"Not allowed\" Src=\"TQDBExplorerSvcs\" HR=\"E_ACCESSDENIED\" />",
              FromBstr(exception.bstrDescription));
    // The caller of Invoke owns these strings, and SysFreeString accepts null for those left
    // unset.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
}

} // namespace
