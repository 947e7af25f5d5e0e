// listview.h: what the two list views (contents and details) share.
#pragma once

#include <windows.h>
#include <commctrl.h>

// A report-style list view with full-row selection, as both lists are.
HWND CreateReportList(HWND parent, int id, DWORD extraStyle);
void AddColumn(HWND list, int index, const wchar_t* title, int width);
