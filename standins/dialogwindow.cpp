/*
 * Asks the user to choose rows from a list in a modal window and hands back the rows, the check
 * box state and whether OK was pressed. ShowListDialog keeps a CDialogRun on its stack and passes
 * its address to ListDialogProc, which stores it with the window, fills the controls from the
 * choice and writes the answer back through it. That is sound because DialogBoxParamW returns only
 * after the dialog has ended. Where windows are turned off or cannot be created, the call faults
 * instead of answering.
 */
#include "dialogwindow.h"

#include "fault.h"
#include "resource.h"
#include "standinmodule.h"

#include <algorithm>
#include <climits>

namespace {

// `choice` is borrowed from ShowListDialog's caller. `answer` keeps its defaults unless OK is
// pressed, which is how a cancel is reported.
struct CDialogRun
{
    const CListChoice* choice;
    CListAnswer answer;
};

// Reads the live controls, so it has to run before EndDialog. With nothing selected the count is 0
// and an error gives a negative one; both leave the rows empty.
void Collect(HWND dialog, CDialogRun& run)
{
    HWND list = GetDlgItem(dialog, IDC_ROWS);
    const LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    if (count > 0) {
        std::vector<int> chosen(static_cast<size_t>(count));
        const LRESULT got = SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(chosen.data()));
        for (LRESULT i = 0; i < got; ++i) run.answer.rows.push_back(chosen[static_cast<size_t>(i)]);
    }
    run.answer.checked = IsDlgButtonChecked(dialog, IDC_CHECK) == BST_CHECKED;
}

// Long rows scroll sideways instead of being cut off. Answers the widest
// row's width in pixels.
LONG WidenForLongestRow(HWND list, const std::vector<std::wstring>& rows)
{
    HDC context = GetDC(list);
    if (!context) return 0;
    // A fresh device context has the system font selected, so measuring without the list's own
    // font would give wrong widths. The previous object goes back in before the context is
    // released.
    HGDIOBJ previous = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (const std::wstring& row : rows) {
        // The platform measures an int's count of characters; a longer row
        // (possible only where sizes are 64 bits) is measured by its first
        // INT_MAX characters, already wider than any list scrolls.
        const int length = FitsIn<int>(row.size()) ? static_cast<int>(row.size()) : INT_MAX;
        SIZE size{};
        if (GetTextExtentPoint32W(context, row.c_str(), length, &size)) widest = std::max(widest, size.cx);
    }
    SelectObject(context, previous);
    ReleaseDC(list, context);
    // The 8 spare pixels go into both the scroll extent and the result: a widest row of 300 gives
    // 308 for each.
    SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest) + 8, 0);
    return widest + 8;
}

// A control's place in the dialog's client area.
RECT PlaceOf(HWND dialog, HWND control)
{
    RECT place;
    GetWindowRect(control, &place);
    // Converts the rectangle as two points from screen to client coordinates, which SetWindowPos
    // expects for a child control.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// The dialog grows sideways until the widest row fits in the list, as far
// as the screen's work area allows (only rows wider still scroll), and stays
// centred: the list and the prompt grow with it, the buttons keep to the
// right edge.
void FitWidthToRows(HWND dialog, HWND list, LONG widest)
{
    RECT inside;
    GetClientRect(list, &inside);
    // With 308 needed and a list 200 wide inside, 108 is wanted. Zero or less means the rows
    // already fit.
    const LONG wanted = widest - (inside.right - inside.left);
    if (wanted <= 0) return;
    RECT frame;
    GetWindowRect(dialog, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& work = monitor.rcWork;
    // A 400 wide dialog on a 480 wide work area can grow by only 80 of those 108, and the list
    // scrolls for the rest.
    const LONG grow = std::min(wanted, (work.right - work.left) - (frame.right - frame.left));
    if (grow <= 0) return;
    for (const int id : {IDC_ROWS, IDC_PROMPT}) {
        HWND control = GetDlgItem(dialog, id);
        const RECT place = PlaceOf(dialog, control);
        SetWindowPos(control, nullptr, 0, 0, place.right - place.left + grow, place.bottom - place.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (const int id : {IDOK, IDCANCEL}) {
        HWND control = GetDlgItem(dialog, id);
        const RECT place = PlaceOf(dialog, control);
        SetWindowPos(control, nullptr, place.left + grow, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const LONG width = frame.right - frame.left + grow;
    // Half the growth goes to each side, then the result is clamped: a left edge of 20 growing by
    // 108 would land at -34 and is moved to the work area's edge. As `grow` is limited to the free
    // width, both edges fit.
    const LONG left = std::max(work.left, std::min(frame.left - grow / 2, work.right - width));
    SetWindowPos(dialog, nullptr, left, frame.top, width, frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ListDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer; earlier messages arrive without it, hence
    // the test of `run` before collecting.
    auto* run = reinterpret_cast<CDialogRun*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        run = reinterpret_cast<CDialogRun*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const CListChoice& choice = *run->choice;
        SetWindowTextW(dialog, choice.title.c_str());
        SetDlgItemTextW(dialog, IDC_PROMPT, choice.prompt.c_str());
        HWND list = GetDlgItem(dialog, IDC_ROWS);
        // The answer reports list positions, which match the indexes of choice.rows only while the
        // list box does not sort its strings.
        for (const std::wstring& row : choice.rows) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
        FitWidthToRows(dialog, list, WidenForLongestRow(list, choice.rows));
        if (choice.checkBox) {
            SetDlgItemTextW(dialog, IDC_CHECK, choice.checkBox->c_str());
            CheckDlgButton(dialog, IDC_CHECK, choice.checked ? BST_CHECKED : BST_UNCHECKED);
        } else {
            ShowWindow(GetDlgItem(dialog, IDC_CHECK), SW_HIDE);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && run) {
            Collect(dialog, *run);
            run->answer.confirmed = true;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Esc and the close box arrive here as well. The answer is left untouched, so `confirmed`
        // stays apart from an OK with no rows chosen.
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

CListAnswer ShowListDialog(const CListChoice& choice, const wchar_t* component)
{
    const std::wstring why = std::wstring(component) + L" has no answer in the workspace's dialog plan";
    // With no buffer the call returns the size needed including the terminator, so any value turns
    // windows off, even "0".
    if (GetEnvironmentVariableW(L"TQSTANDINS_NO_WINDOWS", nullptr, 0) > 0) {
        Fault(TQSI_E_NOWINDOW, why + L", and windows are turned off (TQSTANDINS_NO_WINDOWS): set a plan with "
                                     L"SetDialogPlan");
    }
    CDialogRun run{&choice, {}};
    const INT_PTR result = DialogBoxParamW(_Module.GetModuleInstance(), MAKEINTRESOURCEW(IDD_LISTCHOICE), choice.owner,
                                           &ListDialogProc, reinterpret_cast<LPARAM>(&run));
    // The dialog procedure ends with IDOK or IDCANCEL, which are 1 and 2, so -1 and 0 can only
    // mean that the dialog failed to open.
    if (result == -1 || result == 0) {
        Fault(TQSI_E_NOWINDOW, why + L", and no window can be created (no display?): set a plan with SetDialogPlan");
    }
    return run.answer;
}
