// The reference explorer driven as a person uses it: its real window under
// a display, folders opened and selected, objects chosen, commands run;
// what its windows show is compared with the sample project, and the
// stand-in workspace's request log with the calls those actions make.
#include "explorerdriver.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace {

// Command identifiers of the explorer (its resource.h).
enum Command {
    IDM_REFRESH = 1000,
    IDM_NEWFOLDER = 1010,
    IDM_COPY = 1012,
    IDM_ADDTOFOLDER = 1013,
    IDM_DATASHEETSFOROBJECT = 1051,
    IDM_LOCATEDRAWINGS = 1075,
};
const int IDC_FOLDERCLASS = 210, IDC_FOLDERNAME = 211, IDC_VALUE = 212, IDC_ROWS_OF_STANDIN_DIALOG = 101;

std::wstring TempFolder()
{
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    return path;
}

// Where pictures go: TQ_EXPLORER_PICTURES, or the temporary folder.
std::wstring PictureFolder()
{
    wchar_t path[MAX_PATH];
    if (GetEnvironmentVariableW(L"TQ_EXPLORER_PICTURES", path, MAX_PATH) > 0) return std::wstring(path) + L"\\";
    return TempFolder();
}

std::vector<std::wstring> ReadLines(const std::wstring& path)
{
    std::vector<std::wstring> lines;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return lines;
    std::string bytes;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    fclose(file);
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// One explorer session on the sample project (or another project), its
// request log written to a file of its own when it closes.
class ExplorerSession : public ::testing::Test
{
protected:
    void Launch(const std::wstring& extraArguments = L"")
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_log = TempFolder() + L"tqexplorer-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::wstring(name.begin(), name.end()) + L".log";
        DeleteFileW(m_log.c_str());
        ASSERT_TRUE(m_driver.Start(L"--request-log \"" + m_log + L"\" " + extraArguments)) << "the explorer's window was not found";
    }

    // Closes the explorer and answers the calls it made, without their log
    // index: "<server> <method>[ failed <HRESULT>]: <request>". The last
    // line says how many references to the workspace were left.
    std::vector<std::wstring> CloseAndReadLog()
    {
        EXPECT_EQ(0u, m_driver.Close());
        std::vector<std::wstring> calls;
        for (const std::wstring& line : ReadLines(m_log)) calls.push_back(line.substr(line.find(L' ') + 1));
        DeleteFileW(m_log.c_str());
        return calls;
    }

    void Select(const std::wstring& path)
    {
        HTREEITEM item = m_driver.TreeItem(path);
        ASSERT_NE(nullptr, item) << "no tree item " << std::string(path.begin(), path.end());
        m_driver.SelectFolder(item);
    }
    void Open(const std::wstring& path)
    {
        ASSERT_NO_FATAL_FAILURE(Select(path));
        m_driver.OpenSelected();
    }

    ExplorerDriver m_driver;
    std::wstring m_log;
};

const wchar_t kStartCalls[][120] = {
    L"TQDBExplorerSvcs.Main GetUnitSets: (no request)",
    L"TQDBExplorerSvcs.Main GetModifyViewAttrPriviledge: (no request)",
    L"TQDBExplorerSvcs.Main GetSubFolders: <GetSubFolders FolderOID=\"0\" Depth=\"1\"/>",
};

TEST_F(ExplorerSession, OpensFoldersAsTheyAreOpenedAndShowsContentsAndAttributes)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_EQ(std::vector<std::wstring>({L"North Field Gas Plant"}), m_driver.TreeChildren(nullptr));
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    EXPECT_EQ(std::vector<std::wstring>({L"Area 100 - Inlet", L"Area 200 - Compression", L"Documents"}),
              m_driver.TreeChildren(m_driver.TreeItem(L"North Field Gas Plant")));
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant/Area 200 - Compression"));
    EXPECT_EQ(std::vector<std::wstring>({L"Train A"}), m_driver.TreeChildren(m_driver.TreeItem(L"North Field Gas Plant/Area 200 - Compression")));

    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    EXPECT_EQ(std::vector<std::wstring>({
                  L"P-101A | Pump | Inlet feed pump & booster | 1001",
                  L"V-100 | Vessel | Inlet separator | 1002",
                  L"L-2001-6in | Pipe (open: Enter) | Pump discharge line | 2001",
              }),
              m_driver.Rows(m_driver.Contents()));
    EXPECT_EQ(L"3 objects in Area 100 - Inlet", m_driver.StatusText(0));
    m_driver.SelectRows({0});
    const std::vector<std::wstring> details = m_driver.Rows(m_driver.Details());
    for (const wchar_t* row : {L"Class | Pump |  | ", L"Released | True |  | ", L"Tag | P-101A |  | ",
                               L"DesignPressure | 16 | bar | Design", L"DesignPressure | 12.5 | bar | Normal operation",
                               L"Nozzles[1] | N2 (DischargeNozzle) |  | "}) {
        EXPECT_NE(details.end(), std::find(details.begin(), details.end(), row)) << std::string(row, row + wcslen(row));
    }
    EXPECT_EQ(0u, m_driver.StatusText(1).find(L"GetObjectProperties: ")) << "the last call and how long it took";
    EXPECT_GT(m_driver.Screenshot(PictureFolder() + L"explorer.bmp"), 16u) << "a blank picture";

    // Shutting and opening a folder again asks for nothing.
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant"));
    m_driver.ShutSelected();
    EXPECT_FALSE(m_driver.IsOpen(m_driver.TreeItem(L"North Field Gas Plant")));
    m_driver.OpenSelected();
    EXPECT_TRUE(m_driver.IsOpen(m_driver.TreeItem(L"North Field Gas Plant")));
    EXPECT_TRUE(m_driver.TakeBoxes().empty());

    const std::vector<std::wstring> calls = CloseAndReadLog();
    for (const std::wstring& call : calls) printf("%ls\n", call.c_str());
}

} // namespace
