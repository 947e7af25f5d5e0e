// explorerdriver.cpp: starting, driving and reading TQExplorer.
#include "explorerdriver.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <string>

namespace {

// Structures for a query go at offset 0 of the memory shared with the explorer, and the text it
// answers with goes here. The 4096 bytes between keep the two apart. The text takes 2048
// characters of 2 bytes, so it ends at 4096 + 4096 = 8192, well inside the 65536 bytes
// StartProcess allocates. Keep that true when changing either number.
const size_t kTextOffset = 4096;
const size_t kTextCharacters = 2048;
// How long the explorer may take for anything the driver waits for: a guard
// against a hung explorer, not a measure of speed. Long enough for a loaded
// machine; short enough that a hang stops the whole run, with its message,
// well before CTest's timeout.
const DWORD kPatienceMs = 30000;

// The first hang found in this run: which case, what was waited for.
std::string g_hang;

// Pads to at least four digits: WM_CLOSE, 0x10, becomes "0x0010". The longest result,
// "0xFFFFFFFF", takes 11 characters with its end and fits the buffer.
std::string Hex(unsigned value)
{
    char text[16];
    snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string CurrentCase()
{
    // Null when no test case is running, for instance when a driver is used from a suite's set-up.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("(no test case)");
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    // Keeps the trailing separator, so a file name can be appended directly. With no separator
    // found, npos + 1 wraps to 0 and the result is empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// Carries the filter into CollectWindow and the matches out of it, as an EnumWindows callback gets
// just one parameter.
struct WindowSearch
{
    DWORD processId;
    const wchar_t* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t className[64];
    GetClassNameW(window, className, 64);
    // Hidden windows do not count: a window is found once it is shown, which is what Start relies
    // on when it waits for the main window.
    if (processId == search->processId && IsWindowVisible(window) && wcscmp(className, search->className) == 0)
        search->found.push_back(window);
    // TRUE keeps the enumeration going, so that every match is collected and not just the first.
    return TRUE;
}

std::vector<HWND> TopWindowsOf(DWORD processId, const wchar_t* className)
{
    WindowSearch search = {processId, className, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Finds the message of a box among its static controls. The icon of a message box is a static
// control too, but has no text, so the longest text wins; of two equally long ones the first met
// stays.
BOOL CALLBACK LongestStatic(HWND child, LPARAM lParam)
{
    wchar_t className[32];
    GetClassNameW(child, className, 32);
    if (_wcsicmp(className, L"Static") != 0) return TRUE;
    wchar_t text[4096];
    // GetWindowTextW does not read the text of a control in another process. WM_GETTEXT does, as
    // the system copies the buffer of this message between processes.
    SendMessageW(child, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    auto* longest = reinterpret_cast<std::wstring*>(lParam);
    if (wcslen(text) > longest->size()) *longest = text;
    return TRUE;
}

// Runs in the driver's own thread, while that thread takes messages, once the explorer has handled
// a message sent with SendMessageCallbackW. The done parameter is the address of the sender's
// pair: "answered" first, the result second. Pump watches the first half.
void CALLBACK Delivered(HWND, UINT, ULONG_PTR done, LRESULT result)
{
    auto* outcome = reinterpret_cast<std::pair<bool, LRESULT>*>(done);
    outcome->first = true;
    outcome->second = result;
}

} // namespace

std::vector<HWND> DialogsOf(DWORD processId)
{
    // The window class Windows gives to standard dialogs, message boxes included.
    return TopWindowsOf(processId, L"#32770");
}

ShownBox Describe(HWND box)
{
    ShownBox shown;
    wchar_t title[512];
    GetWindowTextW(box, title, 512);
    shown.title = title;
    EnumChildWindows(box, LongestStatic, reinterpret_cast<LPARAM>(&shown.text));
    return shown;
}

// Posts what a click on the button would send, and returns at once. Posting matters: handling the
// click may close the box and open the next one, and the driver must stay free to answer that.
void Press(HWND box, int id)
{
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}

ExplorerDriver::~ExplorerDriver()
{
    if (m_process.hProcess) {
        // A wait of 0 ms only asks whether the process still runs. One that has ended keeps its
        // own exit code; one still running is ended with 99, so no explorer outlives its driver.
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_process.hProcess, 99);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
}

// Empty until a wait runs out. The text is shared by all drivers of the run and is not cleared in
// this code, so after one hang Ask and Deliver return 0 at once instead of each waiting 30 seconds
// more.
const std::string& ExplorerDriver::Hang()
{
    return g_hang;
}

// Records the hang, fails the current case and ends the explorer. The waitedFor text must read on
// from "the explorer did not", as in "end by itself". Only the first call has an effect, so the
// message names the original cause and not what followed from it.
void ExplorerDriver::GiveUp(const std::string& waitedFor)
{
    if (!g_hang.empty()) return;
    // A window that answers no message at all: the explorer's thread is stuck.
    DWORD_PTR ignored = 0;
    // Asked before the process is ended, as afterwards no window could answer. It calls
    // SendMessageTimeoutW directly because Ask itself gives up on a timeout. With no main window
    // found yet, the answer counts as no.
    const bool answers = m_main && SendMessageTimeoutW(m_main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 2000, &ignored);
    g_hang = CurrentCase() + ": the explorer did not " + waitedFor + " within " + std::to_string(kPatienceMs / 1000) +
             " s; " + (answers ? "its window still answers messages" : "its window answers no message: it hangs");
    ADD_FAILURE() << g_hang << ". The explorer was stopped, and the cases after this one are skipped.";
    if (m_process.hProcess) TerminateProcess(m_process.hProcess, 99);
}

// For quick questions that open no box: it waits for the answer without handling boxes, so a
// message that brings one up would block until the patience runs out. Deliver is for those. A
// result of 0 can be a true answer, a window that is gone, or an earlier hang.
LRESULT ExplorerDriver::Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_hang.empty()) return 0;
    DWORD_PTR result = 0;
    // Clears an old error, so that ERROR_TIMEOUT below can come only from this call.
    SetLastError(0);
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kPatienceMs, &result)) {
        // A window that is gone answers nothing; one that does not answer in time is hung.
        if (GetLastError() == ERROR_TIMEOUT) GiveUp("answer message " + Hex(message) + " sent to its windows");
        return 0;
    }
    return static_cast<LRESULT>(result);
}

bool ExplorerDriver::StartProcess(const std::wstring& arguments)
{
    const std::wstring program = ProgramFolder() + L"TQExplorer.exe";
    // The quotes keep a folder with spaces in one piece as the first argument.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets the string's own modifiable
    // buffer.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &m_process)) {
        return false;
    }
    // Tree, list and status messages carry plain addresses that the system does not translate
    // between processes. What they point to must therefore lie in the explorer's memory. The
    // structures are written there as this program lays them out, so both programs must be built
    // for the same pointer size.
    m_block = VirtualAllocEx(m_process.hProcess, nullptr, 65536, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    return m_block != nullptr;
}

bool ExplorerDriver::Start(const std::wstring& arguments)
{
    if (!StartProcess(arguments)) return false;
    const DWORD start = GetTickCount();
    while (!FindWindows()) {
        // Serves as the pause between two looks as well: it waits up to 100 ms, and returns sooner
        // if the explorer ends. Ending without a window is reported just by the result, with no
        // test failure.
        if (WaitForSingleObject(m_process.hProcess, 100) == WAIT_OBJECT_0) return false;
        // The unsigned difference stays right even when the tick count wraps round to 0 between
        // the two readings.
        if (GetTickCount() - start > kPatienceMs) {
            GiveUp("show its main window with its views");
            return false;
        }
    }
    // The first calls run once the window is shown; this waits for them.
    std::pair<bool, LRESULT> started(false, 0);
    SendMessageCallbackW(m_main, WM_NULL, 0, 0, Delivered, reinterpret_cast<ULONG_PTR>(&started));
    // Boxes shown during the start are answered with OK and kept for TakeBoxes, as there is no
    // handler here.
    Pump(started.first, "finish its start (its first calls, once its window is shown)", nullptr);
    // The first answer may have come from a box's own message loop. Deliver repeats the question
    // until a round passes without a box.
    Deliver(m_main, WM_NULL, 0, 0);
    if (!g_hang.empty()) return false;
    // An explorer that ended meanwhile answered for its windows as it went.
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        ADD_FAILURE() << CurrentCase() << ": the explorer ended during its start (exit code " << Hex(code) << ")";
        return false;
    }
    return true;
}

