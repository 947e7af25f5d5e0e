// The reference explorer driven as a person uses it: its real window under
// a display, folders opened and selected, objects chosen, commands run;
// what its windows show is compared with the sample project, and the
// stand-in workspace's request log with the calls those actions make.
#include "explorerdriver.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Command identifiers of the explorer (its resource.h).
enum Command {
    // These numbers are sent to the explorer, a separate process, as bare command identifiers. The
    // compiler cannot check them against its resource.h, so a changed identifier there has to be
    // changed here too, or a case runs another command or none.
    IDM_REFRESH = 1000,
    IDM_EXIT = 1001,
    IDM_NEWFOLDER = 1010,
    IDM_DELETEFOLDER = 1011,
    IDM_COPY = 1012,
    IDM_ADDTOFOLDER = 1013,
    IDM_REMOVEFROMFOLDER = 1014,
    // The base of the paste commands: a command is this number plus the paste type that goes into
    // the request. Pasting adds 0, 1 and 2 to it; IDM_PASTE_MOVE is 1020 + 3, and its request
    // carries PasteType="3".
    IDM_PASTE_COPY = 1020,
    IDM_PASTE_MOVE = 1023,
    IDM_NEWPBSCONTAINER = 1030,
    IDM_EDITVALUE = 1040,
    IDM_CHANGEUNIT = 1041,
    IDM_ADDVECTORITEM = 1042,
    IDM_REMOVEVECTORITEM = 1043,
    IDM_LISTDATASHEETS = 1050,
    IDM_DATASHEETSBYTYPE = 1052,
    IDM_DATASHEETSFOROBJECT = 1051,
    IDM_OPENITEM = 1080,
    // The first of a run of commands that follows the order of GetUnitSets's answer. Adding 1
    // chooses the second set, US in the sample project.
    IDM_UNITSET_FIRST = 1100,
    IDM_ENUMERATIONS = 1060,
    IDM_OBJECTHIERARCHY = 1070,
    IDM_DOCUMENTHIERARCHY = 1071,
    IDM_UNRELEASED = 1072,
    IDM_UNRETRIEVED = 1073,
    IDM_UNFILED = 1074,
    IDM_LOCATEDRAWINGS = 1075,
};
// Dialogs share these controls, so a field's meaning depends on the dialog that is up.
// IDC_FOLDERNAME serves the New folder and the New PBS container dialog. IDC_VALUE takes an
// attribute's value, a graphic's number in Locate drawings, and lists the possible units when a
// unit is changed. IDC_UNIT holds a unit, or the class of a vector item.
const int IDC_FOLDERCLASS = 210, IDC_FOLDERNAME = 211, IDC_VALUE = 212, IDC_UNIT = 213, IDC_TEMPLATE = 214;
const int IDC_OPTIONS = 215, IDC_OPTIONTEXT = 216, IDC_ADDOPTION = 217, IDC_REPLACEOPTION = 218, IDC_OPTIONUSAGE = 219;

// The path ends in a backslash, as GetTempPathW gives it, so callers append a file name directly.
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
    // GetEnvironmentVariableW answers 0 for a variable that is not set, and that leads to the
    // temporary folder. The backslash is added here so that both results can be joined to a file
    // name in the same way.
    if (GetEnvironmentVariableW(L"TQ_EXPLORER_PICTURES", path, MAX_PATH) > 0) return std::wstring(path) + L"\\";
    return TempFolder();
}

// Declared ahead of its definition because ExpectPictureShows, which comes first, reads the kit's
// record with it.
std::vector<std::wstring> ReadLines(const std::wstring& path);

// What a picture of the kit shows, read back from the window pictured: the
// status bar's parts (the call's time masked, it differs from run to run)
// and the texts of a box shown over it. make screenshots records them
// beside each picture (kit/pictures/<name>.txt); every other run compares
// the same state's texts with that record, so a picture that no longer
// shows what the explorer shows fails here, whatever the rendering.
std::vector<std::wstring> PicturedTexts(ExplorerDriver& driver, const std::vector<std::wstring>& box)
{
    std::vector<std::wstring> texts;
    // Part 0 counts the objects shown, part 1 names the call last waited for with its time, and
    // part 2 tells the outcome of the last command.
    for (int part = 0; part < 3; ++part) {
        std::wstring text = driver.StatusText(part);
        std::wstring masked;
        for (size_t i = 0; i < text.size(); ++i) {
            const bool digit = text[i] >= L'0' && text[i] <= L'9';
            // Digits are masked in part 1 alone, since the object identifiers and counts in the
            // other parts have to be the same in each run. A run of digits becomes a single #, so
            // times of different length compare equal: 7 and 134 both give #, and 12.5 gives #.#.
            if (part == 1 && digit) {
                if (masked.empty() || masked.back() != L'#') masked += L'#';
            } else {
                masked += text[i];
            }
        }
        texts.push_back(L"status " + std::to_wstring(part) + L": " + masked);
    }
    for (const std::wstring& text : box) {
        // Splits the text at its line ends. The test is <= so that an empty text still gives one
        // "box: " line and a closing line end gives a last empty one. For "A\r\nB", of length 4,
        // start goes 0, 3, 6: two lines are added, and 6 > 4 ends the loop.
        for (size_t start = 0; start <= text.size();) {
            size_t end = text.find(L"\r\n", start);
            if (end == std::wstring::npos) end = text.size();
            texts.push_back(L"box: " + text.substr(start, end - start));
            start = end + 2;
        }
    }
    return texts;
}

// Writes UTF-8 with a line end after the last line as well, the form that ReadLines takes apart
// again. An empty list gives an empty file, and a file that cannot be opened is passed over
// without a message.
void WriteLines(const std::wstring& path, const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\r\n";
    // The first call only measures: with no output buffer it answers the number of bytes needed.
    // The length of the text is passed explicitly, so no terminating null is counted or written.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    // Binary mode keeps the line ends as they are; text mode would turn each "\r\n" into "\r\r\n",
    // and ReadLines would then leave a stray "\r" at the end of the lines.
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// Records the texts beside a picture taken for the kit, or compares them
// with the record of the kit's picture.
void ExpectPictureShows(const wchar_t* name, const std::vector<std::wstring>& texts)
{
    wchar_t taking[MAX_PATH];
    // With the variable set this run takes the pictures, so the texts become the new record and
    // nothing is compared. Without it the record is only read, never written.
    if (GetEnvironmentVariableW(L"TQ_EXPLORER_PICTURES", taking, MAX_PATH) > 0) {
        WriteLines(PictureFolder() + name + L".txt", texts);
        return;
    }
    // Z: is the drive under which Wine shows the host's root folder, so the kit's path, given at
    // build time as a narrow string literal, can be used as it is. Next to an L literal the
    // compiler joins it as a wide one.
    const std::wstring record = std::wstring(L"Z:" TQ_KIT_PICTURES) + L"/" + name + L".txt";
    const std::vector<std::wstring> recorded = ReadLines(record);
    // A record that cannot be read comes back as an empty list. That fails here too, because
    // PicturedTexts gives at least its three status lines. The name is narrowed character by
    // character, which suits the plain ASCII names the cases use.
    EXPECT_EQ(recorded, texts) << "kit/pictures/" << std::string(name, name + wcslen(name))
                               << ".png shows another state than the explorer now does: retake it (make screenshots)";
}

// The counterpart of WriteLines, also used for the request log. A file that cannot be opened gives
// the same empty list as an empty file, so callers that index into the result check its size
// first.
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
    // Here the test is <, unlike the split in PicturedTexts: the line end that closes the last
    // line must not add an empty line. "A\r\nB\r\n", of length 6, moves start over 0, 3, 6 and
    // gives two lines. An empty line between two others is kept.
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
    // Once the explorer hung, the cases after wait for nothing: the run ends
    // with the hang's message instead of at CTest's timeout.
    void SetUp() override
    {
        // Hang is shared by the whole test process, so one hung case stops the later ones. A skip
        // in SetUp also skips the body of the case, so no further explorer is started.
        if (!ExplorerDriver::Hang().empty()) GTEST_SKIP() << "not run: the explorer hung in an earlier case";
    }

    // Returns nothing because ASSERT_TRUE leaves by a plain return. That return ends Launch alone,
    // not the case that called it, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Launch(const std::wstring& extraArguments = L"")
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised case is named like "RunTheirCommands/F5", and the slash would be taken
        // for a folder in the log's path. With it replaced, the file name ends in
        // "RunTheirCommands-F5.log".
        std::replace(name.begin(), name.end(), '/', '-');
        // The process identifier keeps test processes that run side by side from writing to the
        // same log, and the name of the case keeps the cases of one process apart.
        m_log = TempFolder() + L"tqexplorer-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::wstring(name.begin(), name.end()) + L".log";
        // Process identifiers are used again, so a log of an earlier run may bear this name.
        // Without the deletion its lines could be read as this session's.
        DeleteFileW(m_log.c_str());
        ASSERT_TRUE(m_driver.Start(L"--request-log \"" + m_log + L"\" " + extraArguments)) << "the explorer did not start";
    }

    // Closes the explorer and answers the calls it made, without their log
    // index: "<server> <method>[ failed <HRESULT>]: <request>". The last
    // line says how many references to the workspace were left.
    std::vector<std::wstring> CloseAndReadLog()
    {
        // The explorer must have ended before the log is read, because the log is written when it
        // closes. Cases in which the explorer has already closed by itself call this as well, and
        // expect the same 0.
        EXPECT_EQ(0u, m_driver.Close());
        std::vector<std::wstring> calls;
        for (const std::wstring& line : ReadLines(m_log))
            calls.push_back(iswdigit(line[0]) ? line.substr(line.find(L' ') + 1) : line);
        DeleteFileW(m_log.c_str());
        return calls;
    }

    // The path names the tree items from the top down, parted by slashes. An item can be found
    // only once its parent's children have been loaded, so cases open the parent first.
    void Select(const std::wstring& path)
    {
        HTREEITEM item = m_driver.TreeItem(path);
        ASSERT_NE(nullptr, item) << "no tree item " << std::string(path.begin(), path.end());
        m_driver.SelectFolder(item);
    }
    void Open(const std::wstring& path)
    {
        // Without this check a folder that was not found would leave the earlier selection in
        // place, and OpenSelected would open that one, with misleading failures further on.
        ASSERT_NO_FATAL_FAILURE(Select(path));
        m_driver.OpenSelected();
    }

    ExplorerDriver m_driver;
    // Set by Launch. The cases that start the explorer through the driver directly have no log and
    // do not call CloseAndReadLog.
    std::wstring m_log;
};

