// The workspace lists: five asked by the method's name alone, the
// pre-retrieve data of one folder by its identifier; responses handed back
// as they come.
#include "attributetest.h"

namespace {

using ListMember = HRESULT (STDMETHODCALLTYPE ITQCExplorerServices::*)(IDispatch*, BSTR*);

struct List
{
    const char* name;
    // The listed methods share one signature, which lets a single set of tests call them all
    // through this pointer.
    ListMember member;
};

const List kLists[] = {
    {"GetUnreleasedData", &ITQCExplorerServices::GetUnreleasedData},
    {"GetUnretrievedData", &ITQCExplorerServices::GetUnretrievedData},
    {"GetObjectHierarchy", &ITQCExplorerServices::GetObjectHierarchy},
    {"GetDocumentHierarchy", &ITQCExplorerServices::GetDocumentHierarchy},
    {"GetUnfiledObjects", &ITQCExplorerServices::GetUnfiledObjects},
};

class WorkspaceLists : public MemberTest, public testing::WithParamInterface<List>
{
protected:
    // The parentheses are needed because the call binds tighter than ->*. The workspace is looked
    // up on each call, so a test may replace it between two calls.
    HRESULT Ask(BSTR* result) { return (services.Get()->*GetParam().member)(workspace->Dispatch(), result); }
};

// "Element" matches the start, end and value steps alike, and "Attribute" matches AddAttribute.
// None of the method names in kLists contains either word, so a step that carries the name can't
// fail the check by accident.
TEST_P(WorkspaceLists, SendNoRequestAtAll)
{
    ScopedBstr result;
    EXPECT_EQ(S_OK, Ask(result.Receive()));
    for (const std::wstring& record : workspace->Records()) {
        EXPECT_EQ(std::wstring::npos, record.find(L"SetRequestXml")) << Narrow(record);
        EXPECT_EQ(std::wstring::npos, record.find(L"Element")) << Narrow(record);
        EXPECT_EQ(std::wstring::npos, record.find(L"Attribute")) << Narrow(record);
    }
    EXPECT_TRUE(workspace->Requests().empty());
}

TEST_P(WorkspaceLists, HandBackEmptyAndNullResponsesWithSuccess)
{
    workspace->SetResponse(L"");
    SentinelBstr empty;
    EXPECT_EQ(S_OK, Ask(empty.Out()));
    // SysStringLen gives 0 for a null BSTR too, so the length check alone could not tell an empty
    // response from a null one.
    ASSERT_NE(nullptr, empty.Get());
    EXPECT_EQ(0u, SysStringLen(empty.Get()));

    // The second half starts with a fresh recorder, so nothing set up for the empty response
    // carries over.
    workspace = std::make_unique<RecordingWorkspace>();
    workspace->SetResponse(std::nullopt);
    SentinelBstr none;
    EXPECT_EQ(S_OK, Ask(none.Out()));
    EXPECT_EQ(nullptr, none.Get());
    // A null response counts as a success, so it must leave no error object behind.
    EXPECT_FALSE(TakeErrorObject().has_value());
}

INSTANTIATE_TEST_SUITE_P(Members, WorkspaceLists, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<List>& info) { return std::string(info.param.name); });

class GetPreRetrieveDataTest : public MemberTest {};

// The request is compared as exact text, so both blanks before the slash count.
TEST_F(GetPreRetrieveDataTest, NamesAnyFolderIdentifierWithTwoBlanksBeforeTheEnd)
{
    const struct
    {
        // Zero, a negative number and both ends of the LONG range. The smallest value is written
        // as a subtraction because 2147483648 does not fit in a LONG before the minus sign is
        // applied.
        LONG folder;
        const wchar_t* request;
    } cases[] = {{0, L"<GetPreRetrieveData OID=\"0\"  />"},
                 {-17, L"<GetPreRetrieveData OID=\"-17\"  />"},
                 {-2147483647 - 1, L"<GetPreRetrieveData OID=\"-2147483648\"  />"},
                 {2147483647, L"<GetPreRetrieveData OID=\"2147483647\"  />"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        RecordingWorkspace recording;
        ScopedBstr result;
        EXPECT_EQ(S_OK, services->GetPreRetrieveData(recording.Dispatch(), c.folder, result.Receive()));
        ExpectRecords(Join({Primed(L"GetPreRetrieveData"),
                           {L"SetRequestXml(\"" + std::wstring(c.request) + L"\")", L"Execute(0)", L"GetResponseXml"}}),
                      recording.Records());
    }
}

TEST_F(GetPreRetrieveDataTest, HandsBackAnEmptyResponseWithSuccess)
{
    workspace->SetResponse(L"");
    SentinelBstr result;
    EXPECT_EQ(S_OK, services->GetPreRetrieveData(workspace->Dispatch(), 3, result.Out()));
    // Tells an empty text from a null one, which would also have length 0.
    ASSERT_NE(nullptr, result.Get());
    EXPECT_EQ(0u, SysStringLen(result.Get()));
}

} // namespace