// For a start that is expected to end by itself. It returns true once the process has ended,
// whatever its exit code; on false the code stays 99.
bool ExplorerDriver::StartThenEnd(const std::wstring& arguments, const BoxHandler& handler, DWORD& code)
{
    code = 99;
    if (!StartProcess(arguments)) return false;
    const DWORD start = GetTickCount();
    bool found = false;
    while (WaitForSingleObject(m_process.hProcess, 20) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > kPatienceMs) {
            GiveUp("end by itself after its start");
            return false;
        }
        // The boxes come once the window is shown: it is known to the handler by then.
        found = found || FindWindows();
        if (found) HandleBoxes(handler);
    }
    GetExitCodeProcess(m_process.hProcess, &code);
    return true;
}

// Returns false until the main window and all four children exist, so callers can poll it. m_main
// may already be set when it returns false, which lets GiveUp test whether that window answers.
bool ExplorerDriver::FindWindows()
{
    const std::vector<HWND> mains = TopWindowsOf(m_process.dwProcessId, L"TQExplorerWindow");
    if (mains.empty()) return false;
    m_main = mains[0];
    // The child identifiers of the main window.
    m_tree = GetDlgItem(m_main, 1);
    m_contents = GetDlgItem(m_main, 2);
    m_details = GetDlgItem(m_main, 3);
    m_status = GetDlgItem(m_main, 5);
    return m_tree && m_contents && m_details && m_status;
}