// The calls as the request log lists them.
std::wstring SubFolders(long folder)
{
    // These helpers build the line exactly as the log holds it. The order of the attributes, their
    // quotes and their blanks all count, since the lines are compared as text. A depth of 1 asks
    // for the direct children only, which is why opening each further level makes a call of its
    // own.
    return L"TQDBExplorerSvcs.Main GetSubFolders: <GetSubFolders FolderOID=\"" + std::to_wstring(folder) + L"\" Depth=\"1\"/>";
}
std::wstring Contents(long folder)
{
    // Description is the one attribute asked for beyond the standard answer; it fills the third
    // column of the contents list.
    return L"TQDBExplorerSvcs.Main GetFolderContents: <GetFolderContents FolderOID=\"" + std::to_wstring(folder) +
           L"\" Filter=\"\"><DataRequest><Attribute Name=\"Description\"/></DataRequest></GetFolderContents>";
}
std::wstring FolderInfo(long folder)
{
    return L"TQDBExplorerSvcs.Main GetFolderInfoForPbs: <GetFolderInfoForPbs OID=\"" + std::to_wstring(folder) + L"\"/>";
}
std::wstring Properties(long object)
{
    // The two blanks before "/>" belong to the request and are compared like the rest.
    return L"TQDBExplorerSvcs.Main GetObjectProperties: <GetObjectProperties OID=\"" + std::to_wstring(object) +
           L"\" MultipleOIDs=\"\"  />";
}
// Lets a braced list stand as one argument of EXPECT_EQ: the preprocessor splits at commas inside
// braces but not at commas inside the parentheses of a call.
std::vector<std::wstring> Calls(std::initializer_list<std::wstring> calls)
{
    return std::vector<std::wstring>(calls);
}
// The explorer's last line: once it let the workspace go, nothing held it.
const wchar_t kAllReleased[] = L"references left: 0";

// The calls of the start itself, in their order, for folder 0, the root. With the sample project
// the explorer then selects the top folder, so Contents(100) and FolderInfo(100) follow them in
// the logs. An entry has room for 119 characters and the terminating null; a longer literal does
// not compile.
const wchar_t kStartCalls[][120] = {
    L"TQDBExplorerSvcs.Main GetUnitSets: (no request)",
    L"TQDBExplorerSvcs.Main GetModifyViewAttrPriviledge: (no request)",
    L"TQDBExplorerSvcs.Main GetSubFolders: <GetSubFolders FolderOID=\"0\" Depth=\"1\"/>",
};

TEST_F(ExplorerSession, OpensFoldersAsTheyAreOpenedAndShowsContentsAndAttributes)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // A null item stands for the root of the tree, so this lists the top folders. There is one,
    // and it is visible before anything was opened.
    EXPECT_EQ(std::vector<std::wstring>({L"North Field Gas Plant"}), m_driver.TreeChildren(nullptr));
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    EXPECT_EQ(std::vector<std::wstring>({L"Area 100 - Inlet", L"Area 200 - Compression", L"Documents"}),
              m_driver.TreeChildren(m_driver.TreeItem(L"North Field Gas Plant")));
    // Area 200 is opened before Area 100 is selected, and the log expected at the end follows that
    // order. Moving a step here means moving its calls there.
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
    // Only the beginning is compared, as the time the call took follows the name and changes from
    // run to run.
    EXPECT_EQ(0u, m_driver.StatusText(1).find(L"GetFolderContents: ")) << "the call the list waited for, not the last one";
    m_driver.SelectRows({0});
    const std::vector<std::wstring> details = m_driver.Rows(m_driver.Details());
    // A few typical rows are looked up instead of comparing the whole list. An attribute that has
    // values in several cases gives one row for each: DesignPressure appears with 16 for Design
    // and with 12.5 for Normal operation.
    for (const wchar_t* row : {L"Class | Pump |  | ", L"Released | True |  | ", L"Tag | P-101A |  | ",
                               L"DesignPressure | 16 | bar | Design", L"DesignPressure | 12.5 | bar | Normal operation",
                               L"Nozzles[1] | N2 (DischargeNozzle) |  | "}) {
        EXPECT_NE(details.end(), std::find(details.begin(), details.end(), row)) << std::string(row, row + wcslen(row));
    }
    EXPECT_EQ(0u, m_driver.StatusText(1).find(L"GetObjectAttributes: ")) << "the call the details waited for and how long it took";
    // Screenshot's answer is taken as the number of colours in the picture. A window that was not
    // drawn has hardly more than one, so more than 16 shows that there is content.
    EXPECT_GT(m_driver.Screenshot(PictureFolder() + L"explorer.bmp"), 16u) << "a blank picture";
    // Read right after the picture was taken, with no step in between, so that the record and the
    // picture describe the same state.
    ExpectPictureShows(L"explorer", PicturedTexts(m_driver, {}));

    // Shutting and opening a folder again asks for nothing.
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant"));
    m_driver.ShutSelected();
    EXPECT_FALSE(m_driver.IsOpen(m_driver.TreeItem(L"North Field Gas Plant")));
    m_driver.OpenSelected();
    EXPECT_TRUE(m_driver.IsOpen(m_driver.TreeItem(L"North Field Gas Plant")));
    // Boxes the explorer showed and no handler answered are collected by the driver. An empty list
    // here means that no step so far failed.
    EXPECT_TRUE(m_driver.TakeBoxes().empty());

    // The whole log is compared, so one call too many fails as surely as one too few. Shutting and
    // opening the top folder at the end adds its contents and folder information, because it is
    // selected again, but no GetSubFolders: its children stay loaded.
    EXPECT_EQ(Calls({
                  kStartCalls[0], kStartCalls[1], kStartCalls[2],
                  // The top folder is selected and shown; opening it asks for its children, once.
                  Contents(100), FolderInfo(100), SubFolders(100),
                  Contents(120), FolderInfo(120), SubFolders(120),
                  Contents(110), FolderInfo(110),
                  L"TQDBExplorerSvcs.Main GetObjectAttributes: <Attributes AllCases=\"1\" OID=\"1001\" MultipleOIDs=\"\" "
                  L"AllAttributes=\"true\" IncludeAssociations=\"false\" IncludeSystem=\"false\" IncludeDeprecated=\"false\" "
                  L"ForceAttributeView=\"false\" UnitSet=\"SI\" ClassView=\"\" CaseName=\"\" SpecificAttributes=\"\"/>",
                  Properties(1001),
                  // Shutting and opening the top folder again: it is selected anew, no GetSubFolders.
                  Contents(100), FolderInfo(100),
                  kAllReleased,
              }),
              CloseAndReadLog());
}


// A box as expected: its title, then the lines of its text.
void ExpectBox(const std::vector<std::wstring>& titleAndLines, const ShownBox& box)
{
    // Guards the access to the title just below. An expectation without a title is a mistake in
    // the case itself, and it ends this helper before the vector is read out of range.
    ASSERT_FALSE(titleAndLines.empty());
    EXPECT_EQ(titleAndLines[0], box.title);
    std::wstring text;
    // The line end goes between lines, not after the last. The title followed by "a", "" and "b"
    // gives "a\r\n\r\nb", so an empty entry stands for an empty line in the box. A title alone
    // expects an empty text.
    for (size_t i = 1; i < titleAndLines.size(); ++i) text += (i > 1 ? L"\r\n" : L"") + titleAndLines[i];
    EXPECT_EQ(text, box.text);
}

