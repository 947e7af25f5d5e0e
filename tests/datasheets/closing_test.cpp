// CloseDatasheets, the operation of the service class behind the creation
// worker: the CloseDocuments request, pairing by index value, array checks.
#include "datasheettest.h"

#include <climits>

namespace {

// The source text a failing close must put into the error object. The missing-workspace test
// compares it directly; the other failure tests and both sweeps pass it to their helpers.
const wchar_t kActivity[] = L"TQCExplorerServices::CloseDatasheets";

// The calls a successful close must leave in the workspace's record, in this order. The request
// text is swapped for a placeholder before the comparison, so one list serves whatever is sent;
// the text itself is compared through SentRequest.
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

// The steps already recorded when the arrays are refused: the service call is set up as far as its
// method, but no request is set. The cut is by position, so a step added to CloseSteps before
// SetMethod means the 4 must grow too.
Steps ClosePriming()
{
    Steps steps = CloseSteps();
    return Steps(steps.begin(), steps.begin() + 4);
}

// Requests are compared as text, so the form matters: without datasheets the element must close
// itself, and a pair of opening and closing tags would not match.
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
    // CloseDatasheets is reached through ServicesClass, not through the interface pointer. Call
    // supplies the workspace and the place for the response.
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
    // The response has to be in place before the call; the same object is then asked for the calls
    // it recorded.
    fresh->SetResponse(L"<XMLMessage Status=\"0\"/>");
    EXPECT_EQ(S_OK, Close(documents, statuses));
    ExpectRecords(CloseSteps(), WithRequestPlaceholder(fresh->Records()));
    EXPECT_EQ(Envelope(Datasheet(L"812", L"3")), SentRequest());
    EXPECT_EQ(L"<XMLMessage Status=\"0\"/>", ResultText());
    EXPECT_FALSE(TakeErrorObject().has_value());
}

TEST_F(CloseDatasheetsTest, RequestShapes)
{
    // Pairs follow the index, not the position. In the second case documents 7 and 8 sit at
    // indices 2 and 3 and the statuses start at 1, so index 2 finds -2 and index 3 finds -3, while
    // -1 is not sent. Pairing by position would have given 7 the status -1. Empty arrays still
    // succeed and send an empty request.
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

std::wstring ArgumentFailure(const std::wstring& message)
{
    return L"<TQError Desc=\"" + message + L"\" HR=\"E_INVALIDARG\" />";
}

TEST_F(CloseDatasheetsTest, ADocumentIndexOutsideTheStatusesFailsNamingTheIndexAndSendsNothing)
{
    // The first document index without a status is the one reported. With documents 0-2 and
    // statuses 0-1, two pairs are found before index 2 fails, yet no request may be set. For
    // documents -2 and -1 the message names -2. The two extreme indices catch index arithmetic
    // that would overflow a LONG.
    const struct {
        const char* name;
        LONG documentLower;
        ULONG documents;
        LONG statusLower;
        ULONG statuses;
        const wchar_t* index;
    } cases[] = {
        {"documents 0-2 with statuses 0-1", 0, 3, 0, 2, L"2"},
        {"documents -2--1 with statuses 0-1", -2, 2, 0, 2, L"-2"},
        {"documents from the lowest index with statuses 0-1", LONG(INT_MIN), 1, 0, 2, L"-2147483648"},
        {"documents at the highest index with statuses 0-1", LONG(INT_MAX), 1, 0, 2, L"2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The values are all alike because the bounds alone decide these cases.
        TestArray documents = LongArray(c.documentLower, std::vector<LONG>(c.documents, 812));
        TestArray statuses = LongArray(c.statusLower, std::vector<LONG>(c.statuses, 3));
        EXPECT_EQ(E_INVALIDARG, Close(documents, statuses));
        ExpectNothingSent(ClosePriming(), kActivity,
                          ArgumentFailure(L"statuses has no element at index " + std::wstring(c.index) +
                                          L", an index of documentIds"));
    }
}

TEST_F(CloseDatasheetsTest, ArraysOtherThanOneDimensionOfVtI4AreRefusedByName)
{
    const struct {
        const char* name;
        // Functions, so that a case's arrays are built when its turn comes. VT_INT is refused
        // although its elements are as wide as those of VT_I4: the declared type counts, not the
        // size.
        std::function<TestArray()> documents;
        std::function<TestArray()> statuses;
        std::wstring description;
    } cases[] = {
        {"statuses of VT_INT", [] { return LongArray(0, {812}); }, [] { return IntArray(0, {3}); },
         ArgumentFailure(L"statuses: the array does not hold elements of the expected type")},
        {"documents of VT_INT", [] { return IntArray(0, {812}); }, [] { return LongArray(0, {3}); },
         ArgumentFailure(L"documentIds: the array does not hold elements of the expected type")},
        {"null statuses", [] { return LongArray(0, {812}); }, [] { return TestArray(); },
         ArgumentFailure(L"statuses: the array is null")},
        {"null documents", [] { return TestArray(); }, [] { return LongArray(0, {3}); },
         ArgumentFailure(L"documentIds: the array is null")},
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
    // An object that lacks the interface must fail exactly as a null pointer does.
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    TestArray documents = LongArray(0, {812});
    TestArray statuses = LongArray(0, {3});
    // The cast gives both list elements one type; a bare nullptr beside an IDispatch* would not
    // compile here.
    for (IDispatch* candidate : {static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
        SentinelBstr response;
        EXPECT_EQ(E_NOINTERFACE, ServicesClass(services.Get())
                                     .CloseDatasheets(candidate, documents.Address(), statuses.Address(), response.Out()));
        EXPECT_TRUE(response.Untouched()) << Narrow(response.Text());
        const auto error = TakeErrorObject();
        // An ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(kActivity, error->source);
        EXPECT_EQ(L"<TQError Desc=\"" + SystemTextOf(E_NOINTERFACE) + L"\" HR=\"E_NOINTERFACE\" />", error->description);
    }
}

// The call in the form the sweeps take. It builds its arrays anew, so repeated calls share no
// state, and reports whether the response still held its sentinel. The values must agree with the
// request text in DomFaultSweep.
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
    // The call must succeed without a fault first; otherwise failures during the sweep would prove
    // nothing.
    ASSERT_EQ(S_OK, CallClose(services.Get(), workspace->Dispatch(), untouched));
    RunFaultSweep({CallClose, CloseSteps(), kActivity, nullptr});
}

TEST_F(CloseDatasheetsTest, DomFaultSweep)
{
    // The list gives every attribute of the request with a variant type. Status is listed as
    // VT_INT although the statuses array must hold VT_I4.
    RunDomFaultSweep(
        {CallClose, Envelope(Datasheet(L"812", L"3") + Datasheet(L"813", L"0")), ClosePriming(), kActivity,
         {L"XMLMessage.Status VT_BSTR", L"XMLMessage.TargetId VT_BSTR", L"Datasheet.DocumentId VT_I4",
          L"Datasheet.Status VT_INT"}});
}

} // namespace
