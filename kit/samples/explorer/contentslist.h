// contentslist.h: the contents of the selected folder: its objects from
// GetFolderContents (with a data request for their description), a pipe's
// parts from GetPipeContents, a document folder's documents at every depth
// from GetDocumentFolderContentDeep.
#pragma once

#include "answerrows.h"
#include "services.h"

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

struct ContentRow
{
    long id = 0;
    std::wstring name;
    std::wstring objectClass;
    bool isPipe = false;
    bool isDocument = false;    // a document of a document folder, not an object
    std::wstring folderId;      // the folder a document is filed in
};

// A folder's contents as the member answered them, before they are shown.
struct ContentsAnswer
{
    std::wstring xml;
    const wchar_t* rowsPath = L"";
};

// A virtual list (LVS_OWNERDATA): the rows stay in the answer's order in
// the list's own block of texts and are drawn from there, so that filling
// and emptying it cost nothing per row.
class ContentsList
{
public:
    HWND Create(HWND parent, int id);
    HWND Handle() const { return m_list; }

    // Asks for a folder's contents; the list is not changed.
    bool LoadFolder(ExplorerServices& services, long folderId, const std::wstring& folderClass, ContentsAnswer& answer);
    void Show(const ContentsAnswer& answer);
    // Shows what a pipe of the folder holds.
    bool ShowPipe(ExplorerServices& services, long folderId, long pipeId);
    void Clear();

    int Count() const { return static_cast<int>(m_rows.rows.size()); }
    // The row with the focus (the object whose details are shown); none when none.
    std::optional<ContentRow> Focused() const;
    std::vector<long> SelectedIds() const;
    // LVN_ITEMCHANGED: the row that became focused, or none.
    std::optional<ContentRow> FocusChange(const NMLISTVIEW& change) const;
    // LVN_GETDISPINFO: a cell's text, copied into the list's buffer.
    void CellText(NMLVDISPINFOW& request) const;

private:
    ContentRow Row(int index) const;

    HWND m_list = nullptr;
    AnswerRows m_rows; // in list order: item i is row i
};
