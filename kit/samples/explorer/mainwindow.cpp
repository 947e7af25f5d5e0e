// mainwindow.cpp: the main window, its layout and what the views show.
#include "mainwindow.h"

#include "errorbox.h"
#include "resource.h"
#include "xml.h"

#include <stdio.h>

#include <new>

namespace {

// Builds the main window with its toolbar, status bar, tree and two lists, and turns their
// notifications into service calls and new view contents. Create makes the window, whose messages
// come through Procedure to Handle, and then loads the unit sets, the edit right and the top of
// the tree. Selecting a folder fills both lists, and focusing a row fills the details. A load that
// fails goes to Fail, which reports the services' last failure; the shown folder and title change
// only after a load has succeeded.
const wchar_t kWindowClass[] = L"TQExplorerWindow";
// OnNotify tells the senders apart by these values, which arrive as the idFrom of a notification.
enum ChildId { kTreeId = 1, kContentsId, kDetailsId, kToolbarId, kStatusId };
// Indexes of the status bar parts, in the order in which Layout lists their right edges.
enum StatusPart { kCountPart, kCallPart, kMessagePart };

struct ToolbarButton
{
    int command;
    const wchar_t* text;
};

const ToolbarButton kToolbarButtons[] = {
    {IDM_REFRESH, L"Refresh"},
    {IDM_NEWFOLDER, L"New folder"},
    {IDM_DELETEFOLDER, L"Delete folder"},
    {IDM_COPY, L"Copy"},
    {IDM_ADDTOFOLDER, L"Add here"},
    {IDM_PASTE_COPY, L"Paste"},
    {IDM_EDITVALUE, L"Edit value"},
    {IDM_DATASHEETSFOROBJECT, L"Datasheets..."},
    {IDM_ENUMERATIONS, L"Enumerations"},
};

HWND CreateToolbar(HWND parent)
{
    HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST, 0, 0, 0, 0,
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolbarId)), nullptr, nullptr);
    // The toolbar learns the structure's size, and so its version, from this message; it has to
    // come before any button is added.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // A bitmap size of zero leaves no room for images, as the buttons show text only.
    SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    for (const ToolbarButton& button : kToolbarButtons) {
        TBBUTTON entry = {};
        entry.iBitmap = I_IMAGENONE;
        entry.idCommand = button.command;
        entry.fsState = TBSTATE_ENABLED;
        entry.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
        entry.iString = reinterpret_cast<INT_PTR>(button.text);
        SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&entry));
    }
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
    return toolbar;
}

int Height(HWND window)
{
    RECT area;
    GetWindowRect(window, &area);
    return area.bottom - area.top;
}

} // namespace

MainWindow::MainWindow(ExplorerServices& services, Workspace& workspace) : m_services(services), m_workspace(workspace)
{
}

// A command or notification being handled. Either may run nested message
// loops: the outside dialogs inside a member call, error boxes, the
// explorer's own dialogs. A close asked for meanwhile (WM_CLOSE, File >
// Exit, the end of the session) must not destroy the window and its views
// under the running call: it waits until the outermost one has returned,
// and is then posted, so that the window is destroyed from the message loop
// and not under the control whose notification this is (a tree view that
// sent TVN_SELCHANGED goes on using its items after the answer). While the
// window is being destroyed its views still notify it (TVN_DELETEITEM);
// those scopes leave the window and the focus alone. Keyboard focus goes
// back where it was when a dialog took it and left it nowhere (the outside
// dialogs have no owner, and without a window manager nobody hands the
// activation back).
class MainWindow::CommandScope
{
public:
    explicit CommandScope(MainWindow& window) : m_window(window), m_focus(GetFocus()) { ++m_window.m_commandDepth; }
    ~CommandScope()
    {
        HWND main = m_window.m_window;
        if (--m_window.m_commandDepth > 0 || m_window.m_destroying) return;
        if (m_window.m_closePending) {
            PostMessageW(main, WM_CLOSE, 0, 0);
            return;
        }
        const bool hadFocus = m_focus && (m_focus == main || IsChild(main, m_focus));
        HWND focus = GetFocus();
        if (hadFocus && focus != main && !IsChild(main, focus) && IsWindowEnabled(main)) {
            SetActiveWindow(main);
            SetFocus(IsWindow(m_focus) ? m_focus : m_window.m_tree.Handle());
        }
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    MainWindow& m_window;
    HWND m_focus;
};

void MainWindow::Close()
{
    if (m_destroying) return; // destroyed once
    if (m_commandDepth > 0) {
        m_closePending = true;
        return;
    }
    m_closePending = false;
    DestroyWindow(m_window);
}

bool MainWindow::Create(const std::wstring& title, int show)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_MAINMENU);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    m_accelerators = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    m_window = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 1000, 640, nullptr, nullptr,
                               GetModuleHandleW(nullptr), this);
    if (!m_window) return false;
    ShowWindow(m_window, show);
    UpdateWindow(m_window);

    // The first calls, once the window is there to own their error boxes.
    // They run as a command does: a close asked for while one of their boxes
    // is up waits until they have returned.
    CommandScope scope(*this);
    LoadUnitSets();
    if (!m_services.GetModifyViewAttrPriviledge(m_mayModify)) Fail();
    if (m_tree.LoadRoot(m_services)) {
        // The top folder is shown first.
        TreeView_SelectItem(m_tree.Handle(), TreeView_GetRoot(m_tree.Handle()));
        SetFocus(m_tree.Handle());
        UpdateStatus(m_viewCall);
    } else {
        Fail();
    }
    return true;
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Set here and not only from CreateWindowExW's result, because OnCreate and the default
        // handling use m_window before that call returns.
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Some messages arrive before WM_NCCREATE; the stored pointer is still null then and the
    // system handles them.
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_NOTIFY: {
        CommandScope scope(*this);
        return OnNotify(*reinterpret_cast<NMHDR*>(lParam));
    }
    case WM_COMMAND: {
        CommandScope scope(*this);
        OnCommand(LOWORD(wParam));
        return 0;
    }
    case WM_CLOSE:
        Close();
        return 0;
    case WM_QUERYENDSESSION:
        // The session may end when no call is running; else it is refused.
        return m_commandDepth == 0;
    case WM_ENDSESSION:
        if (wParam) Close();
        return 0;
    case WM_DESTROY:
        // Sent before the views are destroyed, which notify as they go.
        m_destroying = true;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

