// listview.h: what the two list views (contents and details) share.
#pragma once

#include <windows.h>
#include <commctrl.h>

// A report-style list view with full-row selection, as both lists are.
HWND CreateReportList(HWND parent, int id, DWORD extraStyle);
void AddColumn(HWND list, int index, const wchar_t* title, int width);

// Redrawing of a list or tree off for the scope of a fill, so that the rows
// are drawn once at its end rather than after each one.
class RedrawPause
{
public:
    explicit RedrawPause(HWND view) : m_view(view) { SendMessageW(m_view, WM_SETREDRAW, FALSE, 0); }
    ~RedrawPause()
    {
        SendMessageW(m_view, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(m_view, nullptr, TRUE);
    }
    RedrawPause(const RedrawPause&) = delete;
    RedrawPause& operator=(const RedrawPause&) = delete;

private:
    HWND m_view;
};
