// The stand-in data services: every request the library sends gets a
// plausible answer from the sample project, edits change the project, and
// bad input fails with an error object and leaves the project unchanged.
#include "standinclient.h"

#include <fstream>

namespace {

const wchar_t* const kExplorer = L"TQDBExplorerSvcs.Main";
// Requests to this service are wrapped in an XMLMessage element; the table of bad requests has one
// without it, which is refused.
const wchar_t* const kDatasheet = L"TQDBDatasheetSvcs.Main";
// The method called on this service has a name with two colons in it, passed on as one string.
const wchar_t* const kDrawing = L"TQDBPFDSvcs.Main";

// One row of the table below: a call that must succeed and a piece its answer must contain.
struct RequestCase
{
    const wchar_t* server;
    const wchar_t* method;
    const wchar_t* request; // as the library writes it; null for none
    // Compared as plain text, so the order of attributes, the quotes and the escapes must be
    // exactly those of the answer. Numbers are in the unit asked for: the design pressure stored
    // as 16 reads 1600 in kPa and 232.061 in psi.
    const wchar_t* answerHolds;
};

// One request per service method the library calls, in the library's own
// request format, and a piece of the answer the sample project gives.
const RequestCase kLibraryRequests[] = {
    {kExplorer, L"GetUnitSets", nullptr, L"<UnitSet Name=\"US\"/>"},
    {kExplorer, L"GetUnitOptions", L"<UnitOptions OID=\"1001\" Case=\"Design\" AttrName=\"DesignPressure\" SetName=\"SI\" />",
     L"<Option Name=\"kPa\" Value=\"1600\"/>"},
    {kExplorer, L"GetObjectProperties", L"<GetObjectProperties OID=\"1002\" MultipleOIDs=\"\"  />",
     L"<Object OID=\"1002\" Class=\"Vessel\" Name=\"V-100\" Released=\"False\""},
    {kExplorer, L"GetObjectAttributes",
     L"<Attributes AllCases=\"1\" OID=\"1001\" MultipleOIDs=\"\" AllAttributes=\"true\" IncludeAssociations=\"false\" "
     L"IncludeSystem=\"false\" IncludeDeprecated=\"false\" ForceAttributeView=\"false\" UnitSet=\"US\" ClassView=\"\" "
     L"CaseName=\"\" SpecificAttributes=\"\"/>",
     L"<Attribute Name=\"DesignPressure\" Type=\"Number\" Quantity=\"Pressure\" Unit=\"psi\"><Value Case=\"Design\" "
     L"CaseId=\"1\">232.061</Value><Value Case=\"Normal operation\" CaseId=\"2\">181.298</Value></Attribute>"},
    {kExplorer, L"GetObjectAttributes",
     L"<Attributes OID=\"1001\" MultipleOIDs=\"\" AllAttributes=\"false\" IncludeAssociations=\"false\" IncludeSystem=\"false\" "
     L"IncludeDeprecated=\"false\" ForceAttributeView=\"false\" UnitSet=\"\" ClassView=\"\" CaseName=\"\" "
     L"SpecificAttributes=\"DesignPressure\"><CaseOrder><CaseId>2</CaseId><CaseId>1</CaseId></CaseOrder></Attributes>",
     L"<Value Case=\"Normal operation\" CaseId=\"2\">12.5</Value><Value Case=\"Design\" CaseId=\"1\">16</Value>"},
    {kExplorer, L"GetAttributeProperties",
     L"<GetAttributeProperties OID=\"1001\" Name=\"Material\" CaseName=\"\" UnitSetName=\"\" Index=\"0\" ClassView=\"\"/>",
     L"<Option>Duplex</Option>"},
    {kExplorer, L"DoSubProjectsExist", nullptr, L"True"},
    {kExplorer, L"GetModifyViewAttrPriviledge", nullptr, L"True"},
    {kExplorer, L"GetUnreleasedData", nullptr, L"<Document OID=\"3002\" Class=\"PFD\""},
    {kExplorer, L"GetUnretrievedData", nullptr, L"<Object OID=\"1004\" Class=\"Transmitter\" Name=\"PT-201\"/>"},
    {kExplorer, L"GetPreRetrieveData", L"<GetPreRetrieveData OID=\"120\"  />", L"<Object OID=\"1003\""},
    {kExplorer, L"GetObjectHierarchy", nullptr, L"<Object OID=\"2001\" Class=\"Pipe\" Name=\"L-2001-6in\"><Object OID=\"2101\""},
    {kExplorer, L"GetDocumentHierarchy", nullptr, L"<Document OID=\"55\" Class=\"Datasheet\" Name=\"DS-P-101A\"/>"},
    {kExplorer, L"GetUnfiledObjects", nullptr, L"<UnfiledObjects><Object OID=\"1005\" Class=\"Pump\" Name=\"P-101B\"/></UnfiledObjects>"},
    {kExplorer, L"GetSubFolders", L"<GetSubFolders FolderOID=\"100\" Depth=\"1\"/>",
     L"<Folder OID=\"120\" Class=\"AreaFolder\" Name=\"Area 200 - Compression\" HasSubFolders=\"True\"/>"},
    {kExplorer, L"GetFolderContents",
     L"<GetFolderContents FolderOID=\"110\" Filter=\"\"><DataRequest><Attribute Name=\"Description\"/></DataRequest></GetFolderContents>",
     L"<Attribute Name=\"Description\" Value=\"Inlet feed pump &amp; booster\"/>"},
    {kExplorer, L"GetFolderContents", L"<GetFolderContents FolderOID=\"110\" Pipe=\"2001\"></GetFolderContents>",
     L"<Object OID=\"2102\" Class=\"Valve\" Name=\"CV-2102\"/>"},
    {kExplorer, L"CanDeleteFolder", L"<CanDeleteFolder FolderID=\"121\"/>", L"Result=\"True\""},
    {kExplorer, L"GetDocumentFolderContentDeep", L"<GetDocumentFolderContentDeep OID=\"150\"/>",
     L"<Document OID=\"3001\" Class=\"PID\" Name=\"PID-100-001 Inlet facilities\" FolderOID=\"151\"/>"},
    {kExplorer, L"GetFolderInfoForPbs", L"<GetFolderInfoForPbs OID=\"120\"/>",
     L"<SubItem Class=\"UnitFolder\" TemplateOid=\"8002\" TemplateName=\"Process unit\"/>"},
    {kExplorer, L"GetAllOpenEnumerations", nullptr, L"<Enumeration Name=\"Service\" Component=\"False\">"},
    {kExplorer, L"GetComponentOpenEnumerations", nullptr, L"<Option>Duplex</Option>"},
    {kExplorer, L"QueryEnumerationOptionUsage", L"<QueryEnumerationOptionUsage EnumerationName=\"Service\" Option=\"Feed\"/>",
     L"Count=\"3\""},
    {kDrawing, L"DwgManagement::ListDiagramsForObject", L"<Object ServerReference=\"512\" />",
     L"<Diagram OID=\"3001\" Class=\"PID\" Name=\"PID-100-001 Inlet facilities\"/><Diagram OID=\"3002\""},
    {kDatasheet, L"ListDatasheetsByObject",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByObject><ObjectId>1001</ObjectId></ListDatasheetsByObject></XMLMessage>",
     L"<Datasheet Status=\"2\" DocumentId=\"55\" ObjectId=\"1001\" TemplateId=\"DS-PUMP\""},
    {kDatasheet, L"ListDatasheetsByObject",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByObject><ObjectId>1002</ObjectId></ListDatasheetsByObject></XMLMessage>",
     L"<Datasheet Status=\"0\" ObjectId=\"1002\" TemplateId=\"DS-VESSEL\" Title=\"V-100: Pressure vessel datasheet\""},
    {kDatasheet, L"ListTemplates", nullptr, L"<Template TemplateId=\"DS-COMPRESSOR\" Name=\"Compressor datasheet\""},
    {kDatasheet, L"ListDatasheetsByTemplate",
     L"<XMLMessage TargetId=\"App\" Status=\"\">\r\n<ListDatasheetsByTemplate><TemplateId>DS-PUMP</TemplateId><TemplateId></TemplateId>"
     L"</ListDatasheetsByTemplate></XMLMessage>\r\n",
     L"<Datasheet Status=\"0\" ObjectId=\"1005\" TemplateId=\"DS-PUMP\""},
    {kDatasheet, L"ListDatasheetFilters",
     L"<XMLMessage TargetId=\"1\" Status=\"2\"><ListDatasheetFilters PageId=\"-1\" FieldId=\"-1\"/></XMLMessage>",
     L"<Filter Id=\"2\" Name=\"Rotating equipment\""},
    {kDatasheet, L"GetConfigurations",
     L"<XMLMessage TargetId=\"1\" Status=\"2\"><ListDatasheetFilters PageId=\"-1\" FieldId=\"-1\"/></XMLMessage>",
     L"<Configuration Id=\"10\" Name=\"Standard datasheet set\"/>"},
};

class ServicesTest : public StandInTest {};

TEST_F(ServicesTest, EveryReadingRequestOfTheLibraryGetsAnAnswerFromTheSampleProject)
{
    // Taken once for the whole table: the rows only read, so they can share one project and run in
    // any order.
    const std::wstring before = ProjectXml();
    for (const RequestCase& test : kLibraryRequests) {
        SCOPED_TRACE(Narrow(test.method));
        const ServiceAnswer answer = Call(test.server, test.method, test.request);
        // The text after the macro is evaluated on failure alone, so the error object is taken
        // just then; value_or covers a failure that set none. A failed row ends the test, and the
        // trace names its method.
        ASSERT_EQ(S_OK, answer.hr) << Narrow(TakeErrorObject().value_or(ErrorObject{}).description);
        EXPECT_TRUE(Contains(answer.response, test.answerHolds)) << Narrow(answer.response);
    }
    // Compared after the loop, so a difference says that some row changed the project but not
    // which one.
    EXPECT_EQ(before, ProjectXml());
}

TEST_F(ServicesTest, TheRequestLogHoldsEveryCallInOrder)
{
    Explorer(L"GetUnitSets");
    Explorer(L"GetSubFolders", L"<GetSubFolders FolderOID=\"0\" Depth=\"1\"/>");
    // The call fails, yet it must be logged like the others: the count below is 3, and entry 2
    // holds its error code.
    Explorer(L"NoSuchMethod", L"<X/>");
    // Drops the error object the failed call left on this thread, so that the check for entry 3
    // further down cannot meet the older one.
    ClearThreadError();
    ASSERT_EQ(3, LogCount());
    EXPECT_EQ(L"GetUnitSets", LoggedMethod(0));
    // A call made without a request is logged with an empty text, not left out.
    EXPECT_EQ(L"", LoggedRequest(0));
    EXPECT_EQ(L"<GetSubFolders FolderOID=\"0\" Depth=\"1\"/>", LoggedRequest(1));
    LONG result = 0;
    // Two codes must be kept apart: the property's own S_OK says that entry 2 exists, and the
    // value it fills in is what the logged call returned.
    EXPECT_EQ(S_OK, workspace->get_RequestResult(2, &result));
    EXPECT_EQ(TQSI_E_UNKNOWNMETHOD, result);
    ScopedBstr server;
    EXPECT_EQ(S_OK, workspace->get_RequestServer(1, server.Receive()));
    EXPECT_EQ(L"TQDBExplorerSvcs.Main", FromBstr(server.Get()));
    ScopedBstr text;
    // Entries count from 0, so with three of them the index 3 is the first one out of range.
    EXPECT_EQ(DISP_E_BADINDEX, workspace->get_RequestText(3, text.Receive()));
    ExpectError(L"TQStandIns.Workspace", L"no entry 3");
    EXPECT_EQ(S_OK, workspace->ClearRequestLog());
    EXPECT_EQ(0, LogCount());
}

TEST_F(ServicesTest, UnknownServersAndMethodsFailWithAClearErrorObject)
{
    EXPECT_EQ(TQSI_E_UNKNOWNSERVER, Call(L"TQDBNoSuchSvcs.Main", L"GetUnitSets", nullptr).hr);
    // The error names as its source the server that was asked for, even though there is none of
    // that name.
    ExpectError(L"TQDBNoSuchSvcs.Main", L"No data service \"TQDBNoSuchSvcs.Main\"");
    // ListTemplates does exist, but on the datasheet service: a method is known to its own service
    // and not to all of them.
    EXPECT_EQ(TQSI_E_UNKNOWNMETHOD, Explorer(L"ListTemplates").hr);
    ExpectError(L"TQDBExplorerSvcs.Main", L"has no method \"ListTemplates\"");

    // Through a call object the failure reaches the caller the same way.
    auto call = PrimedCall(L"TQDBPFDSvcs.Main", L"GetUnitSets");
    // GetUnitSets belongs to the explorer service, so the drawing service must refuse it. The call
    // object has to pass on both the code and the service's error object, with the service and not
    // itself as the source.
    EXPECT_EQ(TQSI_E_UNKNOWNMETHOD, call->Execute(0));
    ExpectError(L"TQDBPFDSvcs.Main", L"TQDBPFDSvcs.Main has no method \"GetUnitSets\"");
}

// A row of the table below: a call that must fail, with its code and a piece of the error's
// description.
struct BadRequest
{
    const wchar_t* server;
    const wchar_t* method;
    const wchar_t* request;
    // Tells three kinds of failure apart: TQSI_E_BADREQUEST for a request that cannot be
    // understood, such as a folder "x"; TQSI_E_NOTFOUND for something the project lacks, such as
    // folder 999; TQSI_E_REFUSED for a clear request that breaks a rule, such as a PlantFolder
    // inside a UnitFolder.
    HRESULT expected;
    const wchar_t* errorHolds;
};

// Malformed and impossible requests, edits among them: each fails with an
// error object from the service and leaves the project as it was.
const BadRequest kBadRequests[] = {
    {kExplorer, L"GetSubFolders", L"<GetSubFolders FolderOID=\"1\" Depth=", TQSI_E_BADREQUEST, L"not well-formed XML"},
    {kExplorer, L"GetSubFolders", L"<Other/>", TQSI_E_BADREQUEST, L"expects a \"GetSubFolders\" element"},
    {kExplorer, L"GetSubFolders", L"<GetSubFolders FolderOID=\"x\" Depth=\"1\"/>", TQSI_E_BADREQUEST, L"is not a number"},
    {kExplorer, L"GetSubFolders", L"<GetSubFolders FolderOID=\"999\" Depth=\"1\"/>", TQSI_E_NOTFOUND, L"no folder 999"},
    {kExplorer, L"GetSubFolders", nullptr, TQSI_E_BADREQUEST, L"needs a request"},
    {kExplorer, L"GetFolderContents",
     L"<GetFolderContents FolderOID=\"110\" Filter=\"\"><DataRequest><Attribute></GetFolderContents>", TQSI_E_BADREQUEST,
     L"not well-formed XML"},
    {kExplorer, L"AddFolderContent",
     L"<AddFolderContent FolderID=\"121\"><ObjectID>1005</ObjectID><ObjectID>4242</ObjectID></AddFolderContent>",
     TQSI_E_NOTFOUND, L"no object 4242"},
    {kExplorer, L"AddFolderContent", L"<AddFolderContent FolderID=\"121\"><ObjectID>five</ObjectID></AddFolderContent>",
     TQSI_E_BADREQUEST, L"not an identifier"},
    {kExplorer, L"RemoveFolderContent", L"<RemoveFolderContent FolderID=\"121\"><ObjectID>1003</ObjectID><ObjectID>1001</ObjectID></RemoveFolderContent>",
     TQSI_E_NOTFOUND, L"holds no object 1001"},
    {kExplorer, L"CreateFolder", L"<CreateFolder Class=\"AreaFolder\" DisplayName=\"Area 300\" ParentOID=\"4242\"/>",
     TQSI_E_NOTFOUND, L"no folder 4242"},
    {kExplorer, L"CreateFolder", L"<CreateFolder Class=\"PlantFolder\" DisplayName=\"Nested\" ParentOID=\"121\"/>",
     TQSI_E_REFUSED, L"A UnitFolder cannot hold a PlantFolder"},
    {kExplorer, L"DeleteFolder", L"<DeleteFolder FolderID=\"100\"/>", TQSI_E_REFUSED, L"top-level folder"},
    {kExplorer, L"PasteFolderContents", L"<PasteFolderContents TargetFolderID=\"121\" PasteType=\"3\" SourceFolderID=\"110\">"
     L"<ObjectID>1001</ObjectID><ObjectID>1003</ObjectID></PasteFolderContents>", TQSI_E_NOTFOUND, L"holds no object 1003"},
    {kExplorer, L"PasteFolderContents", L"<PasteFolderContents TargetFolderID=\"121\" PasteType=\"7\"/>", TQSI_E_BADREQUEST, L"0 to 3"},
    {kExplorer, L"AddOpenEnumerationOption", L"<AddOpenEnumerationOption EnumerationName=\"Material\" NewOption=\"Duplex\"/>",
     TQSI_E_REFUSED, L"already has the option \"Duplex\""},
    {kExplorer, L"ModifyOpenEnumerationOption",
     L"<ModifyOpenEnumerationOption EnumerationName=\"Material\" OptionToReplace=\"Brass\" ReplacementOption=\"Bronze\"/>",
     TQSI_E_NOTFOUND, L"no option \"Brass\""},
    {kExplorer, L"SetObjectAttributes",
     L"<Attributes OID=\"1001\" Case=\"Design\"><Attribute Name=\"Description\" Value=\"changed\"/>"
     L"<Attribute Name=\"DesignPressure\" Value=\"high\"/></Attributes>",
     TQSI_E_BADREQUEST, L"\"high\" is not a number"},
    {kExplorer, L"SetObjectAttributes", L"<Attributes OID=\"1001\"><Attribute Name=\"Material\" Value=\"Brass\"/></Attributes>",
     TQSI_E_REFUSED, L"not an option of the enumeration \"Material\""},
    {kExplorer, L"RemoveAttribute", L"<RemoveAttribute OID=\"1001\" Name=\"Nozzles\" Index=\"2\"/>", TQSI_E_NOTFOUND, L"has no item 2"},
    {kExplorer, L"ChangeAttributeClass", L"<ChangeAttributeClass OID=\"1001\" Name=\"Tag\" Index=\"0\" Class=\"X\"/>",
     TQSI_E_REFUSED, L"not a vector attribute"},
    {kExplorer, L"SetAttribUnits",
     L"<SetAttributeUnits OID=\"1001\" Case=\"Design\" AttrName=\"DesignPressure\" SetName=\"SI\" Option=\"psi\" />",
     TQSI_E_NOTFOUND, L"no unit \"psi\""},
    {kExplorer, L"CreatePbsV2Container", L"<CreatePbsV2Container templateOid=\"1\" DisplayName=\"x\" ParentOID=\"100\"/>",
     TQSI_E_NOTFOUND, L"no PBS template 1"},
    {kDatasheet, L"CreateDocuments",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><CreateDocuments CaseId=\"1\" CreateAsBuiltSummary=\"0\">"
     L"<Datasheet ObjectId=\"1002\" TemplateId=\"DS-VESSEL\"/><Datasheet ObjectId=\"1002\" TemplateId=\"DS-PUMP\"/>"
     L"</CreateDocuments></XMLMessage>",
     TQSI_E_REFUSED, L"is for Pump objects, not for Vessel"},
    {kDatasheet, L"CreateDocuments",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><CreateDocuments CaseId=\"9\" CreateAsBuiltSummary=\"0\"/></XMLMessage>",
     TQSI_E_NOTFOUND, L"no case 9"},
    {kDatasheet, L"CloseDocuments",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><CloseDocuments><Datasheet DocumentId=\"55\" Status=\"3\"/>"
     L"<Datasheet DocumentId=\"56\" Status=\"3\"/></CloseDocuments></XMLMessage>",
     TQSI_E_NOTFOUND, L"no datasheet document 56"},
    {kDatasheet, L"ListDatasheetsByObject", L"<ListDatasheetsByObject><ObjectId>1001</ObjectId></ListDatasheetsByObject>",
     TQSI_E_BADREQUEST, L"expects a \"XMLMessage\" element"},
};

// Several rows are valid up to their last part: object 1005 could be filed, but 4242 beside it
// does not exist, and a new Description comes before a pressure of "high". Such a request must
// change nothing at all, so an edit that applied its parts as it read them would fail here.
TEST_F(ServicesTest, BadRequestsFailWithAnErrorObjectAndLeaveTheProjectUnchanged)
{
    const std::wstring before = ProjectXml();
    for (const BadRequest& test : kBadRequests) {
        // One row has no request, and Narrow is given the method's name instead.
        SCOPED_TRACE(Narrow(test.request ? test.request : test.method));
        EXPECT_EQ(test.expected, Call(test.server, test.method, test.request).hr);
        // Runs straight after the call, before another call can replace the thread's error object.
        ExpectError(test.server, test.errorHolds);
        // Compared after each row, unlike in the reading test, so that the trace names the request
        // that changed something. All rows are held against the first snapshot, so one leak shows
        // in the rows after it as well.
        EXPECT_EQ(before, ProjectXml());
    }
}

TEST_F(ServicesTest, FolderEditsChangeTheProject)
{
    const ServiceAnswer created =
        Explorer(L"CreateFolder", L"<CreateFolder Class=\"AreaFolder\" DisplayName=\"Area 300 &amp; Export\" ParentOID=\"100\"/>");
    ASSERT_EQ(S_OK, created.hr);
    // The answer is the bare identifier, not XML. 9003 is the first one the sample project gives
    // out, and the requests below rely on it.
    EXPECT_EQ(L"9003", created.response);
    EXPECT_EQ(S_OK, Explorer(L"AddFolderContent",
                             L"<AddFolderContent FolderID=\"9003\"><ObjectID>1005</ObjectID><ObjectID>1002</ObjectID></AddFolderContent>")
                        .hr);
    // The entries stand in the order of the request, 1005 before 1002, and the ampersand of the
    // name is escaped again when the project is written out.
    EXPECT_EQ(L"<Folder OID=\"9003\" Class=\"AreaFolder\" Name=\"Area 300 &amp; Export\"><Content OID=\"1005\"/>"
              L"<Content OID=\"1002\"/></Folder>",
              Query(L"//Folder[@OID='9003']"));
    EXPECT_EQ(S_OK, Explorer(L"RemoveFolderContent",
                             L"<RemoveFolderContent FolderID=\"9003\"><ObjectID>1002</ObjectID></RemoveFolderContent>")
                        .hr);
    EXPECT_EQ(L"<Content OID=\"1005\"/>", Query(L"//Folder[@OID='9003']/Content"));

    // The root element is Paste here, while the tests of large projects send PasteFolderContents
    // to the same method: both must be taken.
    const ServiceAnswer pasted = Explorer(L"PasteFolderContents",
                                          L"<Paste TargetFolderID=\"9003\" PasteType=\"0\"><ObjectID>1001</ObjectID></Paste>");
    ASSERT_EQ(S_OK, pasted.hr);
    // The copy is an object of its own with the next identifier, 9004. The original 1001 is named
    // as its source, and the copy's name gets an ending, checked next.
    EXPECT_TRUE(Contains(pasted.response, L"<Object OID=\"9004\" From=\"1001\"/>")) << Narrow(pasted.response);
    EXPECT_TRUE(Contains(Query(L"Objects/Object[@OID='9004']"), L"Name=\"P-101A (copy)\""));
    // Type 3 moves where type 0 copies: it needs the source folder, and 1004 keeps its identifier.
    EXPECT_EQ(S_OK, Explorer(L"PasteFolderContents",
                             L"<Paste TargetFolderID=\"9003\" PasteType=\"3\" SourceFolderID=\"121\"><ObjectID>1004</ObjectID></Paste>")
                        .hr);
    // Both halves of the move are checked: the entry must be gone from folder 121 and present in
    // 9003. One check alone would also pass for a copy or for a plain removal.
    EXPECT_EQ(L"", Query(L"//Folder[@OID='121']/Content[@OID='1004']"));
    EXPECT_EQ(L"<Content OID=\"1004\"/>", Query(L"//Folder[@OID='9003']/Content[@OID='1004']"));

    const ServiceAnswer pbs = Explorer(L"CreatePbsV2Container",
                                       L"<CreatePbsV2Container templateOid=\"8002\" DisplayName=\"Train B\" ParentOID=\"120\"/>\r\n");
    ASSERT_EQ(S_OK, pbs.hr);
    // Folders and objects draw on one row of numbers: 9003 was a folder, 9004 a copied object, and
    // this folder gets 9005.
    EXPECT_EQ(L"9005", pbs.response);
    // The request names no class: UnitFolder comes with template 8002, which GetFolderInfoForPbs
    // lists under that class.
    EXPECT_EQ(L"<Folder OID=\"9005\" Class=\"UnitFolder\" Name=\"Train B\"/>", Query(L"//Folder[@OID='9005']"));

    EXPECT_EQ(S_OK, Explorer(L"DeleteFolder", L"<DeleteFolder FolderID=\"9003\"/>").hr);
    EXPECT_EQ(L"", Query(L"//Folder[@OID='9003']"));
    // Deleting a folder drops its entries and not the objects in them. 1004 had been moved out of
    // folder 121 into the deleted one, so it must now count as unfiled.
    EXPECT_TRUE(Contains(Explorer(L"GetUnfiledObjects").response, L"<Object OID=\"1004\""));
}

TEST_F(ServicesTest, AttributeEditsChangeTheProject)
{
    // One request changes two attributes. The pressure comes in kPa and under the case's name,
    // while the project keeps its own unit and the case's number: 1300 is stored as 13 under case
    // 2.
    EXPECT_EQ(S_OK, Explorer(L"SetObjectAttributes",
                             L"<Attributes OID=\"1001\"><Attribute Name=\"Description\" Value=\"Feed pump\"/>"
                             L"<Attribute Name=\"DesignPressure\" Case=\"Normal operation\" Value=\"1300\" Unit=\"kPa\" UnitSet=\"SI\"/>"
                             L"</Attributes>")
                        .hr);
    EXPECT_EQ(L"<Value Case=\"2\">13</Value>", Query(L"Objects/Object[@OID='1001']/Attribute[@Name='DesignPressure']/Value[@Case='2']"));
    EXPECT_TRUE(Contains(Query(L"Objects/Object[@OID='1001']/Attribute[@Name='Description']"), L"Value=\"Feed pump\""));

    // The three nozzle edits must run in this order, because items are addressed by position,
    // counted from 0. N3 is added at the end as item 2, item 0 gets another class, and removing
    // item 1 takes out the one between them.
    EXPECT_EQ(S_OK, Explorer(L"AssertAttribute", L"<AssertAttribute OID=\"1001\" Name=\"Nozzles\" Value=\"N3\" Class=\"DrainNozzle\"/>").hr);
    EXPECT_EQ(S_OK, Explorer(L"ChangeAttributeClass", L"<ChangeAttributeClass OID=\"1001\" Name=\"Nozzles\" Index=\"0\" Class=\"InletNozzle\"/>").hr);
    EXPECT_EQ(S_OK, Explorer(L"RemoveAttribute", L"<RemoveAttribute OID=\"1001\" Name=\"Nozzles\" Index=\"1\"/>").hr);
    // Had the removal taken the wrong position, N1 or N3 would be missing here; the class of N1
    // shows that the change hit item 0.
    EXPECT_EQ(L"<Item Class=\"InletNozzle\">N1</Item><Item Class=\"DrainNozzle\">N3</Item>",
              Query(L"Objects/Object[@OID='1001']/Attribute[@Name='Nozzles']/Item"));

    const ServiceAnswer units = Explorer(
        L"SetAttribUnits", L"<SetAttributeUnits OID=\"1001\" Case=\"Design\" AttrName=\"DesignPressure\" SetName=\"SI\" Option=\"kPa\" />");
    ASSERT_EQ(S_OK, units.hr);
    // The answer is the value in the newly chosen unit: the design pressure of 16 becomes 1600.
    // The edit above changed the other case, so this one still has its sample value.
    EXPECT_EQ(L"1600", units.response);
    // Asked again in a separate request, to show that the choice of unit is kept in the project
    // and was not just used for the one answer.
    EXPECT_TRUE(Contains(Explorer(L"GetUnitOptions", L"<UnitOptions OID=\"1001\" Case=\"Design\" AttrName=\"DesignPressure\" SetName=\"SI\" />")
                             .response,
                         L"Current=\"kPa\""));
}

TEST_F(ServicesTest, EnumerationEditsChangeOptionsAndTheirUses)
{
    // The option holds characters that XML must escape, so the test fails if the text is decoded
    // on the way in and written out raw.
    const ServiceAnswer added =
        Explorer(L"AddOpenEnumerationOption", L"<AddOpenEnumerationOption EnumerationName=\"Service\" NewOption=\"Flare &lt;HP&gt;\"/>");
    ASSERT_EQ(S_OK, added.hr);
    // The closing tag in the expected piece shows that a new option goes to the end of the list.
    EXPECT_TRUE(Contains(added.response, L"<Option>Flare &lt;HP&gt;</Option></Enumeration>")) << Narrow(added.response);

    const ServiceAnswer replaced = Explorer(L"ModifyOpenEnumerationOption",
                                            L"<ModifyOpenEnumerationOption EnumerationName=\"Service\" OptionToReplace=\"Feed\" "
                                            L"ReplacementOption=\"Inlet feed\"/>");
    ASSERT_EQ(S_OK, replaced.hr);
    // Three objects use the option Feed in the sample project, as the table of reading requests
    // also expects, and each must get the new text.
    EXPECT_TRUE(Contains(replaced.response, L"Action=\"Replaced\" ObjectsUpdated=\"3\"")) << Narrow(replaced.response);
    // The count has moved to the new option with the objects, so no use was lost on the way.
    EXPECT_TRUE(Contains(Explorer(L"QueryEnumerationOptionUsage",
                                  L"<QueryEnumerationOptionUsage EnumerationName=\"Service\" Option=\"Inlet feed\"/>")
                             .response,
                         L"Count=\"3\""));

    // An empty replacement means removal. It names "Inlet feed", so it depends on the replacement
    // just made.
    const ServiceAnswer removed = Explorer(L"ModifyOpenEnumerationOption",
                                           L"<ModifyOpenEnumerationOption EnumerationName=\"Service\" OptionToReplace=\"Inlet feed\" "
                                           L"ReplacementOption=\"\"/>");
    ASSERT_EQ(S_OK, removed.hr);
    EXPECT_TRUE(Contains(removed.response, L"Action=\"Removed\""));
    EXPECT_EQ(L"", Query(L"Enumerations/Enumeration[@Name='Service']/Option[.='Inlet feed']"));
    // Object 1001 had the removed option: its value is emptied, since text that is no option of
    // the enumeration may not stay. The attribute itself remains.
    EXPECT_TRUE(Contains(Query(L"Objects/Object[@OID='1001']/Attribute[@Name='Service']"), L"Value=\"\""));
}

TEST_F(ServicesTest, DatasheetsAreCreatedOpenAndClosedAgain)
{
    // The request gives the case by number, 2, while the document stores its name, "Normal
    // operation". DS-VESSEL fits object 1002, which is a Vessel; a pump template would be refused.
    const ServiceAnswer created = Datasheets(
        L"CreateDocuments",
        L"<XMLMessage TargetId=\"App\" Status=\"\"><CreateDocuments CaseId=\"2\" CreateAsBuiltSummary=\"1\">"
        L"<Datasheet ObjectId=\"1002\" TemplateId=\"DS-VESSEL\"/></CreateDocuments></XMLMessage>");
    ASSERT_EQ(S_OK, created.hr);
    // The answer keeps the envelope: TargetId comes back as sent, and the empty Status is filled
    // with 0. The inner Status of 1 belongs to the new datasheet.
    EXPECT_EQ(L"<XMLMessage TargetId=\"App\" Status=\"0\"><CreateDocuments><Datasheet DocumentId=\"9003\" Status=\"1\" "
              L"ObjectId=\"1002\" TemplateId=\"DS-VESSEL\"/></CreateDocuments></XMLMessage>",
              created.response);
    EXPECT_TRUE(Contains(Query(L"Datasheets/Document[@DocumentId='9003']"), L"Case=\"Normal operation\""));
    // Creating a document also opens it, which is why a close follows without an open in between.
    EXPECT_TRUE(Contains(Query(L"Datasheets/Document[@DocumentId='9003']"), L"Open=\"True\""));

    // The new document is listed for its object instead of the template.
    const std::wstring listing = Datasheets(L"ListDatasheetsByObject",
                                            L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByObject><ObjectId>1002</ObjectId>"
                                            L"</ListDatasheetsByObject></XMLMessage>")
                                     .response;
    EXPECT_TRUE(Contains(listing, L"DocumentId=\"9003\"")) << Narrow(listing);
    // Before the document existed, object 1002 was listed with Status 0, a template and no
    // DocumentId. That row must go, or the object would show both a datasheet and the offer to
    // make the same one.
    EXPECT_FALSE(Contains(listing, L"<Datasheet Status=\"0\"")) << Narrow(listing);

    EXPECT_EQ(S_OK, Datasheets(L"CloseDocuments",
                               L"<XMLMessage TargetId=\"App\" Status=\"\"><CloseDocuments><Datasheet DocumentId=\"9003\" Status=\"1\"/>"
                               L"</CloseDocuments></XMLMessage>")
                        .hr);
    // Closing changes a mark on the document, which stays in the project.
    EXPECT_TRUE(Contains(Query(L"Datasheets/Document[@DocumentId='9003']"), L"Open=\"False\""));
}

// Identifiers are the project's, not a service's: a datasheet made after a
// folder gets an identifier of its own, even when that folder was deleted
// in between, and so does the next folder.
TEST_F(ServicesTest, EveryCreatedObjectGetsAnIdentifierNoOtherObjectHas)
{
    const ServiceAnswer folder =
        Explorer(L"CreateFolder", L"<CreateFolder Class=\"AreaFolder\" DisplayName=\"Area 300\" ParentOID=\"100\"/>");
    ASSERT_EQ(S_OK, folder.hr);
    EXPECT_EQ(L"9003", folder.response);
    // After this the project holds the same folders as at the start, so a number worked out from
    // its contents would be 9003 a second time. The expected 9004 needs a count that does not go
    // back.
    ASSERT_EQ(S_OK, Explorer(L"DeleteFolder", L"<DeleteFolder FolderID=\"9003\"/>").hr);

    const ServiceAnswer sheet = Datasheets(
        L"CreateDocuments",
        L"<XMLMessage TargetId=\"App\" Status=\"\"><CreateDocuments CaseId=\"1\" CreateAsBuiltSummary=\"0\">"
        L"<Datasheet ObjectId=\"1005\" TemplateId=\"DS-PUMP\"/></CreateDocuments></XMLMessage>");
    ASSERT_EQ(S_OK, sheet.hr);
    // The datasheet service draws on the same count as the explorer service: a count of its own
    // would not know that 9003 was spent.
    EXPECT_TRUE(Contains(sheet.response, L"<Datasheet DocumentId=\"9004\"")) << Narrow(sheet.response);

    const ServiceAnswer next =
        Explorer(L"CreateFolder", L"<CreateFolder Class=\"AreaFolder\" DisplayName=\"Area 400\" ParentOID=\"100\"/>");
    ASSERT_EQ(S_OK, next.hr);
    EXPECT_EQ(L"9005", next.response);
}

// Tests of where a project comes from: the default file, a named file, a text, or a second
// workspace. The fixture keeps no list of files, so each test deletes those it wrote.
class ProjectFileTest : public StandInTest
{
protected:
    // In the prefix's temporary folder, which both widths' runs share: the
    // process identifier keeps one run from loading or deleting the other's.
    std::wstring WriteFile(const char* name, const char* content)
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        // The name is widened one character at a time, which is right for ASCII names such as
        // those used here.
        std::wstring path = std::wstring(folder) + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::wstring(name, name + strlen(name));
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. Binary mode keeps the bytes as they
        // are given.
        std::ofstream(std::string(Narrow(path)), std::ios::binary) << content;
        return path;
    }
    HRESULT Load(const std::wstring& path)
    {
        ScopedBstr file(path.c_str());
        return workspace->put_ProjectFile(file.Get());
    }
};

