// The stand-ins give the answers they gave when their project was an MSXML
// document, byte for byte: a session of calls to every service method
// (reads, edits, failures, then the whole project and queries of it) on the
// sample project and on generated projects whose texts hold what XML
// escapes, characters beyond ASCII, line ends, CDATA and comments, read from
// a UTF-8 file and from a UTF-16 one. The expected transcripts in answers/
// were recorded from the DOM-based stand-ins (TQ_RECORD_ANSWERS=1 writes
// them again instead of comparing).
#include "standinclient.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

struct SessionCall
{
    const wchar_t* server;
    const wchar_t* method;
    const wchar_t* request; // null: none sent
};

const wchar_t kExplorer[] = L"TQDBExplorerSvcs.Main";
const wchar_t kSheets[] = L"TQDBDatasheetSvcs.Main";
const wchar_t kDrawing[] = L"TQDBPFDSvcs.Main";

// Reads first, then edits and the reads they change; failures among them.
const SessionCall kSession[] = {
    {kExplorer, L"GetUnitSets", nullptr},
    {kExplorer, L"DoSubProjectsExist", nullptr},
    {kExplorer, L"GetModifyViewAttrPriviledge", nullptr},
    {kExplorer, L"GetSubFolders", L"<GetSubFolders FolderOID=\"0\" Depth=\"0\"/>"},
    {kExplorer, L"GetSubFolders", L"<GetSubFolders FolderOID=\"100\" Depth=\"1\"/>"},
    {kExplorer, L"GetSubFolders", L"<GetSubFolders FolderOID=\"777\" Depth=\"1\"/>"},
    {kExplorer, L"GetFolderContents",
     L"<GetFolderContents FolderOID=\"110\" Filter=\"\"><DataRequest><Attribute Name=\"Description\"/>"
     L"<Attribute Name=\"Tag\"/></DataRequest></GetFolderContents>"},
    {kExplorer, L"GetFolderContents",
     L"<GetFolderContents FolderOID=\"121\" Filter=\"Pump Valve\"><DataRequest><Attribute Name=\"Description\"/>"
     L"</DataRequest></GetFolderContents>"},
    {kExplorer, L"GetFolderContents", L"<GetFolderContents FolderOID=\"110\" Pipe=\"2001\"></GetFolderContents>"},
    {kExplorer, L"GetFolderContents", L"<GetFolderContents FolderOID=\"100\" Filter=\"\"/>"},
    {kExplorer, L"CanDeleteFolder", L"<CanDeleteFolder FolderID=\"121\"/>"},
    {kExplorer, L"CanDeleteFolder", L"<CanDeleteFolder FolderID=\"100\"/>"},
    {kExplorer, L"GetDocumentFolderContentDeep", L"<GetDocumentFolderContentDeep OID=\"150\"/>"},
    {kExplorer, L"GetDocumentFolderContentDeep", L"<GetDocumentFolderContentDeep OID=\"110\"/>"},
    {kExplorer, L"GetFolderInfoForPbs", L"<GetFolderInfoForPbs OID=\"100\"/>"},
    {kExplorer, L"GetFolderInfoForPbs", L"<GetFolderInfoForPbs OID=\"120\"/>"},
    {kExplorer, L"GetObjectProperties", L"<GetObjectProperties OID=\"1001\" MultipleOIDs=\"1002 1003, 2001;3001\"/>"},
    {kExplorer, L"GetObjectProperties", L"<GetObjectProperties OID=\"1005\" MultipleOIDs=\"\"/>"},
    {kExplorer, L"GetObjectAttributes",
     L"<Attributes OID=\"1001\" MultipleOIDs=\"\" AllAttributes=\"true\" IncludeAssociations=\"true\" IncludeSystem=\"true\" "
     L"IncludeDeprecated=\"true\" ForceAttributeView=\"false\" UnitSet=\"US\" ClassView=\"\" CaseName=\"\" "
     L"SpecificAttributes=\"\"><CaseOrder><CaseId>1</CaseId><CaseId>2</CaseId></CaseOrder></Attributes>"},
    {kExplorer, L"GetObjectAttributes",
     L"<Attributes OID=\"1002\" MultipleOIDs=\"1003\" AllAttributes=\"false\" IncludeAssociations=\"false\" "
     L"IncludeSystem=\"false\" IncludeDeprecated=\"false\" ForceAttributeView=\"false\" UnitSet=\"SI\" ClassView=\"Process\" "
     L"CaseName=\"Normal operation\" SpecificAttributes=\"DesignPressure;Description\"/>"},
    {kExplorer, L"GetObjectAttributes", L"<Attributes OID=\"99999\" MultipleOIDs=\"\"/>"},
    {kExplorer, L"GetUnitOptions", L"<UnitOptions OID=\"1001\" Case=\"Design\" AttrName=\"DesignPressure\" SetName=\"SI\" />"},
    {kExplorer, L"GetUnitOptions", L"<UnitOptions OID=\"1002\" Case=\"2\" AttrName=\"DesignTemperature\" SetName=\"US\" />"},
    {kExplorer, L"GetAttributeProperties",
     L"<GetAttributeProperties OID=\"1001\" Name=\"Nozzles\" CaseName=\"Design\" Index=\"0\" UnitSetName=\"US\" "
     L"ClassView=\"\"/>"},
    {kExplorer, L"GetAttributeProperties",
     L"<GetAttributeProperties OID=\"1002\" Name=\"DesignTemperature\" CaseName=\"\" Index=\"0\" UnitSetName=\"SI\" "
     L"ClassView=\"Process\"/>"},
    {kExplorer, L"GetUnreleasedData", nullptr},
    {kExplorer, L"GetUnretrievedData", nullptr},
    {kExplorer, L"GetPreRetrieveData", L"<GetPreRetrieveData OID=\"100\"/>"},
    {kExplorer, L"GetObjectHierarchy", nullptr},
    {kExplorer, L"GetDocumentHierarchy", nullptr},
    {kExplorer, L"GetUnfiledObjects", nullptr},
    {kExplorer, L"GetAllOpenEnumerations", nullptr},
    {kExplorer, L"GetComponentOpenEnumerations", nullptr},
    {kExplorer, L"QueryEnumerationOptionUsage", L"<QueryEnumerationOptionUsage EnumerationName=\"Material\" Option=\"Carbon steel\"/>"},
    {kExplorer, L"QueryEnumerationOptionUsage", L"<QueryEnumerationOptionUsage EnumerationName=\"Service\" Option=\"Nothing\"/>"},
    {kDrawing, L"DwgManagement::ListDiagramsForObject", L"<Object ServerReference=\"512\"/>"},
    {kSheets, L"ListDatasheetsByObject",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByObject><ObjectId>1001</ObjectId></ListDatasheetsByObject>"
     L"</XMLMessage>"},
    {kSheets, L"ListTemplates", L"<XMLMessage TargetId=\"App\" Status=\"\"><ListTemplates/></XMLMessage>"},
    {kSheets, L"ListDatasheetsByTemplate",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByTemplate><TemplateId>DS-PUMP</TemplateId>"
     L"<TemplateId>DS-VESSEL</TemplateId></ListDatasheetsByTemplate></XMLMessage>"},
    {kSheets, L"ListDatasheetFilters",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetFilters PageId=\"1\" FieldId=\"2\"/></XMLMessage>"},
    {kSheets, L"GetConfigurations",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetFilters PageId=\"1\" FieldId=\"2\"/></XMLMessage>"},
    {kExplorer, L"GetFolderContents", L"<GetFolderContents FolderOID=\"110\" Filter=\"\"><Broken></GetFolderContents>"},
    {kExplorer, L"NoSuchMethod", L"<X/>"},
    // Edits.
    {kExplorer, L"CreateFolder", L"<CreateFolder Class=\"AreaFolder\" DisplayName=\"Area 300 &amp; &lt;more&gt; \u00e9\" ParentOID=\"100\"/>"},
    {kExplorer, L"CreatePbsV2Container", L"<CreatePbsV2Container templateOid=\"8002\" DisplayName=\"Train C\" ParentOID=\"120\"/>"},
    {kExplorer, L"AddFolderContent", L"<AddFolderContent FolderID=\"121\"><ObjectID>1005</ObjectID><ObjectID>1002</ObjectID></AddFolderContent>"},
    {kExplorer, L"RemoveFolderContent", L"<RemoveFolderContent FolderID=\"110\"><ObjectID>1001</ObjectID></RemoveFolderContent>"},
    {kExplorer, L"PasteFolderContents",
     L"<PasteFolderContents TargetFolderID=\"121\" PasteType=\"0\"><ObjectID>1003</ObjectID><ObjectID>2001</ObjectID>"
     L"</PasteFolderContents>"},
    {kExplorer, L"PasteFolderContents",
     L"<PasteFolderContents TargetFolderID=\"120\" PasteType=\"3\" SourceFolderID=\"121\"><ObjectID>1005</ObjectID>"
     L"</PasteFolderContents>"},
    {kExplorer, L"SetObjectAttributes",
     L"<Attributes OID=\"1001\" MultipleOIDs=\"\"><Attribute Name=\"Description\" Value=\"Changed &quot;quoted&quot; &amp; new\"/>"
     L"</Attributes>"},
    {kExplorer, L"SetObjectAttributes",
     L"<Attributes OID=\"1001\" MultipleOIDs=\"1005\" UnitSet=\"US\"><Group CaseName=\"Design\"><Attribute Name=\"DesignPressure\" "
     L"Value=\"250\"/></Group></Attributes>"},
    {kExplorer, L"SetAttribUnits",
     L"<SetAttributeUnits OID=\"1001\" Case=\"Design\" AttrName=\"DesignPressure\" SetName=\"SI\" Option=\"kPa\"/>"},
    {kExplorer, L"AssertAttribute", L"<AssertAttribute OID=\"1001\" Name=\"Nozzles\" Value=\"N3\" Class=\"DrainNozzle\"/>"},
    {kExplorer, L"ChangeAttributeClass", L"<ChangeAttributeClass OID=\"1001\" Name=\"Nozzles\" Index=\"0\" Class=\"InletNozzle\"/>"},
    {kExplorer, L"RemoveAttribute", L"<RemoveAttribute OID=\"1001\" Name=\"Nozzles\" Index=\"1\"/>"},
    {kExplorer, L"AddOpenEnumerationOption", L"<AddOpenEnumerationOption EnumerationName=\"Service\" NewOption=\"Flare &lt;HP&gt;\"/>"},
    {kExplorer, L"ModifyOpenEnumerationOption",
     L"<ModifyOpenEnumerationOption EnumerationName=\"Material\" OptionToReplace=\"Carbon steel\" ReplacementOption=\"CS\"/>"},
    {kSheets, L"CreateDocuments",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><CreateDocuments CaseId=\"1\" CreateAsBuiltSummary=\"true\"><Datasheet "
     L"ObjectId=\"1001\" TemplateId=\"DS-PUMP\"/><Datasheet ObjectId=\"1002\" TemplateId=\"DS-VESSEL\"/></CreateDocuments>"
     L"</XMLMessage>"},
    {kSheets, L"CloseDocuments",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><CloseDocuments><Datasheet DocumentId=\"55\" Status=\"3\"/></CloseDocuments>"
     L"</XMLMessage>"},
    {kExplorer, L"DeleteFolder", L"<DeleteFolder FolderID=\"121\"/>"},
    {kExplorer, L"DeleteFolder", L"<DeleteFolder FolderID=\"100\"/>"},
    // What the edits changed.
    {kExplorer, L"GetSubFolders", L"<GetSubFolders FolderOID=\"0\" Depth=\"0\"/>"},
    {kExplorer, L"GetFolderContents",
     L"<GetFolderContents FolderOID=\"120\" Filter=\"\"><DataRequest><Attribute Name=\"Description\"/></DataRequest>"
     L"</GetFolderContents>"},
    {kExplorer, L"GetUnfiledObjects", nullptr},
    {kExplorer, L"GetObjectAttributes",
     L"<Attributes OID=\"1001\" MultipleOIDs=\"\" AllAttributes=\"true\" IncludeAssociations=\"true\" IncludeSystem=\"true\" "
     L"IncludeDeprecated=\"true\" ForceAttributeView=\"false\" UnitSet=\"SI\" ClassView=\"\" CaseName=\"\" "
     L"SpecificAttributes=\"\"/>"},
    {kExplorer, L"GetAllOpenEnumerations", nullptr},
    {kSheets, L"ListDatasheetsByObject",
     L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByObject><ObjectId>1001</ObjectId></ListDatasheetsByObject>"
     L"</XMLMessage>"},
};