// Types into an edit field of a dialog of the explorer.
void Type(HWND dialog, int field, const wchar_t* text)
{
    // WM_SETTEXT replaces what the field holds. The system carries its text across processes, and
    // SendMessageW returns only once the field has taken it, so a button pressed next finds the
    // new text.
    SendMessageW(GetDlgItem(dialog, field), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

std::wstring FieldText(HWND dialog, int field)
{
    wchar_t text[512] = {};
    // The message is sent directly because GetWindowTextW does not fetch the text of a control in
    // another process. Text beyond 511 characters would be cut to fit the buffer.
    SendMessageW(GetDlgItem(dialog, field), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return text;
}


// The calls every session on the sample project starts with, up to the
// selected folder Area 100 - Inlet under the opened top folder.
std::vector<std::wstring> CallsToArea100()
{
    // Fits a session that opens the top folder and selects Area 100 straight afterwards. A case
    // that opens Area 200 in between has to spell its calls out, as three more calls then stand
    // before Contents(110).
    return {kStartCalls[0], kStartCalls[1], kStartCalls[2], Contents(100), FolderInfo(100), SubFolders(100),
            Contents(110), FolderInfo(110)};
}

std::vector<std::wstring> Then(std::vector<std::wstring> calls, std::initializer_list<std::wstring> more)
{
    // The list was passed by value, so adding to it leaves the caller's own list as it was.
    calls.insert(calls.end(), more);
    return calls;
}

std::wstring Attributes(long object)
{
    // SI is the unit set in force after the start. A case that changes the unit set has to replace
    // that part of the text, as the one for unit set US does.
    return L"TQDBExplorerSvcs.Main GetObjectAttributes: <Attributes AllCases=\"1\" OID=\"" + std::to_wstring(object) +
           L"\" MultipleOIDs=\"\" AllAttributes=\"true\" IncludeAssociations=\"false\" IncludeSystem=\"false\" "
           L"IncludeDeprecated=\"false\" ForceAttributeView=\"false\" UnitSet=\"SI\" ClassView=\"\" CaseName=\"\" "
           L"SpecificAttributes=\"\"/>";
}

// The order matters as much as the texts: the cases choose rows by position, 0 for the pump 1001,
// 1 for the vessel 1002 and 2 for the pipe 2001.
const std::vector<std::wstring> kArea100Rows = {
    L"P-101A | Pump | Inlet feed pump & booster | 1001",
    L"V-100 | Vessel | Inlet separator | 1002",
    L"L-2001-6in | Pipe (open: Enter) | Pump discharge line | 2001",
};

TEST_F(ExplorerSession, NewFolderAppearsUnderTheSelectedFolder)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    std::wstring offeredClass, offeredName;
    // The handler is called for a dialog or box that comes up while the command runs. Answering
    // true means it has dealt with the window itself; answering false leaves the window to the
    // driver, which records it for TakeBoxes and closes it. Checking the title first keeps an
    // unexpected error box out of this code.
    m_driver.Command(IDM_NEWFOLDER, [&](HWND dialog, const ShownBox& shown) {
        if (shown.title != L"New folder") return false;
        // Both fields are read before anything is typed, since typing replaces the offered name.
        // They are compared after the command has returned.
        offeredClass = FieldText(dialog, IDC_FOLDERCLASS);
        offeredName = FieldText(dialog, IDC_FOLDERNAME);
        Type(dialog, IDC_FOLDERNAME, L"Train B");
        Press(dialog, IDOK);
        return true;
    });
    EXPECT_EQ(L"UnitFolder", offeredClass) << "the first folder class the folder can hold";
    EXPECT_EQ(L"New folder", offeredName);
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    EXPECT_EQ(std::vector<std::wstring>({L"Train B"}),
              m_driver.TreeChildren(m_driver.TreeItem(L"North Field Gas Plant/Area 100 - Inlet")));
    // 9003 is the first identifier the sample project gives to something new. Each case starts an
    // explorer of its own, so the paste, datasheet and PBS container cases see the same number.
    EXPECT_EQ(L"Created folder 9003 \"Train B\"", m_driver.StatusText(2));

    // A cancelled dialog creates nothing and is no failure.
    m_driver.Command(IDM_NEWFOLDER, [&](HWND dialog, const ShownBox& shown) {
        if (shown.title != L"New folder") return false;
        Press(dialog, IDCANCEL);
        return true;
    });
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    EXPECT_EQ(L"New folder cancelled", m_driver.StatusText(2));

    // Deleted again, once the library says it can be and the person agrees.
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet/Train B"));
    // The new folder was selected when it was created. This selection therefore asks for nothing
    // more, and Contents(9003) stands in the log only once.
    std::wstring question;
    m_driver.Command(IDM_DELETEFOLDER, [&](HWND box, const ShownBox& shown) {
        if (shown.title != L"TQExplorer: Delete folder") return false;
        question = shown.text;
        Press(box, IDOK);
        return true;
    });
    EXPECT_EQ(L"Delete the folder \"Train B\" and everything in it?", question);
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    EXPECT_TRUE(m_driver.TreeChildren(m_driver.TreeItem(L"North Field Gas Plant/Area 100 - Inlet")).empty());
    // With the selected folder gone, the selection goes to its parent, whose contents are then
    // shown. The log has Contents(110) and FolderInfo(110) after the deletion for that reason.
    EXPECT_EQ(L"Area 100 - Inlet", m_driver.TreeText(m_driver.SelectedFolder()));
    EXPECT_EQ(L"Deleted folder Train B", m_driver.StatusText(2));
    // The cancelled dialog leaves no trace in the log. CanDeleteFolder comes before DeleteFolder,
    // as the explorer puts its question only when the library allows the deletion. After creating
    // and after deleting, the children of folder 110 are read again.
    EXPECT_EQ(Then(CallsToArea100(),
                   {L"TQDBExplorerSvcs.Main CreateFolder: <CreateFolder Class=\"UnitFolder\" DisplayName=\"Train B\" ParentOID=\"110\"/>",
                    SubFolders(110), Contents(9003), FolderInfo(9003),
                    L"TQDBExplorerSvcs.Main CanDeleteFolder: <CanDeleteFolder FolderID=\"9003\"/>",
                    L"TQDBExplorerSvcs.Main DeleteFolder: <DeleteFolder FolderID=\"9003\"/>",
                    SubFolders(110), Contents(110), FolderInfo(110), kAllReleased}),
              CloseAndReadLog());
}

TEST_F(ExplorerSession, DocumentFoldersPipesUnitSetsAndAnEditedValue)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    // A document folder lists its documents at every depth; a document has no attributes to ask for.
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Documents"));
    EXPECT_EQ(std::vector<std::wstring>({L"PID-100-001 Inlet facilities | PID | in folder 151 | 3001",
                                         L"PFD-000-001 Overall process | PFD | in folder 151 | 3002",
                                         L"DS-P-101A | Datasheet | in folder 152 | 55",
                                         L"Design basis | Report | in folder 150 | 3003"}),
              m_driver.Rows(m_driver.Contents()));
    // The four rows come from the document itself, so choosing it adds no call: the next line in
    // the log is already the Contents(110) of the following step.
    m_driver.SelectRows({2});
    EXPECT_EQ(std::vector<std::wstring>({L"Document | DS-P-101A |  | ", L"Class | Datasheet |  | ", L"OID | 55 |  | ",
                                         L"Folder | 152 |  | "}),
              m_driver.Rows(m_driver.Details()));

    // A pipe opens to what it holds.
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    m_driver.SelectRows({2});
    // Opens the selected row in the contents list, not in the tree. The tree's selection stays on
    // Area 100, which is what lets the later refresh return to that folder.
    m_driver.Command(IDM_OPENITEM);
    EXPECT_EQ(std::vector<std::wstring>({L"XV-2101 | Valve | Discharge isolation valve | 2101",
                                         L"CV-2102 | Valve | Flow control valve | 2102"}),
              m_driver.Rows(m_driver.Contents()));
    EXPECT_EQ(L"2 objects in L-2001-6in", m_driver.StatusText(0));

    // Refresh shows the folder again (and its subfolders); the second unit
    // set of GetUnitSets shows the values in its units.
    m_driver.Command(IDM_REFRESH);
    EXPECT_EQ(kArea100Rows, m_driver.Rows(m_driver.Contents()));
    m_driver.SelectRows({0});
    // The command reads the selected object's attributes again in the new units, so the details
    // have to be fetched from the window anew afterwards.
    m_driver.Command(IDM_UNITSET_FIRST + 1);
    EXPECT_EQ(L"Unit set US", m_driver.StatusText(2));
    std::vector<std::wstring> details = m_driver.Rows(m_driver.Details());
    // The rows are addressed by position below. This stops the case before a shorter list would be
    // read beyond its end.
    ASSERT_GE(details.size(), 9u);
    // The same value that is shown as 16 bar under SI: 16 times 14.5038 is 232.0608, rounded to
    // 232.061.
    EXPECT_EQ(L"DesignPressure | 232.061 | psi | Design", details[8]);

    // The value of the Tag attribute, edited where the workspace allows it.
    EXPECT_EQ(L"Tag | P-101A |  | ", details[4]);
    // The command edits whichever detail row is chosen, so the check above makes sure that row 4
    // really is Tag before it is changed.
    m_driver.SelectDetailRow(4);
    std::wstring offered;
    m_driver.Command(IDM_EDITVALUE, [&](HWND dialog, const ShownBox& shown) {
        if (shown.title != L"Attribute value") return false;
        offered = FieldText(dialog, IDC_VALUE);
        Type(dialog, IDC_VALUE, L"P-101A/X");
        Press(dialog, IDOK);
        return true;
    });
    EXPECT_EQ(L"P-101A", offered);
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    details = m_driver.Rows(m_driver.Details());
    ASSERT_GE(details.size(), 5u);
    EXPECT_EQ(L"Tag | P-101A/X |  | ", details[4]);
    EXPECT_EQ(L"Set Tag to P-101A/X", m_driver.StatusText(2));

    const std::vector<std::wstring> calls = CloseAndReadLog();
    // The log is compared in two parts, cut where the unit set changes. The first has 17 calls: 6
    // up to the opened top folder, 1 for the documents, 2 for Area 100, 2 for the pipe's details,
    // 1 for its contents, 3 for the refresh and 2 for the pump. The minimum keeps the cut inside a
    // shorter log, which then fails in the comparison.
    EXPECT_EQ(Calls({kStartCalls[0], kStartCalls[1], kStartCalls[2], Contents(100), FolderInfo(100), SubFolders(100),
                     L"TQDBExplorerSvcs.Main GetDocumentFolderContentDeep: <GetDocumentFolderContentDeep OID=\"150\"/>",
                     Contents(110), FolderInfo(110), Attributes(2001), Properties(2001),
                     L"TQDBExplorerSvcs.Main GetFolderContents: <GetFolderContents FolderOID=\"110\" Pipe=\"2001\">"
                     L"<DataRequest><Attribute Name=\"Description\"/></DataRequest></GetFolderContents>",
                     SubFolders(110), Contents(110), FolderInfo(110), Attributes(1001), Properties(1001)}),
              std::vector<std::wstring>(calls.begin(), calls.begin() + std::min<size_t>(calls.size(), 17)));
    std::wstring us = Attributes(1001);
    // UnitSet="SI" is 12 characters long with its quotes, and exactly those are replaced.
    us.replace(us.find(L"UnitSet=\"SI\""), 12, L"UnitSet=\"US\"");
    // The request to set the value names the changed attribute alone. Afterwards the object is
    // read again in the unit set US: the chosen set outlasts the edit.
    EXPECT_EQ(Calls({us, Properties(1001),
                     L"TQDBExplorerSvcs.Main SetObjectAttributes: <Attributes OID=\"1001\"><Attribute Name=\"Tag\" "
                     L"Value=\"P-101A/X\"/></Attributes>",
                     us, Properties(1001), kAllReleased}),
              std::vector<std::wstring>(calls.begin() + std::min<size_t>(calls.size(), 17), calls.end()));
}

// The row of the details list that shows `text`; -1 when none does.
int DetailRowOf(ExplorerDriver& driver, const std::wstring& text)
{
    // The whole row has to match, and the first such row counts. Callers that go on to choose the
    // row check for -1 first.
    const std::vector<std::wstring> rows = driver.Rows(driver.Details());
    const auto found = std::find(rows.begin(), rows.end(), text);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

TEST_F(ExplorerSession, VectorItemsAreAddedAndRemoved)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    m_driver.SelectRows({0});
    const int second = DetailRowOf(m_driver, L"Nozzles[1] | N2 (DischargeNozzle) |  | ");
    ASSERT_GE(second, 0);
    // The item to be added takes its attribute and its proposed class from the chosen row, hence
    // the choice of a Nozzles row before the command.
    m_driver.SelectDetailRow(second);
    std::wstring offered;
    m_driver.Command(IDM_ADDVECTORITEM, [&](HWND dialog, const ShownBox& shown) {
        if (shown.title != L"Attribute value") return false;
        // For a vector item the unit field holds the item's class. With the value still empty the
        // joined text starts with the blank: " of DischargeNozzle".
        offered = FieldText(dialog, IDC_VALUE) + L" of " + FieldText(dialog, IDC_UNIT);
        Type(dialog, IDC_VALUE, L"N3");
        Type(dialog, IDC_UNIT, L"VentNozzle");
        Press(dialog, IDOK);
        return true;
    });
    EXPECT_EQ(L" of DischargeNozzle", offered) << "no value yet, of the chosen item's class";
    EXPECT_EQ(L"Added an item to Nozzles", m_driver.StatusText(2));
    // N2 is item 1, so the added item becomes item 2 and stands one row below it.
    EXPECT_EQ(second + 1, DetailRowOf(m_driver, L"Nozzles[2] | N3 (VentNozzle) |  | ")) << "the new item comes last";

    const int first = DetailRowOf(m_driver, L"Nozzles[0] | N1 (SuctionNozzle) |  | ");
    ASSERT_GE(first, 0);
    m_driver.SelectDetailRow(first);
    m_driver.Command(IDM_REMOVEVECTORITEM);
    EXPECT_EQ(L"Removed an item of Nozzles", m_driver.StatusText(2));
    // Removing item 0 moves the others up by one: N2 goes from 1 to 0 and N3 from 2 to 1. The
    // check for -1 further down makes sure that no row with the old number is left over.
    EXPECT_EQ(first, DetailRowOf(m_driver, L"Nozzles[0] | N2 (DischargeNozzle) |  | "));
    EXPECT_EQ(first + 1, DetailRowOf(m_driver, L"Nozzles[1] | N3 (VentNozzle) |  | "));
    EXPECT_EQ(-1, DetailRowOf(m_driver, L"Nozzles[2] | N3 (VentNozzle) |  | "));
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    // The index in the request counts from 0, like the number in brackets in the list. Adding
    // names no index, since the item goes to the end. Each change is followed by a fresh reading
    // of the object.
    EXPECT_EQ(Then(CallsToArea100(),
                   {Attributes(1001), Properties(1001),
                    L"TQDBExplorerSvcs.Main AssertAttribute: <AssertAttribute OID=\"1001\" Name=\"Nozzles\" Value=\"N3\" "
                    L"Class=\"VentNozzle\"/>",
                    Attributes(1001), Properties(1001),
                    L"TQDBExplorerSvcs.Main RemoveAttribute: <RemoveAttribute OID=\"1001\" Name=\"Nozzles\" Index=\"0\"/>",
                    Attributes(1001), Properties(1001), kAllReleased}),
              CloseAndReadLog());
}

// The lines of a list box of the explorer (Wine carries LB_GETTEXT's text across processes).
std::vector<std::wstring> ListBoxLines(HWND list)
{
    std::vector<std::wstring> lines;
    // Should the handle not be a list box, the count is no more than 0, the loop does not run and
    // the list comes back empty.
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXT takes no buffer size, so the lines have to be shorter than 512 characters;
        // the sample project's options are far below that.
        wchar_t text[512] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        lines.push_back(text);
    }
    return lines;
}