TEST_F(ProjectFileTest, TheSampleProjectBesideTheLibraryIsTheDefault)
{
    ScopedBstr file;
    ASSERT_EQ(S_OK, workspace->get_ProjectFile(file.Receive()));
    // Just the file's name is compared, since its folder depends on where the library lies.
    EXPECT_TRUE(Contains(FromBstr(file.Get()), L"TQSampleProject.xml"));
    // Nothing was loaded by the test, so a new workspace must come up with this project by itself.
    EXPECT_TRUE(Contains(ProjectXml(), L"<Project Name=\"North Field Gas Plant\""));
}

TEST_F(ProjectFileTest, AProjectFileNamedThroughThePropertyIsLoaded)
{
    // Most sections are left out, cases, enumerations and datasheets among them: a project need
    // not have them to load.
    const std::wstring path = WriteFile("tq-standin-small.xml",
                                        "<?xml version=\"1.0\"?><Project Name=\"Small\"><UnitSets><UnitSet Name=\"Metric\"/>"
                                        "</UnitSets><Folders/><Objects/></Project>");
    ASSERT_EQ(S_OK, Load(path));
    ScopedBstr file;
    ASSERT_EQ(S_OK, workspace->get_ProjectFile(file.Receive()));
    EXPECT_EQ(path, FromBstr(file.Get()));
    // The set "Metric" stands in this file alone, so the answer proves that the services now read
    // the new project.
    EXPECT_EQ(L"<UnitSets><UnitSet Name=\"Metric\"/></UnitSets>", Explorer(L"GetUnitSets").response);
    DeleteFileW(path.c_str());
}

