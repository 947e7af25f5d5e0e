// Project files as they come: each encoding a file may have, files that
// are not well-formed, too large for memory, or whose identifiers are
// doubled or dangling, empty folders and folders of very many objects.
// Every one is answered as the search of the whole project answers it.
#include "standinclient.h"

#include <psapi.h>

#include <string>

namespace {

// Writes project files into the temporary folder, loads each through the workspace's ProjectFile
// property and compares what the explorer service then answers. WriteFile makes the file and notes
// its path, Load hands the path over, Contents asks for one folder, and TearDown deletes what was
// noted. A load replaces the project that later requests are answered from, so the tests load
// first and ask afterwards. The tests of failing loads take the whole project's XML beforehand and
// expect the same text afterwards.
class ProjectFilesTest : public StandInTest
{
protected:
    // GoogleTest runs this after a failed ASSERT too, since that just returns from the test body,
    // so a test that stops halfway leaves no file of many megabytes behind.
    void TearDown() override
    {
        for (const std::wstring& path : m_files) DeleteFileW(path.c_str());
    }

    // A file of the temporary folder holding `bytes`, its name unique to this
    // process (the two widths' tests run at the same time).
    std::wstring WriteFile(const std::string& name, const std::string& bytes)
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        // GetTempPathW ends the folder with a backslash, so the name follows directly. Two files
        // of one name in one process would overwrite each other, hence a different name for each
        // case.
        const std::wstring path = std::wstring(folder) + L"tq-projects-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  Widen(name) + L".xml";
        // Share mode 0 shuts every other opener out while the handle is open, so the file must be
        // closed before its path is given to Load. CREATE_ALWAYS empties a file left by an earlier
        // process with the same identifier.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in
        // a function that returns a path.
        EXPECT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        // The leading colons matter: inside this class the plain name WriteFile finds the member,
        // which hides the Windows function.
        EXPECT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(file);
        m_files.push_back(path);
        return path;
    }

    HRESULT Load(const std::wstring& path)
    {
        ScopedBstr file(path.c_str());
        return workspace->put_ProjectFile(file.Get());
    }

    // An object without a Description comes back as an empty element: in the doubtful project
    // below, object 8 has none while object 9 shows its first one.
    ServiceAnswer Contents(long folder)
    {
        const std::wstring request = L"<GetFolderContents FolderOID=\"" + std::to_wstring(folder) +
                                     L"\" Filter=\"\"><DataRequest><Attribute Name=\"Description\"/></DataRequest>"
                                     L"</GetFolderContents>";
        return Explorer(L"GetFolderContents", request.c_str());
    }

private:
    std::vector<std::wstring> m_files;
};