// Waits (within half a minute, against a hung explorer) until `done` holds.
template <class Condition>
bool WaitUntil(Condition done)
{
    // The condition is tried first, so one that already holds costs no wait. It is then called
    // again about every 10 milliseconds, and anything it does besides answering is done each time;
    // Click makes use of that. The unsigned difference stays right when the tick counter wraps
    // round.
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > 30000 || !ExplorerDriver::Hang().empty()) return false;
        Sleep(10);
    }
    return true;
}

TEST_F(ExplorerSession, OpenEnumerationsInTheirOwnWindow)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::vector<std::wstring> before, after;
    std::vector<ShownBox> refusals;
    m_driver.Command(IDM_ENUMERATIONS, [&](HWND window, const ShownBox& shown) {
        if (shown.title != L"Open enumerations") return false;
        HWND list = GetDlgItem(window, IDC_OPTIONS);
        before = ListBoxLines(list);
        // A new option of Service, then the same once more, which the project refuses.
        SendMessageW(list, LB_SETCURSEL, 3, 0);
        Type(window, IDC_OPTIONTEXT, L"Flare");
        Press(window, IDC_ADDOPTION);
        // The seventh line is the sign that the explorer has made the call and filled the list
        // again. Reading the list before that could still give the old six.
        EXPECT_TRUE(WaitUntil([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 7; }));
        after = ListBoxLines(list);
        SendMessageW(list, LB_SETCURSEL, 3, 0);
        Type(window, IDC_OPTIONTEXT, L"Feed");
        Press(window, IDC_ADDOPTION);
        DWORD explorer = 0;
        GetWindowThreadProcessId(window, &explorer);
        std::vector<HWND> boxes;
        EXPECT_TRUE(WaitUntil([&] {
            boxes = DialogsOf(explorer);
            // Two windows are expected: the enumerations window, which is still open, and the
            // error box over it. The handler runs inside the command, so it has to find and answer
            // this second box itself.
            return boxes.size() == 2;
        })) << "the error box over the enumerations window";
        for (HWND box : boxes) {
            if (box == window) continue;
            // The box is described before it is closed, since its texts cannot be read once it is
            // gone. Waiting until it has gone lets the enumerations window take input again before
            // it is closed in turn.
            refusals.push_back(Describe(box));
            Press(box, IDOK);
            EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
        }
        EXPECT_EQ(after, ListBoxLines(list)) << "the list is as it was";
        Press(window, IDCANCEL);
        return true;
    });
    EXPECT_EQ(std::vector<std::wstring>({L"Material: Carbon steel", L"Material: Stainless steel 316", L"Material: Duplex",
                                         L"Service: Feed", L"Service: Export", L"Service: Cooling water"}),
              before);
    EXPECT_EQ(std::vector<std::wstring>({L"Material: Carbon steel", L"Material: Stainless steel 316", L"Material: Duplex",
                                         L"Service: Feed", L"Service: Export", L"Service: Cooling water", L"Service: Flare"}),
              after);
    // Ends the case before the first refusal is read from an empty list.
    ASSERT_EQ(1u, refusals.size());
    EXPECT_EQ(L"TQExplorer: AddOpenEnumerationOption failed", refusals[0].title);
    EXPECT_EQ(L"AddOpenEnumerationOption failed: HRESULT 0x80040205\r\n"
              L"Source: TQCExplorerServices::AddOpenEnumerationOption\r\n\r\n"
              L"<TQError Desc=\"The enumeration 'Service' already has the option 'Feed'\" HR=\"0x80040205\" />\r\n"
              L"<TQError Desc=\"The enumeration 'Service' already has the option 'Feed'\" Src=\"TQDBExplorerSvcs.Main\" "
              L"HR=\"0x80040205\" />",
              refusals[0].text);
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    // The list is read again after the option that was accepted, but not after the one refused:
    // nothing follows the failed call. The top folder was never opened here, so there is no
    // SubFolders(100).
    EXPECT_EQ(Calls({kStartCalls[0], kStartCalls[1], kStartCalls[2], Contents(100), FolderInfo(100),
                     L"TQDBExplorerSvcs.Main GetAllOpenEnumerations: (no request)",
                     L"TQDBExplorerSvcs.Main AddOpenEnumerationOption: <AddOpenEnumerationOption EnumerationName=\"Service\" "
                     L"NewOption=\"Flare\"/>",
                     L"TQDBExplorerSvcs.Main GetAllOpenEnumerations: (no request)",
                     L"TQDBExplorerSvcs.Main AddOpenEnumerationOption failed 0x80040205: <AddOpenEnumerationOption "
                     L"EnumerationName=\"Service\" NewOption=\"Feed\"/>",
                     kAllReleased}),
              CloseAndReadLog());
}

// The system calls this in the thread that sent the message, once the explorer has handled it. The
// number passed along is the address of Click's flag.
void CALLBACK Clicked(HWND, UINT, ULONG_PTR done, LRESULT)
{
    *reinterpret_cast<bool*>(done) = true;
}

// Clicks a button of a dialog of the explorer and waits until the explorer
// has handled the click; the boxes it shows meanwhile are recorded and
// closed with OK.
std::vector<ShownBox> Click(HWND dialog, int button)
{
    bool done = false;
    // An ordinary SendMessageW would not return while the explorer shows a box during the click,
    // and the box waits for this thread to close it. SendMessageCallbackW returns at once and
    // reports the end later. The message has the form a button itself sends to its dialog:
    // identifier, BN_CLICKED and the button's handle.
    SendMessageCallbackW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)),
                         Clicked, reinterpret_cast<ULONG_PTR>(&done));
    DWORD explorer = 0;
    GetWindowThreadProcessId(dialog, &explorer);
    std::vector<ShownBox> boxes;
    EXPECT_TRUE(WaitUntil([&] {
        for (HWND box : DialogsOf(explorer)) {
            if (box == dialog) continue;
            boxes.push_back(Describe(box));
            Press(box, IDOK);
            // Without this wait the next round could find the same box still closing and record it
            // a second time.
            EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
        }
        // The system calls Clicked only while this thread looks for messages. Without this loop
        // the flag would stay false and the wait would run out, even after the explorer had
        // finished.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        return done;
    })) << "the explorer did not handle the click";
    return boxes;
}

// What a button of the open enumerations window does to the option chosen
// in its list (Service: Feed, Export, Cooling water are rows 3 to 5), with
// a text typed.
struct OptionCase
{
    // Becomes the last part of the case's name, so it is limited to letters, digits and
    // underscores.
    const char* name;
    int row;
    const wchar_t* typed;
    int button;
    std::vector<std::wstring> changedLines; // rows 3 on afterwards
    std::vector<std::wstring> box;          // title, then its text; none when empty
    // What the button adds to the log, between the first reading of the enumerations and the
    // closing line.
    std::vector<std::wstring> calls;
};

class EnumerationOptions : public ExplorerSession, public ::testing::WithParamInterface<OptionCase>
{
};

TEST_P(EnumerationOptions, ChangeOrShowTheChosenOption)
{
    const OptionCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::vector<std::wstring> lines;
    std::vector<ShownBox> boxes;
    m_driver.Command(IDM_ENUMERATIONS, [&](HWND window, const ShownBox& shown) {
        if (shown.title != L"Open enumerations") return false;
        SendDlgItemMessageW(window, IDC_OPTIONS, LB_SETCURSEL, static_cast<WPARAM>(c.row), 0);
        Type(window, IDC_OPTIONTEXT, c.typed);
        // Click returns only when the explorer is done with the button, boxes included, so the
        // list read next is the final one. It has to be read before the window is closed.
        boxes = Click(window, c.button);
        lines = ListBoxLines(GetDlgItem(window, IDC_OPTIONS));
        Press(window, IDCANCEL);
        return true;
    });
    // The buttons act on an option of Service, so the three Material lines are expected unchanged
    // in each case.
    std::vector<std::wstring> expected = {L"Material: Carbon steel", L"Material: Stainless steel 316", L"Material: Duplex"};
    expected.insert(expected.end(), c.changedLines.begin(), c.changedLines.end());
    EXPECT_EQ(expected, lines);
    if (c.box.empty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(1u, boxes.size());
        ExpectBox(c.box, boxes[0]);
    }
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    std::vector<std::wstring> calls = {kStartCalls[0], kStartCalls[1], kStartCalls[2], Contents(100), FolderInfo(100),
                                       L"TQDBExplorerSvcs.Main GetAllOpenEnumerations: (no request)"};
    calls.insert(calls.end(), c.calls.begin(), c.calls.end());
    calls.push_back(kAllReleased);
    EXPECT_EQ(calls, CloseAndReadLog());
}

// Gives the request alone, without server and method: in the log of a refused change " failed
// 0x80040205" stands between the method and the request, so the cases put the front part together
// themselves.
std::wstring Modify(const wchar_t* option, const wchar_t* replacement)
{
    return std::wstring(L"<ModifyOpenEnumerationOption EnumerationName=\"Service\" OptionToReplace=\"") + option +
           L"\" ReplacementOption=\"" + replacement + L"\"/>";
}

std::wstring Usage(const wchar_t* option)
{
    return std::wstring(L"TQDBExplorerSvcs.Main QueryEnumerationOptionUsage: <QueryEnumerationOptionUsage "
                        L"EnumerationName=\"Service\" Option=\"") +
           option + L"\"/>";
}