// Answers no box while it waits, unlike CommandThenEnd, so the explorer must be able to close
// without asking anything. Returns 99 after a hang.
DWORD ExplorerDriver::Close()
{
    PostMessageW(m_main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(m_process.hProcess, kPatienceMs) != WAIT_OBJECT_0) {
        GiveUp("end once its main window was asked to close");
        return 99;
    }
    DWORD code = 99;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

bool ExplorerDriver::Ended(DWORD& code)
{
    code = 99;
    if (WaitForSingleObject(m_process.hProcess, kPatienceMs) != WAIT_OBJECT_0) {
        GiveUp("end by itself");
        return false;
    }
    GetExitCodeProcess(m_process.hProcess, &code);
    return true;
}

bool ExplorerDriver::CommandThenEnd(int command, const BoxHandler& handler, DWORD& code)
{
    code = 99;
    // Posted rather than sent through Command: there, Pump reports a failure when the explorer
    // ends before it has answered, and here the end is what is wanted.
    PostMessageW(m_main, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(m_process.hProcess, 20) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > kPatienceMs) {
            GiveUp("end by itself after command " + std::to_string(command));
            return false;
        }
        HandleBoxes(handler);
    }
    GetExitCodeProcess(m_process.hProcess, &code);
    return true;
}

// Real keyboard input, which the system gives to the foreground window. The explorer must be in
// front, or another program gets the keys. It returns without waiting for any effect; Ended can do
// that.
void ExplorerDriver::TypeAltFThenX()
{
    auto key = [](WORD code, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        return input;
    };
    // Alt is held while F goes down and up, as a person would type it, and let go after.
    INPUT menu[] = {key(VK_MENU, false), key('F', false), key('F', true), key(VK_MENU, true)};
    SendInput(4, menu, sizeof(INPUT));
    Sleep(300); // the menu opens
    INPUT exit[] = {key('X', false), key('X', true)};
    SendInput(2, exit, sizeof(INPUT));
}

namespace {

// GetFocus and GetActiveWindow see only the calling thread's windows; this asks the thread that
// owns the given window. If the query fails, the handles stay null.
GUITHREADINFO ThreadInfo(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info;
}

} // namespace

HWND ExplorerDriver::Focus()
{
    return ThreadInfo(m_main).hwndFocus;
}

