// The stand-ins' project file reader on its own: the text it hands to the
// parser for each encoding a file may have (or none, when the parser is to
// read the file itself), and the largest file it reads, with the memory
// figure given. Through the workspace these cases give the same project
// either way, since the parser's own reading is the fallback.
#include "standinclient.h"

#include "../../standins/xmlfile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace {

// A file of the temporary folder holding `bytes`, named for this process and
// case (the two widths' tests run at the same time); removed at the end.
class ProjectFile
{
public:
    ProjectFile(const char* name, const std::string& bytes)
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        m_path = std::wstring(folder) + L"tq-reader-" + std::to_wstring(GetCurrentProcessId()) + L"-" + Widen(name) + L".xml";
        HANDLE file = CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(file);
    }
    ~ProjectFile() { DeleteFileW(m_path.c_str()); }
    ProjectFile(const ProjectFile&) = delete;
    ProjectFile& operator=(const ProjectFile&) = delete;
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

const char kBody[] = "<Project Name=\"E\"><Folders><Folder OID=\"1\" Name=\"";
const char kRest[] = "quipe\"/></Folders></Project>";
const wchar_t kText[] = L"<Project Name=\"E\"><Folders><Folder OID=\"1\" Name=\"\u00C9quipe\"/></Folders></Project>";

struct EncodingCase
{
    const char* name;
    std::string bytes;
    bool read;          // false: left to the parser
    std::wstring text;  // what the parser is handed: the declaration blanked out
};

TEST(ProjectFileReader, HandsTheParserTheTextOfEachEncodingOrLeavesTheFileToIt)
{
    const std::string body = kBody, rest = kRest;
    const std::string utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string bomDeclaration = "<?xml version='1.0' encoding='utf-8' standalone='yes'?>";
    const std::wstring utf16Declaration = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    const EncodingCase cases[] = {
        {"utf8-plain", body + "\xC3\x89" + rest, true, kText},
        {"utf8-declared", utf8Declaration + "\n" + body + "\xC3\x89" + rest, true,
         std::wstring(utf8Declaration.size(), L' ') + L"\n" + kText},
        {"utf8-bom", "\xEF\xBB\xBF" + bomDeclaration + body + "\xC3\x89" + rest, true,
         std::wstring(bomDeclaration.size(), L' ') + kText},
        {"utf8-bom-undeclared", "\xEF\xBB\xBF" + body + "\xC3\x89" + rest, true, kText},
        {"utf16-bom", Utf16File(utf16Declaration + L"\r\n" + kText), true,
         std::wstring(utf16Declaration.size(), L' ') + L"\r\n" + kText},
        {"utf16-bom-undeclared", Utf16File(kText), true, kText},
        {"latin1-declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body + "\xC9" + rest, false, L""},
        {"latin1-undeclared", body + "\xC9" + rest, false, L""},
        {"utf16-declared-utf8", Utf16File(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + std::wstring(kText)), false, L""},
        {"utf16-odd-length", Utf16File(kText) + "x", false, L""},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProjectFile file(c.name, c.bytes);
        const std::optional<ScopedBstr> text = ReadXmlFileText(file.Path());
        ASSERT_EQ(c.read, text.has_value());
        if (!text) continue;
        EXPECT_EQ(c.text, std::wstring(text->Get(), text->Length()));
    }
}

TEST(ProjectFileReader, AFileThatCannotBeOpenedIsLeftToTheParser)
{
    EXPECT_FALSE(ReadXmlFileText(L"C:\\tq-reader-no-such-folder\\none.xml").has_value());
}

// The largest file read is 2^30 - 1 bytes, whatever the memory; below that,
// the memory left decides (a document takes at most 24 bytes of memory per
// byte of its file, in either width).
TEST(ProjectFileReader, ReadsFilesBelowTwoToTheThirtyBytesThatFitInTheMemoryLeft)
{
    struct SizeCase
    {
        unsigned long long fileBytes, memoryLeft;
        bool readable;
    };
    const unsigned long long plenty = ~0ull;
    const SizeCase cases[] = {
        {(1ull << 30) - 1, plenty, true},
        {1ull << 30, plenty, false},
        {(1ull << 31) - 1, plenty, false},
        {0, plenty, true},
        {1000, 24 * 1000, true},
        {1000, 0, false},
        {1000, 999, false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileBytes) + " bytes, " + std::to_string(c.memoryLeft) + " left");
        EXPECT_EQ(c.readable, ReadableProjectSize(c.fileBytes, c.memoryLeft));
    }
    EXPECT_GT(MemoryLeft(), 0ull);
}

// The stand-ins' own tree of a project takes at most twice its file's size
// (bench/scale measures 1.3 to 1.8 times), whatever the file's size: a
// 460 MB project of a million objects is taken by a 32-bit process that has
// a gigabyte left, which the MSXML document (16 times the file) never was.
TEST(ProjectFileReader, TakesAProjectWhoseTreeFitsInTheMemoryLeft)
{
    struct SizeCase
    {
        unsigned long long fileBytes, memoryLeft;
        bool fits;
    };
    const SizeCase cases[] = {
        {460000000, 920000000, true},
        {460000000, 919999999, false},
        {3ull << 30, 6ull << 30, true},
        {0, 0, true},
        {1, 1, false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileBytes) + " bytes, " + std::to_string(c.memoryLeft) + " left");
        EXPECT_EQ(c.fits, ProjectModelFits(c.fileBytes, c.memoryLeft));
    }
}

} // namespace