// An empty text with Replace sends an empty ReplacementOption, which removes the option. After a
// change that succeeded the list is read again; after a refusal or a question about usage it is
// not. An empty string among a box's lines stands for an empty line in its text.
INSTANTIATE_TEST_SUITE_P(
    Buttons, EnumerationOptions,
    ::testing::Values(
        OptionCase{"ReplaceRenames", 4, L"Export gas", IDC_REPLACEOPTION,
                   {L"Service: Feed", L"Service: Export gas", L"Service: Cooling water"}, {},
                   {L"TQDBExplorerSvcs.Main ModifyOpenEnumerationOption: " + Modify(L"Export", L"Export gas"),
                    L"TQDBExplorerSvcs.Main GetAllOpenEnumerations: (no request)"}},
        OptionCase{"ReplaceWithNothingRemoves", 5, L"", IDC_REPLACEOPTION,
                   {L"Service: Feed", L"Service: Export"}, {},
                   {L"TQDBExplorerSvcs.Main ModifyOpenEnumerationOption: " + Modify(L"Cooling water", L""),
                    L"TQDBExplorerSvcs.Main GetAllOpenEnumerations: (no request)"}},
        OptionCase{"ReplaceWithAnOptionThereIsRefused", 4, L"Feed", IDC_REPLACEOPTION,
                   {L"Service: Feed", L"Service: Export", L"Service: Cooling water"},
                   {L"TQExplorer: ModifyOpenEnumerationOption failed",
                    L"ModifyOpenEnumerationOption failed: HRESULT 0x80040205",
                    L"Source: TQCExplorerServices::ModifyOpenEnumerationOption", L"",
                    L"<TQError Desc=\"The enumeration 'Service' already has the option 'Feed'\" HR=\"0x80040205\" />",
                    L"<TQError Desc=\"The enumeration 'Service' already has the option 'Feed'\" "
                    L"Src=\"TQDBExplorerSvcs.Main\" HR=\"0x80040205\" />"},
                   {L"TQDBExplorerSvcs.Main ModifyOpenEnumerationOption failed 0x80040205: " + Modify(L"Export", L"Feed")}},
        OptionCase{"UsageListsTheObjectsThatHoldIt", 3, L"", IDC_OPTIONUSAGE,
                   {L"Service: Feed", L"Service: Export", L"Service: Cooling water"},
                   {L"TQExplorer: Usage of Service: Feed", L"P-101A (Pump)  OID 1001", L"P-101B (Pump)  OID 1005",
                    L"L-2001-6in (Pipe)  OID 2001"},
                   {Usage(L"Feed")}},
        OptionCase{"UsageOfAnOptionNothingHolds", 5, L"", IDC_OPTIONUSAGE,
                   {L"Service: Feed", L"Service: Export", L"Service: Cooling water"},
                   {L"TQExplorer: Usage of Service: Cooling water", L"(none)"},
                   {Usage(L"Cooling water")}}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST_F(ExplorerSession, CopiedObjectsAreAddedToAnotherFolder)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    // With two rows chosen the log shows attributes and properties for 1001 and then for 1002.
    // Copying afterwards makes no call: the explorer only remembers the identifiers.
    m_driver.SelectRows({0, 1});
    m_driver.Command(IDM_COPY);
    EXPECT_EQ(L"Copied objects 1001, 1002", m_driver.StatusText(2));
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant/Area 200 - Compression"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 200 - Compression/Train A"));
    m_driver.Command(IDM_ADDTOFOLDER);
    // The added objects come after those the folder already held. They are the same objects with
    // the same identifiers, not copies, and Area 100 still holds them.
    EXPECT_EQ(std::vector<std::wstring>({
                  L"K-201 | Compressor | First stage compressor | 1003",
                  L"PT-201 | Transmitter | Suction pressure transmitter | 1004",
                  L"P-101A | Pump | Inlet feed pump & booster | 1001",
                  L"V-100 | Vessel | Inlet separator | 1002",
              }),
              m_driver.Rows(m_driver.Contents()));
    EXPECT_EQ(L"4 objects in Train A", m_driver.StatusText(0));
    EXPECT_EQ(L"Added objects 1001, 1002 to Train A", m_driver.StatusText(2));
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    EXPECT_EQ(Then(CallsToArea100(),
                   {Attributes(1001), Properties(1001), Attributes(1002), Properties(1002),
                    Contents(120), FolderInfo(120), SubFolders(120), Contents(121), FolderInfo(121),
                    L"TQDBExplorerSvcs.Main AddFolderContent: <AddFolderContent FolderID=\"121\"><ObjectID>1001</ObjectID>"
                    L"<ObjectID>1002</ObjectID></AddFolderContent>",
                    Contents(121), FolderInfo(121), kAllReleased}),
              CloseAndReadLog());
}

// CreateDatasheetsByObject for V-100 with the stand-in dialogs answering
// from a plan: a choice, a cancel, a dialog that fails.
struct DatasheetCase
{
    const wchar_t* plan;
    const wchar_t* status;
    std::vector<std::wstring> box; // the error box: title, then its text; none when empty
};

class DatasheetsForAnObject : public ExplorerSession, public ::testing::WithParamInterface<DatasheetCase>
{
};

TEST_P(DatasheetsForAnObject, ShowTheDialogsWhileTheExplorerWaits)
{
    const DatasheetCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch(std::wstring(L"--dialog-plan \"") + c.plan + L"\""));
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    m_driver.SelectRows({1});
    // Kept for comparison after the command: whether a datasheet was made, cancelled or refused,
    // the view must not change.
    const std::vector<std::wstring> details = m_driver.Rows(m_driver.Details());
    m_driver.Command(IDM_DATASHEETSFOROBJECT);
    const std::vector<ShownBox> boxes = m_driver.TakeBoxes();
    if (c.box.empty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(1u, boxes.size());
        ExpectBox(c.box, boxes[0]);
    }
    EXPECT_EQ(c.status, m_driver.StatusText(2));
    EXPECT_EQ(0u, m_driver.StatusText(1).find(L"CreateDatasheetsByObject: "));
    EXPECT_EQ(details, m_driver.Rows(m_driver.Details())) << "the view is as it was";
    EXPECT_EQ(kArea100Rows, m_driver.Rows(m_driver.Contents()));
    const std::vector<std::wstring> calls = CloseAndReadLog();
    ASSERT_FALSE(calls.empty());
    const std::wstring listing =
        L"TQDBDatasheetSvcs.Main ListDatasheetsByObject: <XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByObject>"
        L"<ObjectId>1002</ObjectId></ListDatasheetsByObject></XMLMessage>";
    // The log is cut at the listing. What stands before it must be exactly the calls of the
    // selection, which shows that the command starts with the listing. Of what follows, only the
    // last line is checked. Without the listing the cut falls at the end, and the comparison below
    // fails too.
    const auto found = std::find(calls.begin(), calls.end(), listing);
    EXPECT_NE(calls.end(), found) << "the datasheets of the object are listed first";
    EXPECT_EQ(Then(CallsToArea100(), {Attributes(1002), Properties(1002)}),
              std::vector<std::wstring>(calls.begin(), found));
    EXPECT_EQ(kAllReleased, calls.back());
}

// A cancelled dialog gives a status text and no box, whereas a choice that fails gives both. These
// cases have no names of their own and are numbered from 0.
INSTANTIATE_TEST_SUITE_P(
    Plans, DatasheetsForAnObject,
    ::testing::Values(
        DatasheetCase{L"Datasheets=0; AsBuilt=yes; Case=Normal operation", L"Datasheets 9003 (status 1) for object 1002", {}},
        DatasheetCase{L"Datasheets=cancel", L"No datasheet created", {}},
        DatasheetCase{L"Datasheets=7",
                      L"CreateDatasheetsByObject failed: 0x80040210",
                      {L"TQExplorer: CreateDatasheetsByObject failed",
                       L"CreateDatasheetsByObject failed: HRESULT 0x80040210",
                       L"Source: TQCExplorerServices::CreateDatasheetByObject", L"",
                       L"<TQError Desc=\"Unknown error 0x80040210\" HR=\"0x80040210\" />",
                       L"<TQError Desc=\"Unknown error 0x80040210\" HR=\"0x80040210\" />",
                       L"<TQError Desc=\"Unknown error 0x80040210\" HR=\"0x80040210\" />"}}));

TEST_F(ExplorerSession, AnObjectThatIsNotThereAnyMoreIsShownAndTheViewStays)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant/Area 200 - Compression"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    m_driver.SelectRows({0});
    m_driver.Command(IDM_COPY);
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 200 - Compression/Train A"));
    // Moved once from Area 100 to Train A; the second move finds it gone from Area 100.
    m_driver.Command(IDM_PASTE_MOVE);
    EXPECT_EQ(L"Pasted objects 1001 into Train A", m_driver.StatusText(2));
    // The moved pump is the last of the three rows. Choosing it fills the details, so the failure
    // that follows has a complete view to leave untouched.
    m_driver.SelectRows({2});
    const std::vector<std::wstring> rows = m_driver.Rows(m_driver.Contents());
    const std::vector<std::wstring> details = m_driver.Rows(m_driver.Details());
    EXPECT_EQ(std::vector<std::wstring>({L"K-201 | Compressor | First stage compressor | 1003",
                                         L"PT-201 | Transmitter | Suction pressure transmitter | 1004",
                                         L"P-101A | Pump | Inlet feed pump & booster | 1001"}),
              rows);

    // Both stay empty when no error box appears, and the checks after the command then fail, the
    // picture for its 0 colours and the texts for their difference from the record.
    size_t colours = 0;
    std::vector<std::wstring> pictured;
    m_driver.Command(IDM_PASTE_MOVE, [&](HWND, const ShownBox& shown) {
        if (shown.title.find(L"failed") != std::wstring::npos) {
            // Picture and texts are taken inside the handler because the box is on the screen only
            // until the handler returns.
            colours = m_driver.Screenshot(PictureFolder() + L"error.bmp");
            pictured = PicturedTexts(m_driver, {shown.title, shown.text});
        }
        return false; // recorded and closed as usual
    });
    EXPECT_GT(colours, 16u) << "a blank picture, or no error box";
    ExpectPictureShows(L"error", pictured);
    const std::vector<ShownBox> boxes = m_driver.TakeBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"TQExplorer: PasteFolderContents failed", boxes[0].title);
    EXPECT_EQ(L"PasteFolderContents failed: HRESULT 0x80040204\r\n"
              L"Source: TQCExplorerServices::PasteFolderContents\r\n\r\n"
              L"<TQError Desc=\"Folder 110 holds no object 1001\" HR=\"0x80040204\" />\r\n"
              L"<TQError Desc=\"Folder 110 holds no object 1001\" Src=\"TQDBExplorerSvcs.Main\" HR=\"0x80040204\" />",
              boxes[0].text);
    // The view is as it was: the same folder selected, its rows, the object's details.
    EXPECT_EQ(L"Train A", m_driver.TreeText(m_driver.SelectedFolder()));
    EXPECT_EQ(rows, m_driver.Rows(m_driver.Contents()));
    EXPECT_EQ(details, m_driver.Rows(m_driver.Details()));
    EXPECT_EQ(L"3 objects in Train A", m_driver.StatusText(0));
    EXPECT_EQ(L"PasteFolderContents failed: 0x80040204", m_driver.StatusText(2));
    EXPECT_EQ(0u, m_driver.StatusText(1).find(L"PasteFolderContents: "));
    const std::vector<std::wstring> calls = CloseAndReadLog();
    ASSERT_GE(calls.size(), 2u);
    const std::wstring move = L"<PasteFolderContents TargetFolderID=\"121\" PasteType=\"3\" SourceFolderID=\"110\">"
                              L"<ObjectID>1001</ObjectID></PasteFolderContents>";
    // The closing line is last, so the failed call has to be the one before it. This shows that
    // the explorer does not read the folder again after a failure, whereas after the first,
    // successful move it did.
    EXPECT_EQ(L"TQDBExplorerSvcs.Main PasteFolderContents failed 0x80040204: " + move, calls[calls.size() - 2])
        << "the failed call is the last, and no call follows it";
    // The first 11 calls lead up to Area 100: 6 for the start and the opened top folder, 3 for the
    // opened Area 200 and 2 for Area 100. What follows, without the last two lines, is the copying
    // and the first move.
    EXPECT_EQ(Calls({kStartCalls[0], kStartCalls[1], kStartCalls[2], Contents(100), FolderInfo(100), SubFolders(100),
                     Contents(120), FolderInfo(120), SubFolders(120), Contents(110), FolderInfo(110)}),
              std::vector<std::wstring>(calls.begin(), calls.begin() + 11));
    EXPECT_EQ(Calls({Attributes(1001), Properties(1001), Contents(121), FolderInfo(121),
                     L"TQDBExplorerSvcs.Main PasteFolderContents: " + move, Contents(121), FolderInfo(121),
                     Attributes(1001), Properties(1001)}),
              std::vector<std::wstring>(calls.begin() + 11, calls.end() - 2));
    EXPECT_EQ(kAllReleased, calls.back());
}

