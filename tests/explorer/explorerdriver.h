// explorerdriver.h: drives a running TQExplorer the way a person's input
// does, through its windows' own messages, and reads back what its windows
// show. The explorer is another process: texts of the tree, the lists and
// the status bar are read through a block of the explorer's memory.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

// A window the explorer showed while a message was being handled: a
// message box or a dialog, top-level and of the explorer's process.
struct ShownBox
{
    std::wstring title;
    std::wstring text; // a message box's text
};

class ExplorerDriver
{
public:
    // What to do with a dialog or box that shows up while a message is
    // handled. Answers true once it was dealt with (closed or answered).
    using BoxHandler = std::function<bool(HWND box, const ShownBox& shown)>;

    ~ExplorerDriver();

    // Every wait for the explorer is bounded. The first that runs out fails
    // the case, naming it, what was waited for and whether the explorer still
    // answers messages, and stops the explorer; from then on nothing more is
    // waited for, and this names that hang (empty while there was none).
    static const std::string& Hang();

    // Starts the explorer with these arguments and waits for its main window
    // and the top of its tree (or, when it cannot load them, its first error box).
    bool Start(const std::wstring& arguments);
    // Starts the explorer and deals with the boxes of its start as Deliver
    // does, until the process has ended; answers as Ended does. Main() is
    // known by the time the first box comes.
    bool StartThenEnd(const std::wstring& arguments, const BoxHandler& handler, DWORD& code);
    // Closes the main window as a person does and waits for the process to end;
    // answers its exit code.
    DWORD Close();

    HWND Main() const { return m_main; }
    HWND Tree() const { return m_tree; }
    HWND Contents() const { return m_contents; }
    HWND Details() const { return m_details; }
    HWND Status() const { return m_status; }

    // Whether the explorer's process is still running.
    bool Running() const { return m_process.hProcess && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT; }
    // Waits until the explorer's process has ended by itself; answers
    // whether it did within the patience time, with its exit code.
    bool Ended(DWORD& code);
    // Posts `command` and deals with the boxes shown meanwhile (as Deliver
    // does) until the process has ended; answers as Ended does.
    bool CommandThenEnd(int command, const BoxHandler& handler, DWORD& code);
    // Presses Alt+F, then X, as a person does on the keyboard: the keys go
    // through the system's input to whichever window has the focus.
    void TypeAltFThenX();
    // The window with the keyboard focus and the active window of the
    // explorer's GUI thread.
    HWND Focus();
    HWND Active();

    // Sends `message` and waits until the explorer has handled it. Boxes shown
    // meanwhile go to `handler`, or, without one, are recorded and closed with OK.
    LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const BoxHandler& handler = nullptr);
    void Command(int command, const BoxHandler& handler = nullptr);
    // Presses a key as a person does, Ctrl and Shift held as asked: its
    // messages arrive at the window with the keyboard focus through the
    // explorer's message loop, which translates its accelerators.
    void PressKey(UINT key, bool control, bool shift, const BoxHandler& handler = nullptr);
    // The boxes recorded since the last call (closed with OK).
    std::vector<ShownBox> TakeBoxes();

    // The tree.
    HTREEITEM TreeItem(const std::wstring& path); // names separated by '/'; null when absent
    std::wstring TreeText(HTREEITEM item);
    HTREEITEM SelectedFolder();
    std::vector<std::wstring> TreeChildren(HTREEITEM item); // null: the top items
    void SelectFolder(HTREEITEM item, const BoxHandler& handler = nullptr);
    // Opens or shuts the selected node with the arrow keys.
    void OpenSelected(const BoxHandler& handler = nullptr);
    void ShutSelected();
    bool IsOpen(HTREEITEM item);

    // The two lists: every row as its cells joined by " | ".
    std::vector<std::wstring> Rows(HWND list);
    void SelectRows(const std::vector<int>& rows, const BoxHandler& handler = nullptr);
    void SelectDetailRow(int row);

    std::wstring StatusText(int part);

    // A picture of the main window as the screen shows it (with what is over
    // it) as a 24-bit BMP file; answers the number
    // of distinct colours in it (1 for a blank picture, 0 when none was taken).
    size_t Screenshot(const std::wstring& path);

private:
    void* Remote(size_t offset) const { return static_cast<char*>(m_block) + offset; }
    void Write(size_t offset, const void* data, size_t size);
    void Read(size_t offset, void* data, size_t size);
    std::wstring ReadText(size_t offset, size_t characters);
    bool StartProcess(const std::wstring& arguments);
    bool FindWindows();
    // Records the case's hang (what the explorer did not do) and stops the explorer.
    void GiveUp(const std::string& waitedFor);
    // SendMessage to a window of the explorer, within the patience time.
    LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Pumps this thread's messages until `done`, dealing with boxes meanwhile;
    // answers how many boxes it dealt with.
    size_t Pump(const bool& done, const std::string& waitedFor, const BoxHandler& handler);
    size_t HandleBoxes(const BoxHandler& handler);
    void SetRowState(HWND list, int row, UINT state);

    PROCESS_INFORMATION m_process = {};
    void* m_block = nullptr; // in the explorer's memory
    HWND m_main = nullptr, m_tree = nullptr, m_contents = nullptr, m_details = nullptr, m_status = nullptr;
    std::vector<ShownBox> m_boxes;
};

// The visible top-level dialogs and boxes of a process (class #32770).
std::vector<HWND> DialogsOf(DWORD processId);
ShownBox Describe(HWND box);
// Closes a message box or dialog with its button `id` (IDOK, IDCANCEL, ...).
void Press(HWND box, int id);