HWND ExplorerDriver::Active()
{
    return ThreadInfo(m_main).hwndActive;
}

// Answers the boxes that are up at the moment of the call, and returns their number. A handler
// that returns true has dealt with the box itself and must have made it close. Otherwise the box
// is recorded for TakeBoxes and answered with OK.
size_t ExplorerDriver::HandleBoxes(const BoxHandler& handler)
{
    size_t handled = 0;
    for (HWND box : DialogsOf(m_process.dwProcessId)) {
        const ShownBox shown = Describe(box);
        ++handled;
        if (!handler || !handler(box, shown)) {
            m_boxes.push_back(shown);
            Press(box, IDOK);
        }
        // The explorer goes on once the box is gone.
        const DWORD start = GetTickCount();
        // Without this wait, the next call could find the same box still closing and answer it
        // twice.
        while (IsWindow(box) && g_hang.empty()) {
            if (GetTickCount() - start > kPatienceMs) {
                const std::wstring& title = shown.title;
                GiveUp("close its box \"" + std::string(title.begin(), title.end()) + "\" once answered");
                break;
            }
            Sleep(10);
        }
        if (!g_hang.empty()) break;
    }
    return handled;
}

// Waits until done becomes true, answering boxes meanwhile, and returns how many were handled. The
// flag is set by Delivered, which runs only while this thread takes messages, so a plain sleep
// here would never see the answer.
size_t ExplorerDriver::Pump(const bool& done, const std::string& waitedFor, const BoxHandler& handler)
{
    size_t handled = 0;
    const DWORD start = GetTickCount();
    while (!done && g_hang.empty()) {
        if (GetTickCount() - start > kPatienceMs) {
            GiveUp(waitedFor);
            break;
        }
        handled += HandleBoxes(handler);
        // An explorer that ended has answered all it will: its answer, if
        // any, is in this thread's queue by then.
        const bool ended = WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0;
        // Sleeps up to 20 ms but wakes as soon as something arrives, so an answer is seen at once
        // while boxes are still looked for regularly.
        if (!ended) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (ended && !done) {
            DWORD code = 0;
            GetExitCodeProcess(m_process.hProcess, &code);
            ADD_FAILURE() << CurrentCase() << ": the explorer ended (exit code " << Hex(code) << ") before it did " << waitedFor;
            break;
        }
    }
    return handled;
}

// Sends a message that may bring up boxes, and returns its result once the explorer is idle again.
// SendMessageCallbackW does not block, which leaves this thread free to answer boxes the explorer
// shows while still handling the message. Returns 0 if the explorer ended before answering.
LRESULT ExplorerDriver::Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const BoxHandler& handler)
{
    std::pair<bool, LRESULT> outcome(false, 0);
    // A window that is gone (the explorer closed) takes no message.
    if (!g_hang.empty() ||
        !SendMessageCallbackW(window, message, wParam, lParam, Delivered, reinterpret_cast<ULONG_PTR>(&outcome))) {
        return 0;
    }
    // WM_NULL asks only that the explorer be back in a message loop.
    const std::string waitedFor =
        message == WM_NULL ? "come back to its message loop" : "handle message " + Hex(message) + " sent to its windows";
    size_t handled = Pump(outcome.first, waitedFor, handler);
    // A message sent to an explorer that shows a box is handled in the
    // box's own loop. Until a message is handled with no box shown since,
    // boxes may still come, one after another.
    do {
        std::pair<bool, LRESULT> idle(false, 0);
        if (!g_hang.empty() || !SendMessageCallbackW(m_main, WM_NULL, 0, 0, Delivered, reinterpret_cast<ULONG_PTR>(&idle))) break;
        handled = Pump(idle.first, "become idle after message " + Hex(message), handler);
        // A box may come up just after the last look inside Pump, so look once more. For example,
        // a round that handles one box makes a second round; if that one counts 0, the explorer is
        // idle.
        handled += HandleBoxes(handler);
    } while (handled > 0);
    return outcome.second;
}

void ExplorerDriver::Command(int command, const BoxHandler& handler)
{
    Deliver(m_main, WM_COMMAND, MAKEWPARAM(command, 0), 0, handler);
}

