// foldertree.h: the folder tree. It starts at the root with GetSubFolders
// and loads a folder's children the first time the person opens it, never
// the whole tree at once.
#pragma once

#include "services.h"

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>

struct FolderInfo
{
    long id = 0;
    std::wstring folderClass;
    std::wstring name;
};

class FolderTree
{
public:
    HWND Create(HWND parent, int id);
    HWND Handle() const { return m_tree; }

    // Replaces the tree by the top folders (the children of folder 0).
    bool LoadRoot(ExplorerServices& services);
    // TVN_ITEMEXPANDING: loads the children of a folder opened for the first
    // time. Answers false when they could not be loaded (the node stays shut).
    bool OnExpanding(ExplorerServices& services, const NMTREEVIEWW& change);
    // Loads the children of the selected folder anew (after an edit), and opens it.
    bool ReloadSelected(ExplorerServices& services);
    // Loads the children of the selected folder's parent anew (after the
    // selected folder was deleted) and selects the parent.
    bool ReloadParentOfSelected(ExplorerServices& services);

    // TVN_DELETEITEM: forgets what was loaded under an item that is gone.
    void OnDeleteItem(HTREEITEM item) { m_loaded.erase(item); }

    // The selected folder; id 0 when none is selected.
    FolderInfo Selected() const;

private:
    // Asks GetSubFolders for the children of `item` and puts them under it,
    // replacing what was there. The tree is unchanged when the call fails.
    bool LoadChildren(ExplorerServices& services, HTREEITEM item, long folderId);

    HWND m_tree = nullptr;
    std::map<long, FolderInfo> m_folders;   // by identifier (the items' lParam)
    std::map<HTREEITEM, bool> m_loaded;      // items whose children were loaded
};
