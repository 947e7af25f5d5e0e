// dialogs.cpp: the two-text dialog and the report box.
#include "dialogs.h"

namespace {

// Runs a modal dialog that edits one or two strings in place, and shows lines of text in a message
// box. AskTwoTexts packs the control ids and pointers to the caller's strings into a TwoTexts,
// which TwoTextsProcedure receives at WM_INITDIALOG, keeps in the dialog's user data and writes
// back to when OK is pressed.
struct TwoTexts
{
    int firstId;
    std::wstring* first;
    int secondId;
    std::wstring* second;
};

std::wstring ItemText(HWND dialog, int id)
{
    // Room for 511 characters and the terminator; longer input is cut there.
    wchar_t text[512];
    GetDlgItemTextW(dialog, id, text, 512);
    return text;
}

INT_PTR CALLBACK TwoTextsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored it, so messages that come earlier must not use it.
    auto* texts = reinterpret_cast<TwoTexts*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        texts = reinterpret_cast<TwoTexts*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetDlgItemTextW(dialog, texts->firstId, texts->first->c_str());
        if (texts->secondId) SetDlgItemTextW(dialog, texts->secondId, texts->second->c_str());
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            *texts->first = ItemText(dialog, texts->firstId);
            // The strings are written only on OK; after Cancel the caller still has the old ones.
            if (texts->secondId) *texts->second = ItemText(dialog, texts->secondId);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

bool AskTwoTexts(HWND owner, int dialogId, int firstId, std::wstring& first, int secondId, std::wstring& second)
{
    // A local is enough, because DialogBoxParamW returns only after the dialog has closed.
    TwoTexts texts = {firstId, &first, secondId, &second};
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialogId), owner, TwoTextsProcedure,
                           reinterpret_cast<LPARAM>(&texts)) == IDOK;
}

void ShowReport(HWND owner, const std::wstring& title, const std::vector<std::wstring>& lines)
{
    std::wstring text;
    // The break goes in front of a line once there is text, so "a" and "b" give no trailing break.
    for (const std::wstring& line : lines) text += (text.empty() ? L"" : L"\r\n") + line;
    if (lines.empty()) text = L"(none)";
    MessageBoxW(owner, text.c_str(), (L"TQExplorer: " + title).c_str(), MB_OK | MB_ICONINFORMATION);
}