void ExplorerDriver::PressKey(UINT key, bool control, bool shift, const BoxHandler& handler)
{
    // The explorer's thread reads Ctrl and Shift from its input state, which
    // this thread shares while it is attached to it.
    const DWORD self = GetCurrentThreadId(), explorer = GetWindowThreadProcessId(m_main, nullptr);
    // Attaching also makes GetFocus below return the explorer's focused window. The state must be
    // set before the key is posted and stay set until the key has been taken.
    AttachThreadInput(self, explorer, TRUE);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit, 0x80, means the key is down.
    keys[VK_CONTROL] = control ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    HWND focus = GetFocus();
    if (!focus) focus = m_main;
    // The scan code sits in bits 16 to 23 and the repeat count of 1 in the low bits. The key-up
    // message adds bit 30, key was down before, and bit 31, key is being released.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(focus, WM_KEYDOWN, key, scan | 1);
    PostMessageW(focus, WM_KEYUP, key, scan | 1 | (LPARAM(1) << 30) | (LPARAM(1) << 31));
    // Posted messages are taken in order: once a selection mark posted after
    // the key is set, the explorer has taken the key (and any dialog it
    // opened is up). The mark is put back after; a list keeps only a mark
    // of one of its rows or none (-1), so the contents must not be empty.
    const LRESULT before = Ask(m_contents, LVM_GETSELECTIONMARK, 0, 0);
    // Picks a value that differs from the present mark, or the change could not be seen. With the
    // mark at 3, -1 is posted, and 3 is put back after; with no mark, -1, row 0 is used.
    const LRESULT mark = before == -1 ? 0 : -1;
    // Posted, not sent: a sent message would overtake the key still waiting in the queue.
    PostMessageW(m_contents, LVM_SETSELECTIONMARK, 0, mark);
    const DWORD start = GetTickCount();
    while (g_hang.empty() && Ask(m_contents, LVM_GETSELECTIONMARK, 0, 0) != mark) {
        if (GetTickCount() - start > kPatienceMs) {
            GiveUp("take key " + Hex(key));
            break;
        }
        HandleBoxes(handler);
        Sleep(10);
    }
    Ask(m_contents, LVM_SETSELECTIONMARK, 0, before);
    // Both keys are released before detaching, so that later messages do not act as if Ctrl or
    // Shift were still held.
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    AttachThreadInput(self, explorer, FALSE);
    Deliver(m_main, WM_NULL, 0, 0, handler);
}

// Hands over the boxes that no handler dealt with, in the order they were answered, and empties
// the list, so each box is reported once.
std::vector<ShownBox> ExplorerDriver::TakeBoxes()
{
    std::vector<ShownBox> boxes;
    boxes.swap(m_boxes);
    return boxes;
}

void ExplorerDriver::Write(size_t offset, const void* data, size_t size)
{
    WriteProcessMemory(m_process.hProcess, Remote(offset), data, size, nullptr);
}

void ExplorerDriver::Read(size_t offset, void* data, size_t size)
{
    ReadProcessMemory(m_process.hProcess, Remote(offset), data, size, nullptr);
}

std::wstring ExplorerDriver::ReadText(size_t offset, size_t characters)
{
    // The extra zero ends the text even if all the characters read are in use.
    std::vector<wchar_t> text(characters + 1, 0);
    Read(offset, text.data(), characters * sizeof(wchar_t));
    return text.data();
}

// --- The tree

std::wstring ExplorerDriver::TreeText(HTREEITEM item)
{
    TVITEMW read = {};
    read.mask = TVIF_TEXT;
    read.hItem = item;
    read.pszText = static_cast<wchar_t*>(Remote(kTextOffset));
    read.cchTextMax = kTextCharacters;
    const wchar_t nothing = 0;
    // Empties the text first, so a failed query gives an empty string and not the text of the
    // query before.
    Write(kTextOffset, &nothing, sizeof nothing);
    Write(0, &read, sizeof read);
    Ask(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(Remote(0)));
    return ReadText(kTextOffset, kTextCharacters);
}