TEST_F(ExplorerSession, AWorkspaceThatIsNotOneIsShownAtTheStart)
{
    // Scripting.Dictionary is an ordinary COM object that can be created but lacks the workspace's
    // interface, so the failure shows in the calls and not in the creation.
    ASSERT_NO_FATAL_FAILURE(Launch(L"--workspace Scripting.Dictionary"));
    const std::vector<ShownBox> boxes = m_driver.TakeBoxes();
    // Each of the three calls of the start fails on its own and is reported on its own, in the
    // order of the calls: the explorer goes on after a failure. The first two fail for the lack of
    // the interface, the third with an invalid parameter.
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(L"TQExplorer: GetUnitSets failed", boxes[0].title);
    EXPECT_EQ(L"GetUnitSets failed: HRESULT 0x80004002\r\nSource: TQCExplorerServices::GetUnitSets\r\n\r\n"
              L"<TQError Desc=\"Unknown error 0x80004002\" HR=\"E_NOINTERFACE\" />",
              boxes[0].text);
    EXPECT_EQ(L"TQExplorer: GetModifyViewAttrPriviledge failed", boxes[1].title);
    EXPECT_EQ(L"TQExplorer: GetSubFolders failed", boxes[2].title);
    EXPECT_EQ(L"GetModifyViewAttrPriviledge failed: HRESULT 0x80004002\r\nSource: TQCExplorerServices::GetModifyViewAttrPriviledge"
              L"\r\n\r\n<TQError Desc=\"Unknown error 0x80004002\" HR=\"E_NOINTERFACE\" />",
              boxes[1].text);
    EXPECT_EQ(L"GetSubFolders failed: HRESULT 0x80070057\r\nSource: TQCExplorerServices::GetSubFolders\r\n\r\n"
              L"<TQError Desc=\"Invalid parameter.\" HR=\"E_INVALIDARG\" />\r\n"
              L"<TQError Desc=\"Invalid parameter.\" HR=\"E_INVALIDARG\" />",
              boxes[2].text);
    EXPECT_TRUE(m_driver.TreeChildren(nullptr).empty()) << "the tree stays empty";
    EXPECT_EQ(L"GetSubFolders failed: 0x80070057", m_driver.StatusText(2));
    EXPECT_EQ(0u, m_driver.Close());
}

TEST_F(ExplorerSession, PicturesOfTheDatasheetDialogOverTheExplorer)
{
    ASSERT_NO_FATAL_FAILURE(Launch()); // no plan: the stand-in dialogs open their windows
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant/Area 200 - Compression"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    m_driver.SelectRows({1});
    // The starting values are those that fail the checks below, so a handler that never ran cannot
    // pass for a success.
    size_t colours = 0;
    std::wstring dialogTitle;
    bool explorerEnabledMeanwhile = true;
    m_driver.Command(IDM_DATASHEETSFOROBJECT, [&](HWND dialog, const ShownBox& shown) {
        // Titles that begin with the explorer's name belong to its own message boxes. Those are
        // left to the driver, which records them, and TakeBoxes must find none at the end.
        if (shown.title.rfind(L"TQExplorer", 0) == 0) return false;
        dialogTitle = shown.title;
        // Has to be asked while the dialog is still up, because the main window takes input again
        // once the call has returned.
        explorerEnabledMeanwhile = IsWindowEnabled(m_driver.Main()) != FALSE;
        colours = m_driver.Screenshot(PictureFolder() + L"datasheets.bmp");
        Press(dialog, IDCANCEL);
        return true;
    });
    EXPECT_EQ(L"Select datasheets", dialogTitle) << "the stand-ins' datasheet dialog";
    EXPECT_FALSE(explorerEnabledMeanwhile) << "the explorer takes no input while the call waits for its dialogs";
    EXPECT_TRUE(IsWindowEnabled(m_driver.Main()));
    EXPECT_GT(colours, 16u) << "a blank picture, or no dialog";
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    EXPECT_EQ(L"No datasheet created", m_driver.StatusText(2)) << "a cancelled dialog is no failure";
    const std::vector<std::wstring> calls = CloseAndReadLog();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(kAllReleased, calls.back());
}

// The commands that show a member's answer as a list, each on P-101A of
// Area 100 - Inlet where it needs an object.
struct ReportCase
{
    int command;
    // The name the status bar shows for the call. It can differ from the method in the log:
    // ListObjectDatasheets appears there as ListDatasheetsByObject, called on another server.
    const wchar_t* member;
    std::vector<std::wstring> box; // title, then the text
    std::wstring call;             // the member's request log line
};

class Reports : public ExplorerSession, public ::testing::WithParamInterface<ReportCase>
{
};

TEST_P(Reports, ShowTheMembersAnswer)
{
    const ReportCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    m_driver.SelectRows({0});
    m_driver.Command(c.command, [&](HWND dialog, const ShownBox& shown) {
        // Locating drawings is the one command of these that asks for something first. For the
        // others the handler only ever answers false, and the report box goes to TakeBoxes.
        if (shown.title != L"Locate drawings") return false;
        Type(dialog, IDC_VALUE, L"512");
        Press(dialog, IDOK);
        return true;
    });
    const std::vector<ShownBox> boxes = m_driver.TakeBoxes();
    ASSERT_EQ(1u, boxes.size());
    ExpectBox(c.box, boxes[0]);
    EXPECT_EQ(0u, m_driver.StatusText(1).find(std::wstring(c.member) + L": ")) << "the status bar names the last call";
    const std::vector<std::wstring> calls = CloseAndReadLog();
    ASSERT_GE(calls.size(), 2u);
    // Counted from the end: the closing line, then the member's call, then Properties(1001), the
    // last call of choosing the pump. With the two neighbours fixed there is room for one call
    // only.
    EXPECT_EQ(c.call, calls[calls.size() - 2]) << "one call, the member's";
    EXPECT_EQ(Properties(1001), calls[calls.size() - 3]);
}

const wchar_t kExplorerService[] = L"TQDBExplorerSvcs.Main ";

// In the hierarchies each level is indented by four more blanks, and the objects of a pipe stand
// one level below it. The order of the lines is part of what is compared.
INSTANTIATE_TEST_SUITE_P(
    Commands, Reports,
    ::testing::Values(
        ReportCase{IDM_LISTDATASHEETS, L"ListObjectDatasheets",
                   {L"TQExplorer: Datasheets of object 1001", L"DS-P-101A  OID 55"},
                   L"TQDBDatasheetSvcs.Main ListDatasheetsByObject: <XMLMessage TargetId=\"App\" Status=\"\">"
                   L"<ListDatasheetsByObject><ObjectId>1001</ObjectId></ListDatasheetsByObject></XMLMessage>"},
        ReportCase{IDM_LOCATEDRAWINGS, L"LocateGraphicObject",
                   {L"TQExplorer: Drawings of graphic 512", L"PID-100-001 Inlet facilities (PID)  OID 3001",
                    L"PFD-000-001 Overall process (PFD)  OID 3002"},
                   L"TQDBPFDSvcs.Main DwgManagement::ListDiagramsForObject: <Object ServerReference=\"512\" />"},
        ReportCase{IDM_OBJECTHIERARCHY, L"GetObjectHierarchy",
                   {L"TQExplorer: Object hierarchy", L"North Field Gas Plant (PlantFolder)  OID 100",
                    L"    Area 100 - Inlet (AreaFolder)  OID 110", L"        P-101A (Pump)  OID 1001",
                    L"        V-100 (Vessel)  OID 1002", L"        L-2001-6in (Pipe)  OID 2001",
                    L"            XV-2101 (Valve)  OID 2101", L"            CV-2102 (Valve)  OID 2102",
                    L"    Area 200 - Compression (AreaFolder)  OID 120", L"        Train A (UnitFolder)  OID 121",
                    L"            K-201 (Compressor)  OID 1003", L"            PT-201 (Transmitter)  OID 1004"},
                   std::wstring(kExplorerService) + L"GetObjectHierarchy: (no request)"},
        ReportCase{IDM_DOCUMENTHIERARCHY, L"GetDocumentHierarchy",
                   {L"TQExplorer: Document hierarchy", L"Documents (DocumentFolder)  OID 150",
                    L"    Drawings (DocumentFolder)  OID 151", L"        PID-100-001 Inlet facilities (PID)  OID 3001",
                    L"        PFD-000-001 Overall process (PFD)  OID 3002", L"    Datasheets (DocumentFolder)  OID 152",
                    L"        DS-P-101A (Datasheet)  OID 55", L"    Design basis (Report)  OID 3003"},
                   std::wstring(kExplorerService) + L"GetDocumentHierarchy: (no request)"},
        ReportCase{IDM_UNRELEASED, L"GetUnreleasedData",
                   {L"TQExplorer: Unreleased data", L"V-100 (Vessel)  OID 1002", L"PT-201 (Transmitter)  OID 1004",
                    L"P-101B (Pump)  OID 1005", L"CV-2102 (Valve)  OID 2102",
                    L"PFD-000-001 Overall process (PFD)  OID 3002"},
                   std::wstring(kExplorerService) + L"GetUnreleasedData: (no request)"},
        ReportCase{IDM_UNRETRIEVED, L"GetUnretrievedData",
                   {L"TQExplorer: Unretrieved data", L"K-201 (Compressor)  OID 1003", L"PT-201 (Transmitter)  OID 1004"},
                   std::wstring(kExplorerService) + L"GetUnretrievedData: (no request)"},
        ReportCase{IDM_UNFILED, L"GetUnfiledObjects",
                   {L"TQExplorer: Unfiled objects", L"P-101B (Pump)  OID 1005"},
                   std::wstring(kExplorerService) + L"GetUnfiledObjects: (no request)"}));

// Pasting P-101A from Area 100 - Inlet into Train A with each paste type
// of EXPLORERSVCS_PASTETYPE but move (above).
struct PasteCase
{
    // Used twice: added to IDM_PASTE_COPY it gives the command, and as it stands it is the
    // PasteType expected in the request.
    int pasteType;
    std::wstring pastedRow;
};

class Pasting : public ExplorerSession, public ::testing::WithParamInterface<PasteCase>
{
};

TEST_P(Pasting, PutsTheCopiedObjectsIntoTheFolder)
{
    const PasteCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    m_driver.SelectRows({0});
    m_driver.Command(IDM_COPY);
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant/Area 200 - Compression"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 200 - Compression/Train A"));
    m_driver.Command(IDM_PASTE_COPY + c.pasteType);
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    EXPECT_EQ(std::vector<std::wstring>({L"K-201 | Compressor | First stage compressor | 1003",
                                         L"PT-201 | Transmitter | Suction pressure transmitter | 1004", c.pastedRow}),
              m_driver.Rows(m_driver.Contents()));
    EXPECT_EQ(L"Pasted objects 1001 into Train A", m_driver.StatusText(2));
    const std::vector<std::wstring> calls = CloseAndReadLog();
    ASSERT_GE(calls.size(), 4u);
    // The paste is followed by the contents and the information of folder 121 and by the closing
    // line, so it is the fourth from the end. Its request names no source folder; only the move
    // does.
    EXPECT_EQ(L"TQDBExplorerSvcs.Main PasteFolderContents: <PasteFolderContents TargetFolderID=\"121\" PasteType=\"" +
                  std::to_wstring(c.pasteType) + L"\"><ObjectID>1001</ObjectID></PasteFolderContents>",
              calls[calls.size() - 4]);
}

// Types 0 and 1 make a new object with the next free identifier, 9003, and "(copy)" in its name.
// Type 2 puts the same object 1001 into the second folder.
INSTANTIATE_TEST_SUITE_P(Types, Pasting,
                         ::testing::Values(PasteCase{0, L"P-101A (copy) | Pump | Inlet feed pump & booster | 9003"},
                                           PasteCase{1, L"P-101A (copy) | Pump | Inlet feed pump & booster | 9003"},
                                           PasteCase{2, L"P-101A | Pump | Inlet feed pump & booster | 1001"}));

