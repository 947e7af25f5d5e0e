// detailslist.h: the selected object's attributes (GetObjectAttributes in
// the chosen unit set, every case in the project's order) and properties
// (GetObjectProperties); for a selected folder, what it can hold
// (GetFolderInfoForPbs).
#pragma once

#include "services.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

struct DetailRow
{
    enum Kind { Property, Attribute, VectorItem, FolderItem } kind = Property;
    std::wstring name;      // attribute, property or class name
    std::wstring value;
    std::wstring unit;
    std::wstring caseName;  // the case of a number value; empty otherwise
    std::wstring type;      // Text, Number, Enumeration, Vector
    std::wstring itemClass; // a vector item's class
    long index = -1;        // a vector item's index
    std::wstring templateId; // a folder item's PBS template
};

class DetailsList
{
public:
    HWND Create(HWND parent, int id);
    HWND Handle() const { return m_list; }

    // The list is unchanged when either call fails.
    bool ShowObject(ExplorerServices& services, long objectId, const std::wstring& unitSet);
    // What a folder can hold (GetFolderInfoForPbs), asked for and then shown.
    bool LoadFolder(ExplorerServices& services, long folderId, std::wstring& xml);
    void ShowFolder(const std::wstring& xml);
    // A document of a document folder, from its row; no call.
    void ShowDocument(const std::wstring& name, const std::wstring& documentClass, long id, const std::wstring& folderId);
    void Clear();

    long ObjectId() const { return m_objectId; }
    const std::vector<DetailRow>& Rows() const { return m_rows; }
    // The selected row; null when none.
    const DetailRow* Selected() const;

private:
    void Add(const DetailRow& row);

    HWND m_list = nullptr;
    long m_objectId = 0; // the object shown; 0 when a folder or nothing is shown
    std::vector<DetailRow> m_rows;
};
