// dialogs.h: the explorer's own small dialogs (two texts and OK) and the
// report box that shows a member's answer as lines.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Shows dialog `dialogId` with two edit fields filled with `first` and
// `second` (a `secondId` of 0: one field only); answers false when the person cancelled, else the texts typed.
bool AskTwoTexts(HWND owner, int dialogId, int firstId, std::wstring& first, int secondId, std::wstring& second);

// Shows lines in a message box titled "TQExplorer: <title>".
void ShowReport(HWND owner, const std::wstring& title, const std::vector<std::wstring>& lines);