TEST_F(ExplorerSession, PbsContainerUnitOfAValueAndDatasheetsByType)
{
    // The plan is read at the start but used only by the datasheets command at the end. The
    // dialogs in between belong to the explorer itself and are answered by the handlers.
    ASSERT_NO_FATAL_FAILURE(Launch(L"--dialog-plan \"ByType=0; Datasheets=0; Case=Design\""));
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    // With no object chosen the details list tells what the selected folder can hold. The template
    // number in its first row is the one the dialog offers below.
    EXPECT_EQ(std::vector<std::wstring>({L"Can hold | UnitFolder (PBS template Process unit, 8002) |  | ",
                                         L"Can hold | Pump |  | ", L"Can hold | Vessel |  | ", L"Can hold | Pipe |  | "}),
              m_driver.Rows(m_driver.Details()));
    std::wstring offeredTemplate;
    m_driver.Command(IDM_NEWPBSCONTAINER, [&](HWND dialog, const ShownBox& shown) {
        if (shown.title != L"New PBS container") return false;
        offeredTemplate = FieldText(dialog, IDC_TEMPLATE);
        Type(dialog, IDC_FOLDERNAME, L"Unit 150");
        Press(dialog, IDOK);
        return true;
    });
    EXPECT_EQ(L"8002", offeredTemplate) << "the PBS template the folder offers";
    EXPECT_EQ(std::vector<std::wstring>({L"Unit 150"}),
              m_driver.TreeChildren(m_driver.TreeItem(L"North Field Gas Plant/Area 100 - Inlet")));
    EXPECT_EQ(L"Created PBS container 9003 \"Unit 150\"", m_driver.StatusText(2));

    // DesignPressure in the case Design, in bar, shown in kPa from now on.
    m_driver.SelectRows({0});
    m_driver.SelectDetailRow(8);
    std::wstring offeredUnits;
    m_driver.Command(IDM_CHANGEUNIT, [&](HWND dialog, const ShownBox& shown) {
        if (shown.title != L"Attribute value") return false;
        // When a unit is changed the value field lists the units to choose from instead of the
        // value, which gives "bar of bar, kPa, MPa".
        offeredUnits = FieldText(dialog, IDC_UNIT) + L" of " + FieldText(dialog, IDC_VALUE);
        Type(dialog, IDC_UNIT, L"kPa");
        Press(dialog, IDOK);
        return true;
    });
    EXPECT_EQ(L"bar of bar, kPa, MPa", offeredUnits);
    // One bar is 100 kPa, so 16 bar becomes 1600 and the 12.5 bar of the other case 1250. The
    // request names the case Design alone, yet both rows are expected in kPa.
    EXPECT_EQ(L"DesignPressure now in kPa: 1600", m_driver.StatusText(2));
    const std::vector<std::wstring> details = m_driver.Rows(m_driver.Details());
    ASSERT_GE(details.size(), 10u);
    EXPECT_EQ(L"DesignPressure | 1600 | kPa | Design", details[8]);
    EXPECT_EQ(L"DesignPressure | 1250 | kPa | Normal operation", details[9]);

    // By type: the stand-in dialogs choose the first type, its first row and the case Design.
    m_driver.Command(IDM_DATASHEETSBYTYPE);
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    EXPECT_EQ(L"Datasheets 55 by type", m_driver.StatusText(2)) << "the pump datasheet of the first type, opened";
    EXPECT_EQ(0u, m_driver.StatusText(1).find(L"DatasheetCreateByType: "));
    const std::vector<std::wstring> calls = CloseAndReadLog();
    // Looked up anywhere in the log, since this case does not compare the log as a whole.
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(),
                                     L"TQDBExplorerSvcs.Main SetAttribUnits: <SetAttributeUnits OID=\"1001\" Case=\"Design\" "
                                     L"AttrName=\"DesignPressure\" SetName=\"SI\" Option=\"kPa\" />"));
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), L"TQDBDatasheetSvcs.Main ListTemplates: (no request)"));
    EXPECT_EQ(kAllReleased, calls.back());
}

// The keys of the explorer's accelerator table, each pressed on P-101A of
// Area 100 - Inlet with its Tag value chosen; a dialog or box the key
// opens is cancelled.
struct KeyCase
{
    const char* name;
    UINT key;
    bool control, shift;
    // An empty string, not a null pointer, for a key that opens nothing: its first character is
    // read to tell the two apart.
    const wchar_t* dialog; // the title of what the key opens; none when empty
    const wchar_t* status;
    std::vector<std::wstring> calls; // the calls the key makes
};

class Keys : public ExplorerSession, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(Keys, RunTheirCommands)
{
    const KeyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    m_driver.SelectRows({0});
    // Row 4 is the Tag value, which F2 offers for editing. The other keys work on the selected
    // folder or object and are not affected by it.
    m_driver.SelectDetailRow(4);
    std::vector<std::wstring> opened;
    m_driver.PressKey(c.key, c.control, c.shift, [&](HWND dialog, const ShownBox& shown) {
        // Whatever comes up is noted and cancelled, an error box too, so an unexpected window
        // shows as a wrong list of titles.
        opened.push_back(shown.title);
        Press(dialog, IDCANCEL);
        return true;
    });
    EXPECT_EQ(*c.dialog ? std::vector<std::wstring>({c.dialog}) : std::vector<std::wstring>(), opened);
    EXPECT_EQ(c.status, m_driver.StatusText(2));
    EXPECT_EQ(L"Area 100 - Inlet", m_driver.TreeText(m_driver.SelectedFolder()));
    std::vector<std::wstring> expected = Then(CallsToArea100(), {Attributes(1001), Properties(1001)});
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    expected.push_back(kAllReleased);
    EXPECT_EQ(expected, CloseAndReadLog());
}

// Del takes the object out of the folder, while Shift+Del is about the folder itself. Ctrl+Ins and
// Ctrl+V come in a fresh session in which nothing was copied, so they only give a hint and make no
// call. An empty status means that the key left no message.
INSTANTIATE_TEST_SUITE_P(
    Accelerators, Keys,
    ::testing::Values(
        // F5 reads the selected folder anew: its subfolders, then what it shows.
        KeyCase{"F5", VK_F5, false, false, L"", L"", {SubFolders(110), Contents(110), FolderInfo(110)}},
        KeyCase{"CtrlN", 'N', true, false, L"New folder", L"New folder cancelled", {}},
        // The library is asked before the person is.
        KeyCase{"ShiftDel", VK_DELETE, false, true, L"TQExplorer: Delete folder", L"Delete folder cancelled",
                {L"TQDBExplorerSvcs.Main CanDeleteFolder: <CanDeleteFolder FolderID=\"110\"/>"}},
        KeyCase{"Del", VK_DELETE, false, false, L"", L"Removed objects 1001 from Area 100 - Inlet",
                {L"TQDBExplorerSvcs.Main RemoveFolderContent: <RemoveFolderContent FolderID=\"110\"><ObjectID>1001</ObjectID>"
                 L"</RemoveFolderContent>",
                 Contents(110), FolderInfo(110)}},
        KeyCase{"CtrlC", 'C', true, false, L"", L"Copied objects 1001", {}},
        KeyCase{"CtrlIns", VK_INSERT, true, false, L"", L"Copy objects first, then select the folder to add them to", {}},
        KeyCase{"CtrlV", 'V', true, false, L"", L"Copy objects first, then select the folder to paste them into", {}},
        KeyCase{"F2", VK_F2, false, false, L"Attribute value", L"Edit cancelled", {}},
        KeyCase{"CtrlD", 'D', true, false, L"Select datasheets", L"No datasheet created",
                {L"TQDBDatasheetSvcs.Main ListDatasheetsByObject: <XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByObject>"
                 L"<ObjectId>1001</ObjectId></ListDatasheetsByObject></XMLMessage>"}},
        KeyCase{"CtrlE", 'E', true, false, L"Open enumerations", L"",
                {L"TQDBExplorerSvcs.Main GetAllOpenEnumerations: (no request)"}},
        // Without Ctrl, E is no command.
        KeyCase{"E", 'E', false, false, L"", L"", {}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });


// A close asked for while the stand-ins' dialog runs in the call's nested
// message loop (a close from outside, File > Exit chosen in the main
// window, which that dialog does not disable) must not destroy the window
// and its views under the call: they stay until the call has returned, the
// session's end is refused meanwhile, and then the explorer closes by
// itself, having let everything go.
struct CloseCase
{
    const char* name;
    UINT message; // sent, as the system's close and a menu choice are: handled once this answers
    WPARAM wParam;
};

class ACloseWhileAnOutsideDialogRuns : public ExplorerSession, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(ACloseWhileAnOutsideDialogRuns, WaitsForTheCall)
{
    const CloseCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch()); // no plan: the stand-in dialogs open their windows
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    m_driver.SelectRows({1});
    std::wstring dialogTitle;
    bool dialogStayed = false, windowStayed = false, viewsStayed = false;
    // The refusal is the answer 0, so the variable starts with another number: a message that
    // never got an answer must not look like a refusal.
    DWORD_PTR closed = 99, endSession = 99;
    DWORD code = 99;
    const bool ended = m_driver.CommandThenEnd(
        IDM_DATASHEETSFOROBJECT,
        [&](HWND dialog, const ShownBox& shown) {
            if (shown.title != L"Select datasheets") return false;
            dialogTitle = shown.title;
            // Sent with a time limit, so that an explorer that no longer answers fails the case
            // instead of blocking it. The close comes before the question about the session, so
            // the refusal is tested with a close already waiting.
            SendMessageTimeoutW(m_driver.Main(), c.message, c.wParam, 0, SMTO_ABORTIFHUNG, 10000, &closed);
            SendMessageTimeoutW(m_driver.Main(), WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, &endSession);
            // These have to be read before the dialog is answered. Cancelling it lets the call
            // return, and the explorer then closes at any moment.
            dialogStayed = IsWindowVisible(dialog) != FALSE;
            windowStayed = IsWindowVisible(m_driver.Main()) != FALSE;
            viewsStayed = IsWindow(m_driver.Tree()) && IsWindow(m_driver.Contents()) && IsWindow(m_driver.Details());
            Press(dialog, IDCANCEL);
            return true;
        },
        code);
    EXPECT_EQ(L"Select datasheets", dialogTitle);
    EXPECT_EQ(0u, endSession) << "the end of the session is refused while the call runs";
    EXPECT_TRUE(dialogStayed) << "the dialog stays up for its answer";
    EXPECT_TRUE(windowStayed) << "the main window stays while the call runs";
    EXPECT_TRUE(viewsStayed) << "the views stay while the call runs";
    EXPECT_TRUE(ended) << "the explorer closes by itself once the call has returned";
    EXPECT_EQ(0u, code);
    const std::vector<std::wstring> calls = CloseAndReadLog();
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(),
                                     L"TQDBDatasheetSvcs.Main ListDatasheetsByObject: <XMLMessage TargetId=\"App\" Status=\"\">"
                                     L"<ListDatasheetsByObject><ObjectId>1002</ObjectId></ListDatasheetsByObject></XMLMessage>"))
        << "the call ran";
    EXPECT_EQ(kAllReleased, calls.back());
}

