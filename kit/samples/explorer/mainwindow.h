// mainwindow.h: the explorer's main window: the folder tree on the left,
// the folder's contents and the selected object's details on the right, a
// toolbar above, a status bar below. Commands come from the menu, the
// toolbar and keys as WM_COMMAND (resource.h); commands.cpp carries them out.
#pragma once

#include "contentslist.h"
#include "detailslist.h"
#include "foldertree.h"
#include "services.h"
#include "workspace.h"

#include <windows.h>

#include <string>
#include <vector>

class MainWindow
{
public:
    MainWindow(ExplorerServices& services, Workspace& workspace);
    // Creates and shows the window and loads the top of the tree.
    bool Create(const std::wstring& title, int show);
    HWND Handle() const { return m_window; }
    HACCEL Accelerators() const { return m_accelerators; }

private:
    class CommandScope;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Destroys the window, or, while a command runs, once it has returned.
    void Close();
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate();
    void Layout();
    LRESULT OnNotify(NMHDR& header);
    void LoadUnitSets();

    // What the views show; each changes nothing when its calls fail.
    void ShowSelectedFolder();
    void ShowObject(const ContentRow& row);
    void OpenFocusedRow();

    // commands.cpp
    void OnCommand(int command);
    void Refresh();
    void NewFolder();
    void DeleteFolder();
    void CopySelection();
    void AddToFolder();
    void RemoveFromFolder();
    void Paste(int pasteType);
    void NewPbsContainer();
    void EditValue();
    void ChangeUnit();
    void AddVectorItem();
    void RemoveVectorItem();
    void ListDatasheets();
    void DatasheetsForObject();
    void DatasheetsByType();
    void ShowWorkspaceList(int command);
    void LocateDrawings();
    void ShowEnumerations();
    void ChooseUnitSet(size_t index);

    // Shows the last failure to the person: the error box and a status line.
    void Fail();
    void Say(const std::wstring& message);
    // The status bar: the count shown, how long `viewCall` took (the call a
    // view just waited for; empty: the last call) and the message part.
    void UpdateStatus(const std::wstring& viewCall = std::wstring());

    ExplorerServices& m_services;
    Workspace& m_workspace;
    HWND m_window = nullptr;
    HWND m_toolbar = nullptr;
    HWND m_status = nullptr;
    HACCEL m_accelerators = nullptr;
    FolderTree m_tree;
    ContentsList m_contents;
    DetailsList m_details;

    std::vector<std::wstring> m_unitSets; // from GetUnitSets
    size_t m_unitSet = 0;
    bool m_mayModify = false;             // GetModifyViewAttrPriviledge
    std::wstring m_contentsTitle;         // what the list shows
    std::wstring m_viewCall;              // the member whose answer the views show last
    HTREEITEM m_shownFolder = nullptr;    // the folder whose contents are shown
    bool m_reselecting = false;           // selecting the shown folder again after a failure
    int m_commandDepth = 0;               // commands and notifications being handled
    bool m_closePending = false;          // a close asked for while one ran
    bool m_destroying = false;            // WM_DESTROY came: the views go next
    std::vector<long> m_copied;           // objects copied for add and paste
    long m_copiedFrom = 0;                // the folder they were copied from
};