HTREEITEM ExplorerDriver::SelectedFolder()
{
    return reinterpret_cast<HTREEITEM>(Ask(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

bool ExplorerDriver::IsOpen(HTREEITEM item)
{
    return (Ask(m_tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

// A null item stands for the top level and lists the roots.
std::vector<std::wstring> ExplorerDriver::TreeChildren(HTREEITEM item)
{
    std::vector<std::wstring> names;
    auto child = reinterpret_cast<HTREEITEM>(
        Ask(m_tree, TVM_GETNEXTITEM, item ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(item)));
    while (child) {
        names.push_back(TreeText(child));
        child = reinterpret_cast<HTREEITEM>(Ask(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)));
    }
    return names;
}

// Follows a path such as "A/B" one name at a time: A among the roots, then B among the children of
// A. It returns null at the first name not found. Only items already in the tree can match, and a
// trailing slash looks for a child with an empty name.
HTREEITEM ExplorerDriver::TreeItem(const std::wstring& path)
{
    HTREEITEM parent = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'/', start);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring name = path.substr(start, end - start);
        auto child = reinterpret_cast<HTREEITEM>(
            Ask(m_tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
        while (child && TreeText(child) != name)
            child = reinterpret_cast<HTREEITEM>(Ask(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)));
        if (!child) return nullptr;
        parent = child;
        // Steps over the slash. For "A/B", start goes 0, 2, 4, and 4 > 3 ends the loop.
        start = end + 1;
    }
    return parent;
}

void ExplorerDriver::SelectFolder(HTREEITEM item, const BoxHandler& handler)
{
    Deliver(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item), handler);
}

// Presses the right arrow on the selected item, so SelectFolder comes first. On an item that is
// already open, a tree view moves the selection to its first child instead.
void ExplorerDriver::OpenSelected(const BoxHandler& handler)
{
    Deliver(m_tree, WM_KEYDOWN, VK_RIGHT, 0, handler);
}

void ExplorerDriver::ShutSelected()
{
    // The left arrow shuts an open item; on a shut one a tree view selects the parent instead.
    Deliver(m_tree, WM_KEYDOWN, VK_LEFT, 0);
}

// --- The lists

std::vector<std::wstring> ExplorerDriver::Rows(HWND list)
{
    std::vector<std::wstring> rows;
    const int count = static_cast<int>(Ask(list, LVM_GETITEMCOUNT, 0, 0));
    HWND header = reinterpret_cast<HWND>(Ask(list, LVM_GETHEADER, 0, 0));
    const int columns = static_cast<int>(Ask(header, HDM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::wstring line;
        for (int column = 0; column < columns; ++column) {
            LVITEMW read = {};
            read.iSubItem = column;
            read.pszText = static_cast<wchar_t*>(Remote(kTextOffset));
            read.cchTextMax = kTextCharacters;
            const wchar_t nothing = 0;
            Write(kTextOffset, &nothing, sizeof nothing);
            Write(0, &read, sizeof read);
            Ask(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(Remote(0)));
            line += (column ? L" | " : L"") + ReadText(kTextOffset, kTextCharacters);
        }
        rows.push_back(line);
    }
    return rows;
}

// Sets the selected and focused bits of a row to exactly those in state: the mask names both bits,
// so one missing from state is cleared. Row -1 means all rows.
void ExplorerDriver::SetRowState(HWND list, int row, UINT state)
{
    LVITEMW change = {};
    change.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    change.state = state;
    Write(0, &change, sizeof change);
    Deliver(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(Remote(0)));
}

// Replaces the selection. Each row takes the focus as it is selected, so with {2, 5} both are
// selected and 5 has the focus. An empty vector leaves nothing selected.
void ExplorerDriver::SelectRows(const std::vector<int>& rows, const BoxHandler& handler)
{
    SetRowState(m_contents, -1, 0);
    for (const int row : rows) {
        LVITEMW change = {};
        change.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        change.state = LVIS_SELECTED | LVIS_FOCUSED;
        // Written anew for every row, as a handler may have used the same memory for a query of
        // its own.
        Write(0, &change, sizeof change);
        Deliver(m_contents, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(Remote(0)), handler);
    }
}

void ExplorerDriver::SelectDetailRow(int row)
{
    SetRowState(m_details, -1, 0);
    SetRowState(m_details, row, LVIS_SELECTED | LVIS_FOCUSED);
}

std::wstring ExplorerDriver::StatusText(int part)
{
    const wchar_t nothing = 0;
    Write(kTextOffset, &nothing, sizeof nothing);
    // The status bar copies the text straight to the given address, so no structure is needed.
    Ask(m_status, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(Remote(kTextOffset)));
    return ReadText(kTextOffset, kTextCharacters);
}

// --- Pictures

static BOOL CALLBACK Invalidate(HWND window, LPARAM processId)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(processId) && IsWindowVisible(window))
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

static BOOL CALLBACK FindUnpainted(HWND window, LPARAM unpainted)
{
    if (IsWindowVisible(window) && GetUpdateRect(window, nullptr, FALSE)) *reinterpret_cast<bool*>(unpainted) = true;
    return TRUE;
}

// Takes a pair: the process id to look for, and a flag set when one of its visible windows, or a
// visible child, still has something to paint.
static BOOL CALLBACK FindUnpaintedTop(HWND window, LPARAM state)
{
    auto* search = reinterpret_cast<std::pair<DWORD, bool>*>(state);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->first || !IsWindowVisible(window)) return TRUE;
    if (GetUpdateRect(window, nullptr, FALSE)) search->second = true;
    EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&search->second));
    return TRUE;
}