// A zero in the high word marks a WM_COMMAND that comes from a menu, as File > Exit does.
INSTANTIATE_TEST_SUITE_P(Closes, ACloseWhileAnOutsideDialogRuns,
                         ::testing::Values(CloseCase{"FromOutside", WM_CLOSE, 0},
                                           CloseCase{"FileExit", WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0)}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The stand-ins' datasheet dialog is as wide as its longest row (its rows
// name the document, its title, status, case and revision): a person reads
// each row whole, with no scrolling sideways, and the dialog stays on the
// screen.
TEST_F(ExplorerSession, TheDatasheetDialogShowsItsRowsWhole)
{
    ASSERT_NO_FATAL_FAILURE(Launch()); // no plan: the stand-in dialogs open their windows
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    m_driver.SelectRows({1});
    const int kRows = 1002; // the list's identifier in the stand-ins' dialog
    // The extent starts at -1 so that it stays below 0 when the dialog never came up.
    LRESULT rows = 0, extent = -1;
    RECT inside = {}, frame = {};
    m_driver.Command(IDM_DATASHEETSFOROBJECT, [&](HWND dialog, const ShownBox& shown) {
        if (shown.title != L"Select datasheets") return false;
        HWND list = GetDlgItem(dialog, kRows);
        rows = SendMessageW(list, LB_GETCOUNT, 0, 0);
        // A list box knows its horizontal extent only when its owner has set it, so a value above
        // 0 shows that the rows were measured. The client area it is compared with leaves out the
        // border and a vertical scroll bar.
        extent = SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0);
        GetClientRect(list, &inside);
        GetWindowRect(dialog, &frame);
        Press(dialog, IDCANCEL);
        return true;
    });
    EXPECT_GT(rows, 0) << "the dialog offers the object's datasheets";
    EXPECT_GT(extent, 0) << "the longest row was measured";
    EXPECT_LE(extent, inside.right - inside.left) << "the longest row fits in the list";
    EXPECT_GE(frame.left, 0);
    EXPECT_LE(frame.right, GetSystemMetrics(SM_CXSCREEN)) << "the dialog stays on the screen";
    const std::vector<std::wstring> calls = CloseAndReadLog();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(kAllReleased, calls.back());
}

// Each kind of dialog, closed: the keyboard focus is back in the main window
// (also after the stand-ins' dialog, which has no owner to hand it back),
// so that Alt+F, X typed on the keyboard closes the explorer.
struct FocusCase
{
    const char* name;
    int command;
    const wchar_t* dialog; // its title
    int answer;
};

class FocusAfterADialog : public ExplorerSession, public ::testing::WithParamInterface<FocusCase>
{
};

TEST_P(FocusAfterADialog, ComesBackToTheMainWindow)
{
    const FocusCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch()); // no plan: the stand-in dialogs open their windows
    ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
    ASSERT_NO_FATAL_FAILURE(Select(L"North Field Gas Plant/Area 100 - Inlet"));
    m_driver.SelectRows({1});
    HWND before = m_driver.Focus();
    // Establishes the starting point: a focus that was never in the explorer would make the check
    // after the dialog say nothing. No focus at all fails as well.
    ASSERT_TRUE(before == m_driver.Main() || IsChild(m_driver.Main(), before)) << "the focus is in the explorer first";
    std::vector<std::wstring> shown;
    m_driver.Command(c.command, [&](HWND dialog, const ShownBox& box) {
        shown.push_back(box.title);
        Press(dialog, c.answer);
        return true;
    });
    // The handler answers whatever comes up in the same way, so this also shows that the dialog
    // was the only window the command opened.
    EXPECT_EQ(std::vector<std::wstring>({c.dialog}), shown);
    EXPECT_EQ(m_driver.Main(), m_driver.Active()) << "the main window is active again";
    HWND after = m_driver.Focus();
    EXPECT_TRUE(after == m_driver.Main() || IsChild(m_driver.Main(), after)) << "the focus is back in the main window";
    // The keys go to the window that has the focus, as they would from a keyboard. The explorer
    // therefore closes only if the focus really came back, which the two checks above ask of the
    // system.
    m_driver.TypeAltFThenX();
    DWORD code = 99;
    EXPECT_TRUE(m_driver.Ended(code)) << "Alt+F, X closes the explorer";
    EXPECT_EQ(0u, code);
    const std::vector<std::wstring> calls = CloseAndReadLog();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(kAllReleased, calls.back());
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, FocusAfterADialog,
    ::testing::Values(FocusCase{"NewFolder", IDM_NEWFOLDER, L"New folder", IDCANCEL},
                      FocusCase{"Report", IDM_UNRELEASED, L"TQExplorer: Unreleased data", IDOK},
                      FocusCase{"OpenEnumerations", IDM_ENUMERATIONS, L"Open enumerations", IDCANCEL},
                      FocusCase{"OutsideDatasheetDialog", IDM_DATASHEETSFOROBJECT, L"Select datasheets", IDCANCEL}),
    [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

// The end of the session with no call running: the explorer agrees to it.
// When the end is then cancelled the explorer stays as it was and goes on
// working; when it comes, the explorer ends with code 0, having let
// everything go.
struct EndOfSessionCase
{
    const char* name;
    WPARAM ending; // WM_ENDSESSION's: whether the session ends
    std::vector<std::wstring> calls;
};

class TheEndOfTheSession : public ExplorerSession, public ::testing::WithParamInterface<EndOfSessionCase>
{
};

TEST_P(TheEndOfTheSession, IsAgreedToWithNoCallRunning)
{
    const EndOfSessionCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch());
    // The system asks with WM_QUERYENDSESSION first and tells the outcome with WM_ENDSESSION
    // later. Agreeing must not close anything yet, because another program may still refuse.
    EXPECT_EQ(TRUE, m_driver.Deliver(m_driver.Main(), WM_QUERYENDSESSION, 0, 0)) << "no call runs: the session may end";
    EXPECT_TRUE(IsWindowVisible(m_driver.Main())) << "asking ends nothing";
    m_driver.Deliver(m_driver.Main(), WM_ENDSESSION, c.ending, 0);
    if (c.ending) {
        DWORD code = 99;
        EXPECT_TRUE(m_driver.Ended(code)) << "the session ends: so does the explorer";
        EXPECT_EQ(0u, code);
    } else {
        EXPECT_TRUE(m_driver.Running()) << "the end was cancelled: the explorer stays";
        EXPECT_TRUE(IsWindowVisible(m_driver.Main()));
        EXPECT_TRUE(IsWindow(m_driver.Tree()) && IsWindow(m_driver.Contents()) && IsWindow(m_driver.Details()));
        // Opening a folder after the cancelled end is the proof that the explorer still works. It
        // also adds the SubFolders(100) that only this case expects in its log.
        ASSERT_NO_FATAL_FAILURE(Open(L"North Field Gas Plant"));
        EXPECT_EQ(std::vector<std::wstring>({L"Area 100 - Inlet", L"Area 200 - Compression", L"Documents"}),
                  m_driver.TreeChildren(m_driver.TreeItem(L"North Field Gas Plant")))
            << "and goes on working";
    }
    EXPECT_TRUE(m_driver.TakeBoxes().empty());
    EXPECT_EQ(c.calls, CloseAndReadLog());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TheEndOfTheSession,
    ::testing::Values(EndOfSessionCase{"Cancelled", FALSE,
                                       {kStartCalls[0], kStartCalls[1], kStartCalls[2], Contents(100), FolderInfo(100),
                                        SubFolders(100), kAllReleased}},
                      EndOfSessionCase{"Ends", TRUE,
                                       {kStartCalls[0], kStartCalls[1], kStartCalls[2], Contents(100), FolderInfo(100),
                                        kAllReleased}}),
    [](const ::testing::TestParamInfo<EndOfSessionCase>& info) { return std::string(info.param.name); });

// A close asked for while an error box of the explorer's start is up (a
// workspace that is not one fails each of the first three calls): the
// window and its views stay until the start has returned, the end of the
// session is refused meanwhile, every box of the start still comes, and
// then the explorer closes by itself.
struct StartCloseCase
{
    const char* name;
    UINT message;
    WPARAM wParam;
    // The close is sent during this box alone. The others are answered without one.
    const wchar_t* box; // the title of the box the close comes during
};

class ACloseDuringTheStart : public ExplorerSession, public ::testing::WithParamInterface<StartCloseCase>
{
};

TEST_P(ACloseDuringTheStart, WaitsForTheStartToReturn)
{
    const StartCloseCase& c = GetParam();
    std::vector<std::wstring> titles;
    bool windowStayed = false, viewsStayed = false;
    DWORD_PTR endSession = 99, closed = 99;
    DWORD code = 99;
    // The driver starts the explorer here instead of Launch, because the boxes come before the
    // start has returned and have to be answered meanwhile. No request log is kept, so the result
    // is judged by the titles, the windows and the exit code.
    const bool ended = m_driver.StartThenEnd(
        L"--workspace Scripting.Dictionary",
        [&](HWND box, const ShownBox& shown) {
            titles.push_back(shown.title);
            if (shown.title == c.box) {
                // The question comes before the close here, so the refusal is due to the running
                // start alone and not to a close that is already waiting.
                SendMessageTimeoutW(m_driver.Main(), WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, &endSession);
                SendMessageTimeoutW(m_driver.Main(), c.message, c.wParam, 0, SMTO_ABORTIFHUNG, 10000, &closed);
                windowStayed = IsWindowVisible(m_driver.Main()) != FALSE;
                viewsStayed = IsWindow(m_driver.Tree()) && IsWindow(m_driver.Contents()) && IsWindow(m_driver.Details());
            }
            // Pressed for each box, so the start goes on to its next call whether or not a close
            // was asked for.
            Press(box, IDOK);
            return true;
        },
        code);
    // All three titles are expected in each case: a close that came during the first box neither
    // cuts the start short nor keeps the two later failures from being shown.
    EXPECT_EQ(std::vector<std::wstring>({L"TQExplorer: GetUnitSets failed", L"TQExplorer: GetModifyViewAttrPriviledge failed",
                                         L"TQExplorer: GetSubFolders failed"}),
              titles);
    EXPECT_EQ(0u, endSession) << "the end of the session is refused while the start runs";
    EXPECT_TRUE(windowStayed) << "the main window stays while the start runs";
    EXPECT_TRUE(viewsStayed) << "the views stay while the start runs";
    EXPECT_TRUE(ended) << "the explorer closes by itself once the start has returned";
    EXPECT_EQ(0u, code);
}

// At the first box the wish to close has to be kept through two more failing calls and their
// boxes; at the last one the start has nothing left to show. WM_ENDSESSION with TRUE is held back
// in the same way as WM_CLOSE.
INSTANTIATE_TEST_SUITE_P(
    Closes, ACloseDuringTheStart,
    ::testing::Values(StartCloseCase{"FromOutsideAtTheFirstBox", WM_CLOSE, 0, L"TQExplorer: GetUnitSets failed"},
                      StartCloseCase{"EndOfSessionAtTheFirstBox", WM_ENDSESSION, TRUE, L"TQExplorer: GetUnitSets failed"},
                      StartCloseCase{"FromOutsideAtTheLastBox", WM_CLOSE, 0, L"TQExplorer: GetSubFolders failed"}),
    [](const ::testing::TestParamInfo<StartCloseCase>& info) { return std::string(info.param.name); });

} // namespace