void MainWindow::OnCreate()
{
    m_toolbar = CreateToolbar(m_window);
    m_status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, m_window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusId)), nullptr, nullptr);
    m_tree.Create(m_window, kTreeId);
    m_contents.Create(m_window, kContentsId);
    m_details.Create(m_window, kDetailsId);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND child : {m_tree.Handle(), m_contents.Handle(), m_details.Handle(), m_status})
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void MainWindow::Layout()
{
    RECT client;
    GetClientRect(m_window, &client);
    SendMessageW(m_toolbar, TB_AUTOSIZE, 0, 0);
    // A status bar places itself at the bottom of its parent on WM_SIZE, whatever size the message
    // carries. It must do so before its height is used below.
    SendMessageW(m_status, WM_SIZE, 0, 0);
    const int width = client.right;
    // Right edges of the parts: a width of 1000 gives 250 and 500, and -1 stretches the last part
    // to the window's edge.
    int parts[] = {width / 4, width / 2, -1};
    SendMessageW(m_status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    const int top = Height(m_toolbar);
    const int bottom = client.bottom - Height(m_status);
    const int treeWidth = width * 3 / 10;
    // With top 30 and bottom 530 the contents get 225 of the 500 pixels. The details then start at
    // 259, after a gap of 4, and are 271 high, which ends them at 530 again.
    const int contentsHeight = (bottom - top) * 45 / 100;
    MoveWindow(m_tree.Handle(), 0, top, treeWidth, bottom - top, TRUE);
    MoveWindow(m_contents.Handle(), treeWidth + 4, top, width - treeWidth - 4, contentsHeight, TRUE);
    MoveWindow(m_details.Handle(), treeWidth + 4, top + contentsHeight + 4, width - treeWidth - 4,
               bottom - top - contentsHeight - 4, TRUE);
}

LRESULT MainWindow::OnNotify(NMHDR& header)
{
    if (header.idFrom == kTreeId) {
        const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
        switch (header.code) {
        case TVN_ITEMEXPANDINGW:
            if (m_tree.OnExpanding(m_services, change)) {
                UpdateStatus();
                return FALSE;
            }
            Fail();
            return TRUE; // the node stays shut
        case TVN_SELCHANGEDW:
            ShowSelectedFolder();
            return 0;
        case TVN_DELETEITEMW:
            m_tree.OnDeleteItem(change.itemOld.hItem);
            return 0;
        default:
            return 0;
        }
    }
    if (header.idFrom == kContentsId) {
        if (header.code == LVN_GETDISPINFOW) {
            m_contents.CellText(reinterpret_cast<NMLVDISPINFOW&>(header));
        } else if (header.code == LVN_ITEMCHANGED) {
            const std::optional<ContentRow> row = m_contents.FocusChange(reinterpret_cast<const NMLISTVIEW&>(header));
            if (row) ShowObject(*row);
        } else if (header.code == NM_DBLCLK || header.code == NM_RETURN) {
            OpenFocusedRow();
        }
        return 0;
    }
    if (header.idFrom == kDetailsId && header.code == NM_DBLCLK) EditValue();
    return 0;
}

void MainWindow::LoadUnitSets()
{
    std::wstring xml;
    if (!m_services.GetUnitSets(xml)) {
        Fail();
        return;
    }
    XmlDocument answer;
    answer.Load(xml);
    m_unitSets.clear();
    for (const XmlNode& set : answer.Select(L"/UnitSets/UnitSet")) m_unitSets.push_back(set.Attribute(L"Name"));

    // The Units menu lists them; the first is in use until another is chosen.
    HMENU menu = GetSubMenu(GetMenu(m_window), 4);
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
    // The command is the first unit set identifier plus the index, so the third set gets
    // IDM_UNITSET_FIRST + 2 and a command can be turned back into an index.
    for (size_t i = 0; i < m_unitSets.size(); ++i)
        AppendMenuW(menu, MF_STRING, IDM_UNITSET_FIRST + i, m_unitSets[i].c_str());
    // The check for an empty list also keeps size() - 1 from wrapping around.
    if (!m_unitSets.empty()) CheckMenuRadioItem(menu, 0, static_cast<UINT>(m_unitSets.size() - 1), 0, MF_BYPOSITION);
    DrawMenuBar(m_window);
}

void MainWindow::ShowSelectedFolder()
{
    if (m_reselecting) return;
    const FolderInfo folder = m_tree.Selected();
    if (folder.id == 0) return;
    // The person waits for the calls and the fill of the views alike.
    WaitCursor wait;
    // Both answers first, so that a failure leaves both views as they were. A
    // document folder holds documents only; the others say what they can hold.
    const bool documents = folder.folderClass == L"DocumentFolder";
    const wchar_t* contentsCall = documents ? L"GetDocumentFolderContentDeep" : L"GetFolderContents";
    ContentsAnswer contents;
    std::wstring canHold;
    bool failed = false;
    try {
        failed = !m_contents.LoadFolder(m_services, folder.id, folder.folderClass, contents) ||
                 (!documents && !m_details.LoadFolder(m_services, folder.id, canHold));
    } catch (const std::bad_alloc&) {
        // A folder's answer larger than the explorer can hold.
        contents = ContentsAnswer();
        failed = !m_services.TooLarge(contentsCall);
    }
    if (failed) {
        // The selection goes back to the folder the views still show.
        m_reselecting = true;
        TreeView_SelectItem(m_tree.Handle(), m_shownFolder);
        m_reselecting = false;
        Fail();
        return;
    }
    try {
        m_contents.Show(contents);
    } catch (const std::bad_alloc&) {
        m_contents.Clear();
        m_services.TooLarge(contentsCall);
        m_shownFolder = TreeView_GetSelection(m_tree.Handle());
        m_contentsTitle = folder.name;
        Fail();
        return;
    }
    if (documents) {
        m_details.Clear();
    } else {
        m_details.ShowFolder(canHold);
    }
    m_shownFolder = TreeView_GetSelection(m_tree.Handle());
    m_contentsTitle = folder.name;
    m_viewCall = contentsCall;
    UpdateStatus(m_viewCall);
}

void MainWindow::ShowObject(const ContentRow& row)
{
    if (row.isDocument) {
        m_details.ShowDocument(row.name, row.objectClass, row.id, row.folderId);
        return;
    }
    const std::wstring unitSet = m_unitSet < m_unitSets.size() ? m_unitSets[m_unitSet] : std::wstring();
    WaitCursor wait;
    if (!m_details.ShowObject(m_services, row.id, unitSet)) {
        Fail();
        return;
    }
    m_viewCall = L"GetObjectAttributes";
    UpdateStatus(m_viewCall);
}

void MainWindow::OpenFocusedRow()
{
    const std::optional<ContentRow> row = m_contents.Focused();
    if (!row || !row->isPipe) return;
    const long pipeId = row->id;
    const std::wstring pipeName = row->name;
    WaitCursor wait;
    if (!m_contents.ShowPipe(m_services, m_tree.Selected().id, pipeId)) {
        Fail();
        return;
    }
    m_contentsTitle = pipeName;
    m_details.Clear();
    m_viewCall = L"GetPipeContents";
    UpdateStatus(m_viewCall);
}

void MainWindow::Fail()
{
    const CallFailure& failure = m_services.LastFailure();
    UpdateStatus();
    // The status line is written before the error box is shown, so both tell of the same failure.
    Say(FailureSummary(failure));
    ShowFailure(m_window, failure);
    // The box covered the views; they show what they showed before.
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void MainWindow::Say(const std::wstring& message)
{
    // The status bar keeps its own copy of the text, so a local buffer or a temporary string will
    // do.
    SendMessageW(m_status, SB_SETTEXTW, kMessagePart, reinterpret_cast<LPARAM>(message.c_str()));
}

void MainWindow::UpdateStatus(const std::wstring& viewCall)
{
    wchar_t text[160];
    if (m_contentsTitle.empty()) {
        text[0] = 0;
    } else {
        swprintf(text, 160, L"%d object%ls in %ls", m_contents.Count(), m_contents.Count() == 1 ? L"" : L"s",
                 m_contentsTitle.c_str());
    }
    SendMessageW(m_status, SB_SETTEXTW, kCountPart, reinterpret_cast<LPARAM>(text));
    // The call a view waited for when one was just shown, else the last call.
    const double viewMilliseconds = viewCall.empty() ? -1 : m_services.MillisecondsOf(viewCall);
    if (viewMilliseconds >= 0) {
        swprintf(text, 160, L"%ls: %.1f ms", viewCall.c_str(), viewMilliseconds);
    } else {
        swprintf(text, 160, L"%ls: %.1f ms", m_services.LastMember().c_str(), m_services.LastMilliseconds());
    }
    SendMessageW(m_status, SB_SETTEXTW, kCallPart, reinterpret_cast<LPARAM>(text));
}
