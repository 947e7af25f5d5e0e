// contentslist.h: the contents of the selected folder: its objects from
// GetFolderContents (with a data request for their description), a pipe's
// parts from GetPipeContents, a document folder's documents at every depth
// from GetDocumentFolderContentDeep.
#pragma once

#include "services.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

struct ContentRow
{
    long id = 0;
    std::wstring name;
    std::wstring objectClass;
    bool isPipe = false;
};

class ContentsList
{
public:
    HWND Create(HWND parent, int id);
    HWND Handle() const { return m_list; }

    // Shows a folder's contents. The list is unchanged when the call fails.
    bool ShowFolder(ExplorerServices& services, long folderId, const std::wstring& folderClass);
    // Shows what a pipe of the folder holds.
    bool ShowPipe(ExplorerServices& services, long folderId, long pipeId);
    void Clear();

    int Count() const { return static_cast<int>(m_rows.size()); }
    // The row with the focus (the object whose details are shown); null when none.
    const ContentRow* Focused() const;
    std::vector<long> SelectedIds() const;
    // LVN_ITEMCHANGED: the row that became focused, or null.
    const ContentRow* FocusChange(const NMLISTVIEW& change) const;

private:
    void Fill(const std::wstring& xml, const wchar_t* rowsPath);

    HWND m_list = nullptr;
    std::vector<ContentRow> m_rows; // in list order (the items' lParam is the index)
};
