// End-to-end from a C++ client through both registered DLLs: the members
// whose SAFEARRAY(long) and SAFEARRAY(BSTR) parameters no script can pass.
#include "standinclient.h"

namespace {

// Holds the services object under test beside the base fixture's workspace. The tests call a
// member, then check its result, the request the workspace logged and the project it changed.
class EndToEndClient : public StandInTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because the workspace is queried further down.
        StandInTest::SetUp();
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER, IID_ITQCExplorerServices,
                                         reinterpret_cast<void**>(services.Receive())));
        ASSERT_EQ(S_OK, workspace->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pWorkspace.Receive())));
    }

    ComPtr<ITQCExplorerServices> services;
    ComPtr<IDispatch> pWorkspace;
};

// The two arrays are paired by position: object 1002 goes with DS-VESSEL and 1005 with DS-PUMP.
// The 2 is the case identifier, which appears in the request as CaseId.
TEST_F(EndToEndClient, CreateDatasheetsPairsObjectsWithTemplatesInTheCase)
{
    ScopedSafeArray objects(LongArray({1002, 1005}));
    ScopedSafeArray templates(TextArray({L"DS-VESSEL", L"DS-PUMP"}));
    ScopedBstr result;
    const HRESULT hr = services->CreateDatasheets(pWorkspace.Get(), objects.Receive(), templates.Receive(), 2, VARIANT_TRUE,
                                                  result.Receive());
    ASSERT_EQ(S_OK, hr);
    EXPECT_TRUE(Contains(FromBstr(result.Get()), L"<Datasheet DocumentId=\"9003\" Status=\"1\" ObjectId=\"1002\" TemplateId=\"DS-VESSEL\"/>"))
        << Narrow(FromBstr(result.Get()));
    EXPECT_TRUE(Contains(FromBstr(result.Get()), L"ObjectId=\"1005\" TemplateId=\"DS-PUMP\""));
    // The log counts from 0, so LogCount() - 1 is the latest request, the one this call sent.
    const std::wstring request = LoggedRequest(LogCount() - 1);
    EXPECT_EQ(L"CreateDocuments", LoggedMethod(LogCount() - 1));
    EXPECT_TRUE(Contains(request, L"<CreateDocuments CaseId=\"2\" CreateAsBuiltSummary=\"1\">")) << Narrow(request);
    // Read back from the project, so the flag is seen to be stored and not only sent.
    EXPECT_TRUE(Contains(Query(L"Datasheets/Document[@DocumentId='9004']"), L"AsBuilt=\"True\""));
    EXPECT_EQ(std::vector<LONG>({1002, 1005}), LongsOf(objects.Get())); // the caller's array is left alone
}

// DS-PUMP does not suit object 1002, which is a vessel. The refusal has to reach the caller as the
// service's own code and text, with the output not written and the project as it was.
TEST_F(EndToEndClient, CreateDatasheetsReportsTheServiceRefusal)
{
    ScopedSafeArray objects(LongArray({1002}));
    ScopedSafeArray templates(TextArray({L"DS-PUMP"}));
    const std::wstring before = ProjectXml();
    SentinelBstr result;
    const HRESULT hr = services->CreateDatasheets(pWorkspace.Get(), objects.Receive(), templates.Receive(), 1, VARIANT_FALSE, result.Out());
    EXPECT_EQ(TQSI_E_REFUSED, hr);
    EXPECT_TRUE(result.Untouched()) << Narrow(result.Text());
    ExpectError(L"TQCExplorerServices::CreateDatasheets", L"is for Pump objects, not for Vessel");
    EXPECT_EQ(before, ProjectXml());
}

// In the expected listing an entry with status 0 names an object and a template, while the one
// with status 2 carries the number of a document, 55.
TEST_F(EndToEndClient, ListDatasheetsByTemplateSendsEachTemplate)
{
    ScopedSafeArray templates(TextArray({L"DS-COMPRESSOR", L"DS-PUMP"}));
    ScopedBstr result;
    const HRESULT hr = services->ListDatasheetsByTemplate(pWorkspace.Get(), templates.Receive(), result.Receive());
    ASSERT_EQ(S_OK, hr);
    const std::wstring listing = FromBstr(result.Get());
    EXPECT_TRUE(Contains(listing, L"<Datasheet Status=\"0\" ObjectId=\"1003\" TemplateId=\"DS-COMPRESSOR\"")) << Narrow(listing);
    EXPECT_TRUE(Contains(listing, L"<Datasheet Status=\"2\" DocumentId=\"55\""));
    EXPECT_TRUE(Contains(listing, L"<Datasheet Status=\"0\" ObjectId=\"1005\" TemplateId=\"DS-PUMP\""));
    const std::wstring request = LoggedRequest(LogCount() - 1);
    // The request is a DOM serialisation: element order counts, layout does not.
    const size_t first = request.find(L"<TemplateId>DS-COMPRESSOR</TemplateId>");
    const size_t second = request.find(L"<TemplateId>DS-PUMP</TemplateId>");
    // These checks are needed beside the comparison: npos is the largest value, so a missing
    // second element would pass as coming later.
    EXPECT_NE(std::wstring::npos, first) << Narrow(request);
    EXPECT_NE(std::wstring::npos, second) << Narrow(request);
    EXPECT_LT(first, second) << Narrow(request);
}

// The array holds variants, not plain longs. The identifiers have to be sent in the order given,
// 1005 before 1004, although that is not ascending.
TEST_F(EndToEndClient, AddFolderContentTakesAVariantArray)
{
    ScopedSafeArray contents(VariantLongArray({1005, 1004}));
    const HRESULT hr = services->AddFolderContent(pWorkspace.Get(), 110, contents.Get());
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(L"<AddFolderContent FolderID=\"110\"><ObjectID>1005</ObjectID><ObjectID>1004</ObjectID></AddFolderContent>",
              LoggedRequest(LogCount() - 1));
    EXPECT_EQ(L"<Content OID=\"1005\"/>", Query(L"//Folder[@OID='110']/Content[@OID='1005']"));
}

} // namespace