const wchar_t* const kQueries[] = {L"//Folder[@OID='100']", L"Objects/Object[@OID='1001']/Attribute[2]",
                                   L"//Content | //Contains", L"Cases/Case"};

std::string Utf8Of(const std::wstring& text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

std::wstring Hex(HRESULT hr)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::wstring TempPath(const std::wstring& name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"tq-answers-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

std::string ReadBytes(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

// A project in the sample project's shape whose texts hold what a reader
// must get right: entities, quotes, characters beyond ASCII and beyond the
// basic plane, line ends and tabs in attributes and texts, CDATA, comments,
// blank texts, doubled identifiers, nested document folders.
std::string GeneratedProject(long objects)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- generated -->\r\n"
                      "<Project Name=\"Gen &amp; &lt;test&gt;\" ModifyViewAttributes=\"True\">\r\n"
                      "  <Cases>\n    <Case Id=\"1\" Name=\"Design\"/>\n    <Case Id=\"2\" Name=\"R&#233;vis&#xE9; \xE2\x82\xAC\"/>\n  </Cases>\n"
                      "  <UnitSets><UnitSet Name=\"SI\"><Quantity Name=\"Pressure\" Default=\"bar\">"
                      "<Option Name=\"bar\" Factor=\"1\" Offset=\"0\"/><Option Name=\"kPa\" Factor=\"100\" Offset=\"0\"/>"
                      "</Quantity></UnitSet><UnitSet Name='US'><Quantity Name='Pressure' Default='psi'>"
                      "<Option Name='psi' Factor='14.5038' Offset='0'/></Quantity></UnitSet></UnitSets>\n"
                      "  <Enumerations><Enumeration Name=\"Service\" Component=\"False\"><Option>Feed</Option>"
                      "<Option>Flare &amp; vent</Option><Option><![CDATA[Raw <cdata> & co]]></Option></Enumeration></Enumerations>\n"
                      "  <Folders>\n    <Folder OID=\"100\" Class=\"PlantFolder\" Name=\"Plant \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\">\n"
                      "      <Folder OID=\"110\" Class=\"AreaFolder\" Name=\"Area\ttab\nline\">\n";
    for (long i = 0; i < objects; ++i) xml += "        <Content OID=\"" + std::to_string(5000 + i) + "\"/>\n";
    xml += "        <Content OID=\"5000\"/><Content OID=\"424242\"/>\n      </Folder>\n"
           "      <Folder OID=\"110\" Class=\"AreaFolder\" Name=\"Second 110\"><Content OID=\"5001\"/></Folder>\n"
           "      <Folder OID=\"150\" Class=\"DocumentFolder\" Name=\"Docs\"><Content OID=\"3001\"/>"
           "<Folder OID=\"151\" Class=\"DocumentFolder\" Name=\"Inner\"><Content OID=\"3002\"/></Folder><Content OID=\"3003\"/></Folder>\n"
           "    </Folder>\n  </Folders>\n  <Objects>\n";
    for (long i = 0; i < objects; ++i) {
        const std::string n = std::to_string(5000 + i);
        const char* cls = i % 5 == 0 ? "Pipe" : i % 3 == 0 ? "Valve" : "Pump";
        xml += "    <Object OID=\"" + n + "\" Class=\"" + cls + "\" Name=\"P-" + n + (i % 4 == 0 ? " &quot;A&quot; &apos;b&apos;" : "") +
               "\" Released=\"" + (i % 2 ? "True" : "False") + "\" Retrieved=\"True\">\n"
               "      <Attribute Name=\"Tag\" Type=\"Text\" Value=\"P-" + n + "\"/>\n"
               "      <Attribute Name=\"Description\" Type=\"Text\" Value=\"Pump " + n +
               (i % 7 == 0 ? " &#10;second line&#9;tab \xC3\xA9\xC3\xA8 &lt;&gt;&amp;" : "") + "\"/>\n"
               "      <Attribute Name=\"DesignPressure\" Type=\"Number\" Quantity=\"Pressure\"><Value Case=\"1\"> " +
               std::to_string(10 + i % 9) + ".5 </Value><Value Case=\"2\">" + std::to_string(i) + "</Value></Attribute>\n"
               "      <Attribute Name=\"Service\" Type=\"Enumeration\" Enumeration=\"Service\" Value=\"" + (i % 2 ? "Feed" : "Flare &amp; vent") + "\"/>\n";
        if (i % 5 == 0) xml += "      <Contains OID=\"" + std::to_string(5001 + i) + "\"/>\n";
        xml += "      <!-- note -->\n    </Object>\n";
    }
    xml += "    <Object OID=\"5000\" Class=\"Vessel\" Name=\"Doubled\"/>\n  </Objects>\n"
           "  <Documents><Document OID=\"3001\" Class=\"PID\" Name=\"PID &amp; 1\" Released=\"True\"/>"
           "<Document OID=\"3002\" Class=\"PFD\" Name=\"PFD\" Released=\"False\"/><Document OID=\"3003\" Class=\"Report\" Name=\"R\"/></Documents>\n"
           "</Project>\r\n<!-- end -->\r\n";
    return xml;
}

const SessionCall kGeneratedSession[] = {
    {kExplorer, L"GetSubFolders", L"<GetSubFolders FolderOID=\"0\" Depth=\"0\"/>"},
    {kExplorer, L"GetFolderContents",
     L"<GetFolderContents FolderOID=\"110\" Filter=\"\"><DataRequest><Attribute Name=\"Description\"/>"
     L"<Attribute Name=\"Service\"/></DataRequest></GetFolderContents>"},
    {kExplorer, L"GetFolderContents", L"<GetFolderContents FolderOID=\"110\" Filter=\"Valve\"/>"},
    {kExplorer, L"GetFolderContents", L"<GetFolderContents FolderOID=\"110\" Pipe=\"5005\"/>"},
    {kExplorer, L"GetDocumentFolderContentDeep", L"<GetDocumentFolderContentDeep OID=\"150\"/>"},
    {kExplorer, L"GetObjectAttributes",
     L"<Attributes OID=\"5007\" MultipleOIDs=\"5000 5014\" AllAttributes=\"true\" UnitSet=\"US\"><CaseOrder><CaseId>2</CaseId>"
     L"<CaseId>1</CaseId></CaseOrder></Attributes>"},
    {kExplorer, L"GetObjectProperties", L"<GetObjectProperties OID=\"5000\" MultipleOIDs=\"5001 424242\"/>"},
    {kExplorer, L"GetUnitOptions", L"<UnitOptions OID=\"5003\" Case=\"R\u00e9vis\u00e9 \u20ac\" AttrName=\"DesignPressure\" SetName=\"US\" />"},
    {kExplorer, L"GetUnfiledObjects", nullptr},
    {kExplorer, L"GetUnreleasedData", nullptr},
    {kExplorer, L"GetAllOpenEnumerations", nullptr},
    {kExplorer, L"QueryEnumerationOptionUsage", L"<QueryEnumerationOptionUsage EnumerationName=\"Service\" Option=\"Flare &amp; vent\"/>"},
    {kExplorer, L"PasteFolderContents",
     L"<PasteFolderContents TargetFolderID=\"151\" PasteType=\"0\"><ObjectID>5007</ObjectID></PasteFolderContents>"},
    {kExplorer, L"SetObjectAttributes",
     L"<Attributes OID=\"5007\" MultipleOIDs=\"\"><Attribute Name=\"Description\" Value=\"new &#10; &amp; \u00e9\"/></Attributes>"},
    {kExplorer, L"CreateFolder", L"<CreateFolder Class=\"AreaFolder\" DisplayName=\"\u65e5\u672c\" ParentOID=\"100\"/>"},
    {kExplorer, L"GetFolderContents",
     L"<GetFolderContents FolderOID=\"151\" Filter=\"\"><DataRequest><Attribute Name=\"Description\"/></DataRequest>"
     L"</GetFolderContents>"},
};

class AnswersTest : public StandInTest
{
protected:
    void TearDown() override
    {
        for (const std::wstring& path : m_files) DeleteFileW(path.c_str());
    }

    std::wstring Write(const std::wstring& name, const std::string& bytes)
    {
        const std::wstring path = TempPath(name);
        EXPECT_TRUE(WriteBytes(path, bytes));
        m_files.push_back(path);
        return path;
    }

    // Every call's HRESULT and answer (or error description), then the
    // whole project and the queries.
    std::wstring Transcript(const SessionCall* calls, size_t count)
    {
        std::wstring out;
        for (size_t i = 0; i < count; ++i) {
            const SessionCall& call = calls[i];
            const ServiceAnswer answer = Call(call.server, call.method, call.request);
            out += L"== " + std::wstring(call.server) + L" " + call.method + L"\n" +
                   (call.request ? call.request : L"(no request)") + L"\n" + Hex(answer.hr) + L"\n";
            if (SUCCEEDED(answer.hr)) {
                out += answer.response + L"\n";
            } else {
                ComPtr<IErrorInfo> info;
                ScopedBstr description;
                if (GetErrorInfo(0, info.Receive()) == S_OK && info) info->GetDescription(description.Receive());
                out += (description.Get() ? std::wstring(description.Get()) : std::wstring(L"(no error object)")) + L"\n";
            }
        }
        out += L"== ProjectXml\n" + ProjectXml() + L"\n";
        for (const wchar_t* query : kQueries) out += L"== QueryProject " + std::wstring(query) + L"\n" + Query(query) + L"\n";
        return out;
    }

    void Compare(const wchar_t* name, const std::wstring& transcript)
    {
        const std::wstring path = std::wstring(TQ_ANSWERS_DIR) + L"\\" + name + L".txt";
        const std::string actual = Utf8Of(transcript);
        const char* record = getenv("TQ_RECORD_ANSWERS");
        if (record && *record) {
            ASSERT_TRUE(WriteBytes(path, actual)) << "could not write " << Narrow(path);
            return;
        }
        const std::string expected = ReadBytes(path);
        ASSERT_FALSE(expected.empty()) << "no recorded answers in " << Narrow(path);
        if (expected == actual) return;
        size_t at = 0;
        while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
        const size_t from = at > 200 ? at - 200 : 0;
        FAIL() << "the answers differ from the recorded ones at byte " << at << " of " << expected.size() << "\nrecorded: ..."
               << expected.substr(from, 400) << "\nnow:      ..." << actual.substr(from, 400);
    }

private:
    std::vector<std::wstring> m_files;
};

TEST_F(AnswersTest, TheSampleProjectIsAnsweredAsTheDocumentAnsweredIt)
{
    Compare(L"sample", Transcript(kSession, std::size(kSession)));
}

TEST_F(AnswersTest, AGeneratedProjectIsAnsweredAsTheDocumentAnsweredItFromUtf8AndUtf16Files)
{
    const std::string project = GeneratedProject(60);
    ScopedBstr utf8(Write(L"generated.xml", project).c_str());
    ASSERT_EQ(S_OK, workspace->put_ProjectFile(utf8.Get()));
    Compare(L"generated", Transcript(kGeneratedSession, std::size(kGeneratedSession)));

    // The same project as UTF-16: the same answers.
    const int length = MultiByteToWideChar(CP_UTF8, 0, project.data(), static_cast<int>(project.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, project.data(), static_cast<int>(project.size()), wide.data(), length);
    const size_t declaration = wide.find(L"UTF-8");
    wide.replace(declaration, 5, L"UTF-16");
    ScopedBstr utf16(Write(L"generated16.xml", Utf16File(wide)).c_str());
    ASSERT_EQ(S_OK, workspace->put_ProjectFile(utf16.Get()));
    Compare(L"generated", Transcript(kGeneratedSession, std::size(kGeneratedSession)));
}

} // namespace