TEST_F(ProjectFilesTest, EveryEncodingAFileMayHaveLoadsTheSameProject)
{
    // A folder named "Équipe" in each form.
    const std::string body = "<Project Name=\"Encodings\"><Folders><Folder OID=\"1\" Class=\"AreaFolder\" Name=\"";
    // The text is cut around its first letter so that each case can put in its own bytes for it.
    // The rest is ASCII, the same bytes in UTF-8 and Latin-1.
    const std::string rest = "quipe\"/></Folders><Objects/></Project>";
    struct Case
    {
        // Also part of the file's name, so it must hold no character a file name may not.
        const char* name;
        std::string bytes;
    };
    // The accented letter tells the encodings apart: bytes C3 89 in UTF-8, the single byte C9 in
    // Latin-1, the unit 00C9 in UTF-16. With neither mark nor declaration, XML's default of UTF-8
    // applies.
    const Case cases[] = {
        {"utf8-plain", body + "\xC3\x89" + rest},
        {"utf8-declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body + "\xC3\x89" + rest},
        {"utf8-bom", "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='yes'?>" + body + "\xC3\x89" + rest},
        {"utf16-bom", Utf16File(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n" + Widen(body) + L"\u00C9" + Widen(rest))},
        {"latin1-declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body + "\xC9" + rest},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Must be an ASSERT: all cases expect one answer, so after a failed load the project of
        // the case before would still pass the comparison.
        ASSERT_EQ(S_OK, Load(WriteFile(test.name, test.bytes)));
        // Parent 0 stands for the project itself, so its top-level folders are listed.
        EXPECT_EQ(L"<Folders ParentOID=\"0\"><Folder OID=\"1\" Class=\"AreaFolder\" Name=\"\u00C9quipe\" HasSubFolders=\"False\"/>"
                  L"</Folders>",
                  Explorer(L"GetSubFolders", L"<GetSubFolders FolderOID=\"0\" Depth=\"1\"/>").response);
    }
}

TEST_F(ProjectFilesTest, AFileThatIsNotWellFormedGivesTheParsersReasonAndKeepsTheProject)
{
    const std::wstring before = ProjectXml();
    // Project is closed while Folders is still open, a mismatch every XML parser has to reject.
    const std::wstring path = WriteFile("broken", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project>\n  <Folders>\n</Project>\n");
    EXPECT_EQ(TQSI_E_BADPROJECT, Load(path));
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(L"TQStandIns.Workspace", error->source);
    // The wording after this lead is the parser's own, so the test asks for the lead at position 0
    // and for something after it, not for a fixed text.
    const std::wstring lead = L"The project file \"" + path + L"\" could not be read: ";
    EXPECT_EQ(0u, error->description.find(lead)) << Narrow(error->description);
    EXPECT_GT(error->description.size(), lead.size()) << "the parser's reason follows";
    EXPECT_EQ(before, ProjectXml());
}

TEST_F(ProjectFilesTest, AFileTooLargeForMemoryFailsWithOutOfMemoryAndKeepsTheProject)
{
    const std::wstring before = ProjectXml();
    // Creating the small file first puts its path on the list that TearDown deletes; the block
    // below then opens the same file and stretches it.
    const std::wstring path = WriteFile("huge", "<Project>");
    {
        // Beyond any text a BSTR holds: a sparse file of 1.5 GB.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        LARGE_INTEGER size;
        // 1536 times 2^20 is 1,610,612,736 bytes, which the message gives in millions, rounded to
        // 1611 MB. It is above the 2^30 - 1 bytes that ReadableProjectSize accepts whatever the
        // memory.
        size.QuadPart = 1536ll << 20;
        EXPECT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
        // Moving the pointer past the end does not lengthen a file; this call does, at the
        // pointer's place, so the two must stay in this order.
        EXPECT_TRUE(SetEndOfFile(file));
        CloseHandle(file);
    }
    EXPECT_EQ(E_OUTOFMEMORY, Load(path));
    ExpectError(L"TQStandIns.Workspace",
                L"The project file \"" + path + L"\" (1611 MB) is too large for the memory this process has left");
    EXPECT_EQ(before, ProjectXml());
}

// Folder 10 and object 7 occur twice, folder 11 names an object 99 that does not exist, and object
// 9 has two Description attributes. 99 is still the highest identifier in the text, and the first
// copy pasted into this project gets 100.
const char kDoubtfulProject[] =
    "<Project Name=\"Doubtful\"><Cases><Case Id=\"1\" Name=\"Design\"/></Cases>"
    "<Folders>"
    "<Folder OID=\"10\" Class=\"AreaFolder\" Name=\"Doubled\"><Content OID=\"7\"/></Folder>"
    "<Folder OID=\"11\" Class=\"AreaFolder\" Name=\"Dangling\"><Content OID=\"8\"/><Content OID=\"99\"/><Content OID=\"9\"/></Folder>"
    "<Folder OID=\"12\" Class=\"AreaFolder\" Name=\"Empty\"/>"
    "<Folder OID=\"10\" Class=\"AreaFolder\" Name=\"Second folder 10\"><Content OID=\"9\"/></Folder>"
    "</Folders>"
    "<Objects>"
    "<Object OID=\"7\" Class=\"Pump\" Name=\"First\"><Attribute Name=\"Description\" Type=\"Text\" Value=\"one\"/></Object>"
    "<Object OID=\"7\" Class=\"Vessel\" Name=\"Second\"><Attribute Name=\"Description\" Type=\"Text\" Value=\"two\"/></Object>"
    "<Object OID=\"8\" Class=\"Pump\" Name=\"Eight\"/>"
    "<Object OID=\"9\" Class=\"Pump\" Name=\"Nine\"><Attribute Name=\"Description\" Type=\"Text\" Value=\"a\"/>"
    "<Attribute Name=\"Description\" Type=\"Text\" Value=\"b\"/></Object>"
    "</Objects></Project>";

TEST_F(ProjectFilesTest, DoubledDanglingAndMissingIdentifiersAreAnsweredAsASearchFindsThem)
{
    ASSERT_EQ(S_OK, Load(WriteFile("doubtful", kDoubtfulProject)));
    struct Case
    {
        long folder;
        const wchar_t* answer;
    };
    const Case cases[] = {
        // The first of two objects and of two folders with one identifier.
        {10, L"<FolderContents FolderOID=\"10\" Filter=\"\"><Object OID=\"7\" Class=\"Pump\" Name=\"First\">"
             L"<Attribute Name=\"Description\" Value=\"one\"/></Object></FolderContents>"},
        // An entry naming no object is left out; the first of two attributes answers.
        {11, L"<FolderContents FolderOID=\"11\" Filter=\"\"><Object OID=\"8\" Class=\"Pump\" Name=\"Eight\"/>"
             L"<Object OID=\"9\" Class=\"Pump\" Name=\"Nine\"><Attribute Name=\"Description\" Value=\"a\"/></Object>"
             L"</FolderContents>"},
        {12, L"<FolderContents FolderOID=\"12\" Filter=\"\"/>"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.folder);
        const ServiceAnswer answer = Contents(test.folder);
        EXPECT_EQ(S_OK, answer.hr);
        EXPECT_EQ(test.answer, answer.response);
    }
    // Folder 13 is in no part of the file: unlike the empty folder 12, which gives an empty
    // answer, it is an error.
    EXPECT_EQ(TQSI_E_NOTFOUND, Contents(13).hr);
    ExpectError(L"TQDBExplorerSvcs.Main", L"There is no folder 13");
    // Looked up by identifier instead of through a folder, 7 must give the same first object. It
    // counts as filed because the first folder 10 has an entry for it.
    const ServiceAnswer properties = Explorer(L"GetObjectProperties", L"<GetObjectProperties OID=\"7\" MultipleOIDs=\"\"/>");
    EXPECT_TRUE(Contains(properties.response, L"<Object OID=\"7\" Class=\"Pump\" Name=\"First\"")) << Narrow(properties.response);
    EXPECT_TRUE(Contains(properties.response, L"Filed=\"True\"")) << Narrow(properties.response);
}

TEST_F(ProjectFilesTest, CopiesPastedInOneRequestAreFoundAndFiledAtOnce)
{
    ASSERT_EQ(S_OK, Load(WriteFile("paste", kDoubtfulProject)));
    const ServiceAnswer pasted =
        Explorer(L"PasteFolderContents", L"<PasteFolderContents TargetFolderID=\"12\" PasteType=\"0\"><ObjectID>8</ObjectID>"
                                         L"<ObjectID>8</ObjectID><ObjectID>7</ObjectID></PasteFolderContents>");
    ASSERT_EQ(S_OK, pasted.hr);
    // Identifiers are given out in the order of the request. Object 8 is named twice and gets two
    // copies, 100 and 101; 102 is copied from the first object 7, attribute included.
    EXPECT_EQ(L"<PasteFolderContents TargetFolderID=\"12\"><Object OID=\"100\" From=\"8\"/><Object OID=\"101\" From=\"8\"/>"
              L"<Object OID=\"102\" From=\"7\"/></PasteFolderContents>",
              pasted.response);
    EXPECT_EQ(L"<FolderContents FolderOID=\"12\" Filter=\"\"><Object OID=\"100\" Class=\"Pump\" Name=\"Eight (copy)\"/>"
              L"<Object OID=\"101\" Class=\"Pump\" Name=\"Eight (copy)\"/><Object OID=\"102\" Class=\"Pump\" Name=\"First (copy)\">"
              L"<Attribute Name=\"Description\" Value=\"one\"/></Object></FolderContents>",
              Contents(12).response);
    // Moved within one folder: taken out and filed again, at the end.
    ASSERT_EQ(S_OK, Explorer(L"PasteFolderContents", L"<PasteFolderContents TargetFolderID=\"11\" PasteType=\"3\" "
                                                     L"SourceFolderID=\"11\"><ObjectID>8</ObjectID></PasteFolderContents>").hr);
    // The folder held 8, 99 and 9. Moving 8 puts it behind 9, and the dangling 99 stays out of the
    // answer.
    EXPECT_EQ(L"<FolderContents FolderOID=\"11\" Filter=\"\"><Object OID=\"9\" Class=\"Pump\" Name=\"Nine\">"
              L"<Attribute Name=\"Description\" Value=\"a\"/></Object><Object OID=\"8\" Class=\"Pump\" Name=\"Eight\"/>"
              L"</FolderContents>",
              Contents(11).response);
    // Taken out of the folder again: no longer filed anywhere.
    ASSERT_EQ(S_OK, Explorer(L"RemoveFolderContent", L"<RemoveFolderContent FolderID=\"12\"><ObjectID>101</ObjectID>"
                                                     L"</RemoveFolderContent>").hr);
    // Folder 12 was the one place where 101 was filed. The object itself outlives its entry, so
    // its properties can still be asked for.
    EXPECT_TRUE(Contains(Explorer(L"GetObjectProperties", L"<GetObjectProperties OID=\"101\" MultipleOIDs=\"\"/>").response,
                         L"Filed=\"False\""));
}

TEST_F(ProjectFilesTest, AFolderOfAHundredThousandObjectsWithLongNamesIsListedWhole)
{
    const long count = 100000;
    const std::string longName(300, 'N');
    std::string project = "<Project Name=\"Large\"><Folders><Folder OID=\"1\" Class=\"AreaFolder\" Name=\"All\">";
    for (long i = 0; i < count; ++i) project += "<Content OID=\"" + std::to_string(1000 + i) + "\"/>";
    project += "</Folder></Folders><Objects>";
    for (long i = 0; i < count; ++i) {
        project += "<Object OID=\"" + std::to_string(1000 + i) + "\" Class=\"Pump\" Name=\"" + longName + std::to_string(i) + "\"/>";
    }
    project += "</Objects></Project>";
    ASSERT_EQ(S_OK, Load(WriteFile("large", project)));
    project = std::string();
    const ServiceAnswer answer = Contents(1);
    ASSERT_EQ(S_OK, answer.hr);
    size_t rows = 0;
    // The space in the search text matters: it keeps a longer element name such as Objects from
    // being counted.
    for (size_t at = answer.response.find(L"<Object "); at != std::wstring::npos; at = answer.response.find(L"<Object ", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(static_cast<size_t>(count), rows);
    const std::wstring wideName = Widen(longName);
    EXPECT_EQ(0u, answer.response.find(L"<FolderContents FolderOID=\"1\" Filter=\"\"><Object OID=\"1000\" Class=\"Pump\" Name=\"" +
                                       wideName + L"0\"/><Object OID=\"1001\" "));
    // The last of 100,000 objects counted from 1000 is 100999, and its name ends in the index
    // 99999.
    const std::wstring last = L"<Object OID=\"100999\" Class=\"Pump\" Name=\"" + wideName + L"99999\"/></FolderContents>";
    // Guards the subtraction below: with a shorter answer the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(answer.response.size(), last.size());
    EXPECT_EQ(last, answer.response.substr(answer.response.size() - last.size()));
}

// Memory committed to this process alone. The result is signed so that a difference of two
// readings may fall below zero.
long long PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory));
    return static_cast<long long>(memory.PagefileUsage);
}

TEST_F(ProjectFilesTest, EditsLetGoOfTheProjectsTheyReplace)
{
    // 10^4 objects: each edit replaces a document of some 40 MB, which the
    // process would not hold thirty times over if they were kept.
    std::string project = "<Project Name=\"Edited\"><Folders><Folder OID=\"1\" Class=\"AreaFolder\" Name=\"All\"/></Folders><Objects>";
    for (long i = 0; i < 10000; ++i) {
        project += "<Object OID=\"" + std::to_string(1000 + i) + "\" Class=\"Pump\" Name=\"P-" + std::to_string(i) +
                   "\"><Attribute Name=\"Description\" Type=\"Text\" Value=\"pump\"/></Object>";
    }
    project += "</Objects></Project>";
    ASSERT_EQ(S_OK, Load(WriteFile("edited", project)));
    const std::wstring add = L"<AddFolderContent FolderID=\"1\"><ObjectID>1000</ObjectID></AddFolderContent>";
    // One edit goes ahead of the first reading, so that what the first edit sets up once is not
    // counted as growth.
    ASSERT_EQ(S_OK, Explorer(L"AddFolderContent", add.c_str()).hr);
    const long long before = PrivateBytes();
    for (long i = 1; i < 30; ++i) {
        const std::wstring request = L"<AddFolderContent FolderID=\"1\"><ObjectID>" + std::to_wstring(1000 + i) +
                                     L"</ObjectID></AddFolderContent>";
        ASSERT_EQ(S_OK, Explorer(L"AddFolderContent", request.c_str()).hr);
        // Each edit's lookups built tables for its copy of the project.
        ASSERT_EQ(S_OK, Contents(1).hr);
    }
    // 29 edits follow the first reading. Were their documents of some 40 MB kept, growth would be
    // near 1160 MB; the bound of 300 MB leaves room for the allocator to hold on to a few.
    EXPECT_LT(PrivateBytes() - before, 300ll << 20) << "replaced projects are still held";
    const ServiceAnswer answer = Contents(1);
    // The last object filed must show, or the memory figure could come from edits that did
    // nothing.
    EXPECT_TRUE(Contains(answer.response, L"<Object OID=\"1029\" Class=\"Pump\" Name=\"P-29\">"));
}

} // namespace
