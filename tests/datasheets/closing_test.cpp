// CloseDatasheets, the operation of the service class behind the creation
// worker: the CloseDocuments request, pairing by index value, array checks.
#include "datasheettest.h"

namespace {

const wchar_t kActivity[] = L"TQCExplorerServices::CloseDatasheets";

Steps CloseSteps()
{
    return {
        L"CreateServiceCall",
        L"Initialize(0)",
        L"SetServer(\"TQDBDatasheetSvcs.Main\")",
        L"SetMethod(\"CloseDocuments\")",
        L"SetRequestXml(<request>)",
        L"Execute(0)",
        L"GetResponseXml",
    };
}

Steps ClosePriming()
{
    Steps steps = CloseSteps();
    return Steps(steps.begin(), steps.begin() + 4);
}

std::wstring Envelope(const std::wstring& datasheets)
{
    const std::wstring head = L"<XMLMessage TargetId=\"App\" Status=\"\">";
    if (datasheets.empty()) return head + L"<CloseDocuments/></XMLMessage>";
    return head + L"<CloseDocuments>" + datasheets + L"</CloseDocuments></XMLMessage>";
}

std::wstring Datasheet(const std::wstring& documentId, const std::wstring& status)
{
    return L"<Datasheet DocumentId=\"" + documentId + L"\" Status=\"" + status + L"\"/>";
}

class CloseDatasheetsTest : public DatasheetMemberTest
{
protected:
    HRESULT Close(TestArray& documents, TestArray& statuses)
    {
        return Call([&](IDispatch* w, BSTR* response) {
            return ServicesClass(services.Get()).CloseDatasheets(w, documents.Address(), statuses.Address(), response);
        });
    }
};

TEST_F(CloseDatasheetsTest, ClosesOneDocumentWithItsStatus)
{
    TestArray documents = LongArray(0, {812});
    TestArray statuses = LongArray(0, {3});
    fresh->SetResponse(L"<XMLMessage Status=\"0\"/>");
    EXPECT_EQ(S_OK, Close(documents, statuses));
    ExpectRecords(CloseSteps(), WithRequestPlaceholder(fresh->Records()));
    EXPECT_EQ(Envelope(Datasheet(L"812", L"3")), SentRequest());
    EXPECT_EQ(L"<XMLMessage Status=\"0\"/>", ResultText());
    EXPECT_FALSE(TakeErrorObject().has_value());
}

TEST_F(CloseDatasheetsTest, RequestShapes)
{
    const struct {
        const char* name;
        LONG documentLower;
        std::vector<LONG> documents;
        LONG statusLower;
        std::vector<LONG> statuses;
        std::wstring expected;
    } cases[] = {
        {"documents 0-1 with statuses 0-2: the third status is not sent", 0, {1, 2}, 0, {10, 20, 30},
         Envelope(Datasheet(L"1", L"10") + Datasheet(L"2", L"20"))},
        {"pairs go by index value", 2, {7, 8}, 1, {-1, -2, -3}, Envelope(Datasheet(L"7", L"-2") + Datasheet(L"8", L"-3"))},
        {"empty arrays", 0, {}, 0, {}, Envelope(L"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestArray documents = LongArray(c.documentLower, c.documents);
        TestArray statuses = LongArray(c.statusLower, c.statuses);
        EXPECT_EQ(S_OK, Close(documents, statuses));
        EXPECT_EQ(c.expected, SentRequest());
    }
}

TEST_F(CloseDatasheetsTest, ADocumentIndexOutsideTheStatusesFailsAndSendsNothing)
{
    TestArray documents = LongArray(0, {1, 2, 3});
    TestArray statuses = LongArray(0, {10, 20});
    EXPECT_EQ(E_INVALIDARG, Close(documents, statuses));
    ExpectNothingSent(ClosePriming(), kActivity, L"<TQError Desc=\"Array index out of bounds\" HR=\"E_INVALIDARG\" />");
}

TEST_F(CloseDatasheetsTest, ArraysOtherThanOneDimensionOfVtI4AreRefused)
{
    const std::wstring wrongType =
        L"<TQError Desc=\"The array does not hold elements of the expected type\" HR=\"E_INVALIDARG\" />";
    const struct {
        const char* name;
        std::function<TestArray()> documents;
        std::function<TestArray()> statuses;
        std::wstring description;
    } cases[] = {
        {"statuses of VT_INT", [] { return LongArray(0, {812}); }, [] { return IntArray(0, {3}); }, wrongType},
        {"documents of VT_INT", [] { return IntArray(0, {812}); }, [] { return LongArray(0, {3}); }, wrongType},
        {"null statuses", [] { return LongArray(0, {812}); }, [] { return TestArray(); },
         L"<TQError Desc=\"The array is null\" HR=\"E_INVALIDARG\" />"},
        {"two-dimensional statuses", [] { return LongArray(0, {812}); }, [] { return TwoDimensionalLongArray(); },
         L"<TQError Desc=\"Invalid object/data template array dimentions, show be 1\" HR=\"E_INVALIDARG\" />"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestArray documents = c.documents();
        TestArray statuses = c.statuses();
        EXPECT_EQ(E_INVALIDARG, Close(documents, statuses));
        ExpectNothingSent(ClosePriming(), kActivity, c.description);
    }
}

TEST_F(CloseDatasheetsTest, WithoutIWorkspaceFailsWithENoInterface)
{
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    TestArray documents = LongArray(0, {812});
    TestArray statuses = LongArray(0, {3});
    for (IDispatch* candidate : {static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
        SentinelBstr response;
        EXPECT_EQ(E_NOINTERFACE, ServicesClass(services.Get())
                                     .CloseDatasheets(candidate, documents.Address(), statuses.Address(), response.Out()));
        EXPECT_TRUE(response.Untouched()) << Narrow(response.Text());
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(kActivity, error->source);
        EXPECT_EQ(L"<TQError Desc=\"" + SystemTextOf(E_NOINTERFACE) + L"\" HR=\"E_NOINTERFACE\" />", error->description);
    }
}

HRESULT CallClose(ITQCExplorerServices* services, IDispatch* pWorkspace, bool& untouched)
{
    TestArray documents = LongArray(0, {812, 813});
    TestArray statuses = LongArray(0, {3, 0});
    SentinelBstr response;
    const HRESULT hr =
        ServicesClass(services).CloseDatasheets(pWorkspace, documents.Address(), statuses.Address(), response.Out());
    untouched = response.Untouched();
    return hr;
}

TEST_F(CloseDatasheetsTest, FaultSweep)
{
    bool untouched = false;
    ASSERT_EQ(S_OK, CallClose(services.Get(), workspace->Dispatch(), untouched));
    RunFaultSweep({CallClose, workspace->Records(), kActivity, nullptr});
}

TEST_F(CloseDatasheetsTest, DomFaultSweep)
{
    RunDomFaultSweep({CallClose,
                      {
                          L"CreateInstance",
                          L"createElement(\"XMLMessage\")",
                          L"setAttribute(XMLMessage, \"TargetId\", VT_BSTR \"App\")",
                          L"setAttribute(XMLMessage, \"Status\", VT_BSTR \"\")",
                          L"putref_documentElement(XMLMessage)",
                          L"createElement(\"CloseDocuments\")",
                          L"appendChild(XMLMessage, CloseDocuments)",
                          L"createElement(\"Datasheet\")",
                          L"setAttribute(Datasheet, \"DocumentId\", VT_I4 812)",
                          L"setAttribute(Datasheet, \"Status\", VT_INT 3)",
                          L"appendChild(CloseDocuments, Datasheet)",
                          L"createElement(\"Datasheet\")",
                          L"setAttribute(Datasheet, \"DocumentId\", VT_I4 813)",
                          L"setAttribute(Datasheet, \"Status\", VT_INT 0)",
                          L"appendChild(CloseDocuments, Datasheet)",
                          L"get_xml",
                      },
                      ClosePriming(), kActivity});
}

} // namespace
