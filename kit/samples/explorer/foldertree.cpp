// foldertree.cpp: the folder tree.
#include "foldertree.h"

#include "xml.h"

#include <vector>

// Shows the folders as a tree that is filled one level at a time: LoadRoot fetches the top level,
// and OnExpanding fetches an item's children when it is first opened. LoadChildren does the work
// for both and for the two reload methods, replacing the children of one item. Each item carries
// its folder id in lParam, which is the key to the FolderInfo in m_folders, while m_loaded
// remembers which items have had their children fetched.
HWND FolderTree::Create(HWND parent, int id)
{
    m_tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                 TVS_SHOWSELALWAYS,
                             0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    return m_tree;
}

bool FolderTree::LoadRoot(ExplorerServices& services)
{
    return LoadChildren(services, TVI_ROOT, 0);
}

bool FolderTree::LoadChildren(ExplorerServices& services, HTREEITEM item, long folderId)
{
    std::wstring xml;
    if (!services.GetSubFolders(folderId, 1, xml)) return false;
    XmlDocument answer;
    if (!answer.Load(xml)) return services.Unreadable(L"GetSubFolders");

    // Only now, with the answer in hand, is the tree changed.
    SendMessageW(m_tree, WM_SETREDRAW, FALSE, 0);
    HTREEITEM child = TreeView_GetChild(m_tree, item);
    while (child) {
        // The sibling is asked for first, since a deleted item's handle can no longer be used to
        // find it.
        const HTREEITEM next = TreeView_GetNextSibling(m_tree, child);
        TreeView_DeleteItem(m_tree, child);
        child = next;
    }
    for (const XmlNode& folder : answer.Select(L"/Folders/Folder")) {
        FolderInfo info;
        info.id = _wtol(folder.Attribute(L"OID").c_str());
        info.folderClass = folder.Attribute(L"Class");
        info.name = folder.Attribute(L"Name");
        // Keyed by id, so loading a folder again overwrites its old name and class.
        m_folders[info.id] = info;

        TVINSERTSTRUCTW insert = {};
        insert.hParent = item;
        // Keeps the folders in the order of the answer.
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
        insert.item.pszText = const_cast<wchar_t*>(info.name.c_str());
        insert.item.lParam = info.id;
        // A button to open it when it has subfolders; they load when it opens.
        insert.item.cChildren = folder.Attribute(L"HasSubFolders") == L"True" ? 1 : 0;
        TreeView_InsertItem(m_tree, &insert);
    }
    // Marked even when no folders came back, so opening the item again makes no new call. The root
    // is not an item that can be expanded and needs no mark.
    if (item != TVI_ROOT) m_loaded[item] = true;
    SendMessageW(m_tree, WM_SETREDRAW, TRUE, 0);
    // Nothing was painted while redrawing was off, so the whole tree is marked for repainting.
    InvalidateRect(m_tree, nullptr, TRUE);
    return true;
}

bool FolderTree::OnExpanding(ExplorerServices& services, const NMTREEVIEWW& change)
{
    // Collapsing, or opening an item already loaded, needs no call and counts as success.
    if (change.action != TVE_EXPAND || m_loaded[change.itemNew.hItem]) return true;
    return LoadChildren(services, change.itemNew.hItem, static_cast<long>(change.itemNew.lParam));
}

bool FolderTree::ReloadSelected(ExplorerServices& services)
{
    const HTREEITEM item = TreeView_GetSelection(m_tree);
    // With no selection the whole top level is loaded instead.
    if (!item) return LoadRoot(services);
    if (!LoadChildren(services, item, Selected().id)) return false;
    TVITEMW update = {};
    update.mask = TVIF_CHILDREN;
    update.hItem = item;
    // The button was set when the parent was loaded. It is worked out again here, as the folder
    // may have gained its first subfolder or lost its last.
    update.cChildren = TreeView_GetChild(m_tree, item) ? 1 : 0;
    TreeView_SetItem(m_tree, &update);
    TreeView_Expand(m_tree, item, TVE_EXPAND);
    return true;
}

bool FolderTree::ReloadParentOfSelected(ExplorerServices& services)
{
    const HTREEITEM item = TreeView_GetSelection(m_tree);
    const HTREEITEM parent = item ? TreeView_GetParent(m_tree, item) : nullptr;
    // This covers both no selection and a top-level folder, whose parent is the root.
    if (!parent) return LoadRoot(services);
    TVITEMW read = {};
    read.mask = TVIF_PARAM;
    read.hItem = parent;
    TreeView_GetItem(m_tree, &read);
    if (!LoadChildren(services, parent, static_cast<long>(read.lParam))) return false;
    // Loading the parent's children has deleted this item, so the handle serves only as a key
    // here. Its mark must go, or a new item given the same handle would pass for loaded and never
    // fetch its children.
    m_loaded.erase(item);
    TreeView_SelectItem(m_tree, parent);
    return true;
}

FolderInfo FolderTree::Selected() const
{
    const HTREEITEM item = TreeView_GetSelection(m_tree);
    // An empty FolderInfo stands for no selection, and likewise for an item that cannot be read or
    // has no entry.
    if (!item) return FolderInfo();
    TVITEMW read = {};
    read.mask = TVIF_PARAM;
    read.hItem = item;
    if (!TreeView_GetItem(m_tree, &read)) return FolderInfo();
    const auto found = m_folders.find(static_cast<long>(read.lParam));
    return found == m_folders.end() ? FolderInfo() : found->second;
}
