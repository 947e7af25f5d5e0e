// enumerationswindow.cpp: the open enumerations window.
#include "enumerationswindow.h"

#include "dialogs.h"
#include "errorbox.h"
#include "resource.h"
#include "xml.h"

#include <string>
#include <vector>

namespace {

// Runs a modal window that lists each option of the open enumerations and lets the person add,
// replace or look up the use of one. ShowEnumerationsWindow reads the options first and passes a
// WindowState to Procedure, which hands the button commands to Act. Act works on the chosen line
// and, after a change, calls Reload to read everything anew and refill the list. Line n of the
// list box stands for options[n], and Fill and Chosen both depend on that.
struct EnumerationOption
{
    std::wstring enumeration;
    std::wstring option;
};

struct WindowState
{
    ExplorerServices* services;
    std::vector<EnumerationOption> options; // in list order
};

std::vector<EnumerationOption> Options(const std::wstring& xml)
{
    std::vector<EnumerationOption> options;
    XmlDocument answer;
    answer.Load(xml);
    // One entry per option, with the enumeration's name repeated; an enumeration without options
    // gives no line.
    for (const XmlNode& enumeration : answer.Select(L"/OpenEnumerations/Enumeration"))
        for (const XmlNode& option : enumeration.Select(L"Option"))
            options.push_back({enumeration.Attribute(L"Name"), option.Text()});
    return options;
}

void Fill(HWND dialog, WindowState& state)
{
    HWND list = GetDlgItem(dialog, IDC_OPTIONS);
    // Emptied first, so that lines and options count from 0 together again. The list box has to
    // keep the order in which lines are added.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const EnumerationOption& entry : state.options) {
        const std::wstring line = entry.enumeration + L": " + entry.option;
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
}

// Reads the enumerations anew; the list stays as it was when that fails.
bool Reload(HWND dialog, WindowState& state)
{
    std::wstring xml;
    // Leaves before the options or the list are touched.
    if (!state.services->GetOpenEnumerations(xml)) return false;
    state.options = Options(xml);
    Fill(dialog, state);
    return true;
}

const EnumerationOption* Chosen(HWND dialog, const WindowState& state)
{
    // With nothing selected this is LB_ERR, which is negative and so gives null.
    const LRESULT index = SendDlgItemMessageW(dialog, IDC_OPTIONS, LB_GETCURSEL, 0, 0);
    return index >= 0 && static_cast<size_t>(index) < state.options.size() ? &state.options[static_cast<size_t>(index)] : nullptr;
}

void Act(HWND dialog, WindowState& state, int command)
{
    const EnumerationOption* chosen = Chosen(dialog, state);
    if (!chosen) return;
    // A copy, because Reload replaces state.options and the pointer would then dangle.
    const EnumerationOption entry = *chosen;
    // Takes up to 255 characters; the rest of a longer text is dropped.
    wchar_t typed[256];
    GetDlgItemTextW(dialog, IDC_OPTIONTEXT, typed, 256);
    std::wstring xml;
    bool ok = false;
    if (command == IDC_ADDOPTION) {
        // The list is read again only after the change succeeded. If either call fails, ok is
        // false and the failure is shown below.
        ok = state.services->AddOpenEnumerationOption(entry.enumeration, typed, xml) && Reload(dialog, state);
    } else if (command == IDC_REPLACEOPTION) {
        ok = state.services->ModifyOpenEnumerationOption(entry.enumeration, entry.option, typed, xml) && Reload(dialog, state);
    } else {
        ok = state.services->QueryEnumerationOptionUsage(entry.enumeration, entry.option, xml);
        if (ok) {
            std::vector<std::wstring> lines;
            XmlDocument answer;
            answer.Load(xml);
            // Matches every element with an OID at whatever depth; one named Pump of class Part
            // with OID 42 reads "Pump (Part)  OID 42".
            for (const XmlNode& user : answer.Select(L"//*[@OID]"))
                lines.push_back(user.Attribute(L"Name") + L" (" + user.Attribute(L"Class") + L")  OID " + user.Attribute(L"OID"));
            ShowReport(dialog, L"Usage of " + entry.enumeration + L": " + entry.option, lines);
        }
    }
    if (!ok) ShowFailure(dialog, state.services->LastFailure());
}

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        // Stored for the later messages; the button commands dereference this pointer.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        Fill(dialog, *reinterpret_cast<WindowState*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ADDOPTION:
        case IDC_REPLACEOPTION:
        case IDC_OPTIONUSAGE:
            Act(dialog, *state, LOWORD(wParam));
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

} // namespace

bool ShowEnumerationsWindow(HWND owner, ExplorerServices& services)
{
    std::wstring xml;
    // Without the enumerations no window opens, and the caller can report the failure.
    if (!services.GetOpenEnumerations(xml)) return false;
    // The state lives on this stack frame, which outlasts the modal dialog that points to it.
    WindowState state = {&services, Options(xml)};
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ENUMERATIONS), owner, Procedure,
                    reinterpret_cast<LPARAM>(&state));
    // The dialog's own result is not needed: each change has already been made by the time the
    // window closes.
    return true;
}
