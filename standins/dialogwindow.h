// The real modal window of the dialog components: a title, a prompt, a
// multi-select list, an optional check box, OK and Cancel.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

struct CListChoice
{
    std::wstring title;
    std::wstring prompt;
    std::vector<std::wstring> rows;
    std::optional<std::wstring> checkBox; // hidden when absent
    bool checked = false;
    HWND owner = nullptr;
};

struct CListAnswer
{
    bool confirmed = false;
    std::vector<long> rows; // chosen positions, ascending
    bool checked = false;
};

// Shows the dialog and waits for the user. Raises TQSI_E_NOWINDOW, naming
// `component`, when no window can be made: without a display, or when the
// environment variable TQSTANDINS_NO_WINDOWS is set (unattended runs set it
// so that a dialog without a planned answer fails rather than waits).
CListAnswer ShowListDialog(const CListChoice& choice, const wchar_t* component);
