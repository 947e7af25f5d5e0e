/*
 * Runs the interactive datasheet members against a recording workspace and scripted components,
 * and turns what happened into values a test can compare. SetUp links the two recorders: each
 * component record stores how many workspace records existed at that moment, and Timeline merges
 * both lists by those counts. ByObject, Worker and ByType pass out arrays that start as a sentinel
 * and read them back whatever the HRESULT, so an unwritten result stays distinct from an empty
 * one. The builders at the end spell out the request XML to hold against CanonicalRequests.
 */
#include "interactive_fixture.h"

#include "support/comtest.h"

ResultArray::~ResultArray()
{
    // Frees a result that was written but not taken. The sentinel is static storage, so it must
    // not reach SafeArrayDestroy.
    if (m_array && m_array != Sentinel()) SafeArrayDestroy(m_array);
}

SAFEARRAY* ResultArray::Sentinel()
{
    // Never dereferenced: an address no array has.
    static SAFEARRAY sentinel{};
    return &sentinel;
}

std::optional<std::vector<LONG>> ResultArray::Take()
{
    if (Untouched()) return std::nullopt;
    std::vector<LONG> values;
    SAFEARRAY* array = m_array;
    // From here the local variable owns the array. With the sentinel back in place the destructor
    // will not free it a second time, and a second Take answers std::nullopt.
    m_array = Sentinel();
    if (!array) {
        ADD_FAILURE() << "a null array was written";
        return values;
    }
    VARTYPE type = VT_EMPTY;
    SafeArrayGetVartype(array, &type);
    EXPECT_EQ(VT_I4, type);
    EXPECT_EQ(1u, SafeArrayGetDim(array));
    // Starting at -1 makes a lower bound that could not be read fail the check for 0 below.
    LONG lower = -1;
    LONG upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(0, lower);
    // The upper bound is inclusive. An empty array has bounds 0 and -1, so the loop does not run
    // and the result is an empty vector, not std::nullopt.
    for (LONG i = lower; i <= upper; ++i) {
        LONG value = 0;
        SafeArrayGetElement(array, &i, &value);
        values.push_back(value);
    }
    SafeArrayDestroy(array);
    return values;
}

// With observed counts {0, 7} and nine workspace records, the result is component 0, workspace 0
// to 6, component 1, workspace 7 and 8.
Steps Timeline(const RecordingWorkspace& workspace, const ScriptedComponents& components, bool onlyMethods)
{
    const Steps& calls = workspace.Records();
    Steps timeline;
    size_t next = 0;
    auto takeUpTo = [&](size_t count) {
        // A record dropped by the filter still advances the position, because the observed counts
        // refer to the unfiltered list.
        for (; next < count && next < calls.size(); ++next) {
            if (!onlyMethods || calls[next].rfind(L"SetMethod(", 0) == 0) timeline.push_back(L"ws." + calls[next]);
        }
    };
    for (size_t i = 0; i < components.Records().size(); ++i) {
        takeUpTo(components.ObservedCounts()[i]);
        timeline.push_back(components.Records()[i]);
    }
    // Adds the workspace calls made after the last component call, which no observed count covers.
    takeUpTo(calls.size());
    return timeline;
}

Steps CanonicalRequests(const RecordingWorkspace& workspace)
{
    Steps requests;
    for (const std::wstring& request : workspace.Requests()) {
        requests.push_back(request.empty() ? L"null" : CanonicalXml(request));
    }
    return requests;
}

void InteractiveTest::SetUp()
{
    MemberTest::SetUp();
    components = std::make_unique<ScriptedComponents>();
    components->Script().workspace = workspace->Dispatch();
    // Reads the size at the time of each component call, not once here; Timeline depends on these
    // counts.
    components->ObserveWith([this] { return workspace->Records().size(); });
}

void InteractiveTest::TearDown()
{
    // The observer reads the workspace through this fixture, so the components go before the base
    // class tears down.
    components.reset();
    MemberTest::TearDown();
    // Counted after both teardown steps, so that references released by them are not reported as
    // leaks.
    EXPECT_EQ(0, LiveComponentObjects()) << "a scripted component was not released";
}

HRESULT InteractiveTest::ByObject(LONG objOid, Values& ids, Values& statuses)
{
    ResultArray saIds;
    ResultArray saStatuses;
    const HRESULT hr = services->CreateDatasheetsByObject(workspace->Dispatch(), objOid, saIds.Address(),
                                                          saStatuses.Address());
    ids = saIds.Take();
    statuses = saStatuses.Take();
    return hr;
}

// Takes the workspace and the listing from the test instead of the fixture, and calls the method
// through ServicesClass, not through the services interface as ByObject and ByType do.
HRESULT InteractiveTest::Worker(IDispatch* pWorkspace, const wchar_t* listing, LONG objOid, Values& ids,
                                Values& statuses)
{
    ResultArray saIds;
    ResultArray saStatuses;
    ScopedBstr bstrListing(listing);
    const HRESULT hr = ServicesClass(services.Get())
                           .CreateDatasheetByObject(pWorkspace, bstrListing.Get(), objOid, saIds.Address(),
                                                    saStatuses.Address());
    ids = saIds.Take();
    statuses = saStatuses.Take();
    return hr;
}

HRESULT InteractiveTest::ByType(Values& ids)
{
    ResultArray saIds;
    const HRESULT hr = services->DatasheetCreateByType(workspace->Dispatch(), saIds.Address());
    ids = saIds.Take();
    return hr;
}

std::wstring ListingRequest(LONG objOid)
{
    return L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByObject><ObjectId>" + std::to_wstring(objOid) +
           L"</ObjectId></ListDatasheetsByObject></XMLMessage>";
}

std::wstring CreateRequest(LONG caseId, int asBuilt, LONG objectId, const std::wstring& templateId)
{
    return L"<XMLMessage TargetId=\"App\" Status=\"\"><CreateDocuments CaseId=\"" + std::to_wstring(caseId) +
           L"\" CreateAsBuiltSummary=\"" + std::to_wstring(asBuilt) + L"\"><Datasheet ObjectId=\"" +
           std::to_wstring(objectId) + L"\" TemplateId=\"" + templateId + L"\"/></CreateDocuments></XMLMessage>";
}

std::wstring CloseRequest(const std::vector<std::pair<LONG, LONG>>& documents)
{
    std::wstring out = L"<XMLMessage TargetId=\"App\" Status=\"\"><CloseDocuments";
    // No documents gives a self-closing element, the form an element without children is expected
    // to have in the compared text.
    if (documents.empty()) return out + L"/></XMLMessage>";
    out += L">";
    for (const auto& document : documents) {
        out += L"<Datasheet DocumentId=\"" + std::to_wstring(document.first) + L"\" Status=\"" +
               std::to_wstring(document.second) + L"\"/>";
    }
    return out + L"</CloseDocuments></XMLMessage>";
}

std::wstring ByTemplateRequest(const std::vector<std::wstring>& templateIds)
{
    std::wstring out = L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByTemplate";
    if (templateIds.empty()) return out + L"/></XMLMessage>";
    out += L">";
    for (const auto& id : templateIds) out += id.empty() ? L"<TemplateId/>" : L"<TemplateId>" + id + L"</TemplateId>";
    return out + L"</ListDatasheetsByTemplate></XMLMessage>";
}