// Writes a 24-bit BMP and returns the number of different colours in it, so a caller can tell a
// blank picture, with 1 colour, from a drawn one. Returns 0 if the window is gone or the bitmap or
// file cannot be made. The pixels come from the screen itself, so another program's window in
// front would be in the picture.
size_t ExplorerDriver::Screenshot(const std::wstring& path)
{
    // Every window of the explorer painted anew before the picture is taken:
    // the picture waits until none has anything left to paint.
    EnumWindows(Invalidate, static_cast<LPARAM>(m_process.dwProcessId));
    const DWORD start = GetTickCount();
    for (;;) {
        std::pair<DWORD, bool> search(m_process.dwProcessId, false);
        EnumWindows(FindUnpaintedTop, reinterpret_cast<LPARAM>(&search));
        if (!search.second) break;
        if (!g_hang.empty()) break;
        if (GetTickCount() - start > kPatienceMs) {
            GiveUp("paint its windows");
            break;
        }
        Sleep(10);
    }
    // The part of the screen the main window covers, dialogs over it included.
    RECT area;
    if (!GetWindowRect(m_main, &area)) return 0;
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as BMP files keep it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    size_t colours = 0;
    if (bitmap && bits) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        // GDI may hold back drawing calls; the pixels may be read only after this.
        GdiFlush();
        // BMP rows are padded to a multiple of 4 bytes. A width of 5 gives 15 bytes, and (15 + 3)
        // with the low two bits cleared is 16; a width of 4 gives 12 and stays 12.
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
        const size_t size = stride * static_cast<size_t>(height);
        std::set<unsigned long> seen;
        const auto* pixels = static_cast<const unsigned char*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
                // Packs the three bytes of a pixel into one number, so that equal colours fall
                // together in the set.
                seen.insert(p[0] | (p[1] << 8) | (static_cast<unsigned long>(p[2]) << 16));
            }
        colours = seen.size();
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42; // "BM"
        // The pixels follow both headers directly, 14 + 40 = 54 bytes in, as a 24-bit picture has
        // no colour table.
        file.bfOffBits = sizeof file + sizeof info.bmiHeader;
        file.bfSize = static_cast<DWORD>(file.bfOffBits + size);
        FILE* out = _wfopen(path.c_str(), L"wb");
        if (out) {
            fwrite(&file, sizeof file, 1, out);
            fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
            fwrite(bits, 1, size, out);
            fclose(out);
        } else {
            colours = 0;
        }
        // A bitmap cannot be deleted while selected into a device context, so the previous one
        // goes back first.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return colours;
}