TEST_F(ProjectFileTest, AMissingOrBrokenFileFailsClearlyAndKeepsTheProject)
{
    const std::wstring before = ProjectXml();
    const std::wstring broken = WriteFile("tq-standin-broken.xml", "<Project><Folders></Project>");
    // Well-formed XML that is no project: it passes the parser and must be turned down for its
    // root element.
    const std::wstring notProject = WriteFile("tq-standin-other.xml", "<Catalogue/>");
    struct Case
    {
        std::wstring path;
        const wchar_t* errorHolds;
    };
    // The three files fail at different steps: finding the file, parsing it, and looking at its
    // root. All give TQSI_E_BADPROJECT, so the description is what tells them apart.
    for (const Case& test : {Case{L"C:\\no\\such\\project.xml", L"does not exist"}, Case{broken, L"could not be read"},
                             Case{notProject, L"its root element is \"Catalogue\""}}) {
        SCOPED_TRACE(Narrow(test.path));
        EXPECT_EQ(TQSI_E_BADPROJECT, Load(test.path));
        ExpectError(L"TQStandIns.Workspace", test.errorHolds);
        // Compared after each file, so a load that cleared the old project before it knew the new
        // one was good would fail here.
        EXPECT_EQ(before, ProjectXml());
    }
    // The same rule for a project given as text: it fails with the same code and wording as a
    // broken file, and the old project stays.
    ScopedBstr text(L"<Project");
    EXPECT_EQ(TQSI_E_BADPROJECT, workspace->LoadProjectXml(text.Get()));
    ExpectError(L"TQStandIns.Workspace", L"could not be read");
    EXPECT_EQ(before, ProjectXml());
    DeleteFileW(broken.c_str());
    DeleteFileW(notProject.c_str());
}

TEST_F(ProjectFileTest, TwoWorkspacesHoldTheirOwnProjects)
{
    // Made before the edit below, so both workspaces start from the same default project and
    // differ afterwards by that edit alone.
    ComPtr<IStandInWorkspace> other = NewStandInWorkspace();
    ASSERT_EQ(S_OK, Explorer(L"DeleteFolder", L"<DeleteFolder FolderID=\"121\"/>").hr);
    ScopedBstr xpath(L"//Folder[@OID='121']");
    ScopedBstr found;
    // Asked on the second workspace directly, because the helper Query reads the project that the
    // Explorer calls of this test edit.
    ASSERT_EQ(S_OK, other->QueryProject(xpath.Get(), found.Receive()));
    EXPECT_FALSE(FromBstr(found.Get()).empty());
    // Shows that the deletion took effect in the first workspace; without this, a deletion that
    // did nothing would pass as separation.
    EXPECT_EQ(L"", Query(L"//Folder[@OID='121']"));
}

} // namespace
