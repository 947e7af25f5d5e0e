// detailslist.cpp: the details list.
#include "detailslist.h"

#include "listview.h"
#include "xml.h"

// Shows name, value, unit and case rows for one object, one document or one folder, with m_rows
// kept in list order so that a selected line finds its DetailRow. Each Show method empties the
// list through Clear and then appends through Add, which writes to the list and the vector
// together. ShowObject fetches and shows in one call, while for a folder LoadFolder fetches the
// XML and ShowFolder displays it. ShowDocument works from its arguments alone.
HWND DetailsList::Create(HWND parent, int id)
{
    m_list = CreateReportList(parent, id, LVS_SINGLESEL);
    AddColumn(m_list, 0, L"Name", 170);
    AddColumn(m_list, 1, L"Value", 200);
    AddColumn(m_list, 2, L"Unit", 70);
    AddColumn(m_list, 3, L"Case", 130);
    return m_list;
}

bool DetailsList::ShowObject(ExplorerServices& services, long objectId, const std::wstring& unitSet)
{
    std::wstring attributesXml, propertiesXml;
    if (!services.GetObjectAttributes(objectId, unitSet, attributesXml) ||
        !services.GetObjectProperties(objectId, propertiesXml)) {
        return false;
    }
    XmlDocument attributes, properties;
    if (!attributes.Load(attributesXml)) return services.Unreadable(L"GetObjectAttributes");
    if (!properties.Load(propertiesXml)) return services.Unreadable(L"GetObjectProperties");

    RedrawPause pause(m_list);
    Clear();
    m_objectId = objectId;
    for (const XmlNode& object : properties.Select(L"/ObjectProperties/Object")) {
        for (const wchar_t* name : {L"Class", L"Released", L"Retrieved", L"Filed"}) {
            DetailRow row;
            row.name = name;
            row.value = object.Attribute(name);
            Add(row);
        }
    }
    for (const XmlNode& attribute : attributes.Select(L"/Objects/Object/Attribute")) {
        DetailRow row;
        row.kind = DetailRow::Attribute;
        row.name = attribute.Attribute(L"Name");
        row.type = attribute.Attribute(L"Type");
        row.unit = attribute.Attribute(L"Unit");
        if (row.type == L"Number") {
            for (const XmlNode& value : attribute.Select(L"Value")) {
                DetailRow caseRow = row;
                caseRow.value = value.Text();
                caseRow.caseName = value.Attribute(L"Case");
                Add(caseRow);
            }
        } else if (row.type == L"Vector") {
            for (const XmlNode& item : attribute.Select(L"Item")) {
                DetailRow itemRow = row;
                itemRow.kind = DetailRow::VectorItem;
                itemRow.index = _wtol(item.Attribute(L"Index").c_str());
                itemRow.itemClass = item.Attribute(L"Class");
                itemRow.value = item.Text() + L" (" + itemRow.itemClass + L")";
                itemRow.name = row.name + L"[" + std::to_wstring(itemRow.index) + L"]";
                Add(itemRow);
            }
        } else {
            row.value = attribute.Attribute(L"Value");
            Add(row);
        }
    }
    return true;
}

bool DetailsList::LoadFolder(ExplorerServices& services, long folderId, std::wstring& xml)
{
    if (!services.GetFolderInfoForPbs(folderId, xml)) return false;
    XmlDocument answer;
    // Parsed only to find out whether it is readable; the list is untouched, and ShowFolder parses
    // the same text again.
    return answer.Load(xml) || services.Unreadable(L"GetFolderInfoForPbs");
}

void DetailsList::ShowDocument(const std::wstring& name, const std::wstring& documentClass, long id, const std::wstring& folderId)
{
    RedrawPause pause(m_list);
    Clear();
    const std::wstring values[][2] = {{L"Document", name}, {L"Class", documentClass}, {L"OID", std::to_wstring(id)}, {L"Folder", folderId}};
    for (const auto& value : values) {
        DetailRow row;
        row.name = value[0];
        row.value = value[1];
        Add(row);
    }
}

void DetailsList::ShowFolder(const std::wstring& xml)
{
    XmlDocument answer;
    answer.Load(xml);
    RedrawPause pause(m_list);
    Clear();
    for (const XmlNode& item : answer.Select(L"/FolderInfo/SubItem")) {
        DetailRow row;
        row.kind = DetailRow::FolderItem;
        row.name = L"Can hold";
        row.value = item.Attribute(L"Class");
        row.templateId = item.Attribute(L"TemplateOid");
        if (!row.templateId.empty()) row.value += L" (PBS template " + item.Attribute(L"TemplateName") + L", " + row.templateId + L")";
        Add(row);
    }
}

void DetailsList::Clear()
{
    ListView_DeleteAllItems(m_list);
    m_rows.clear();
    m_objectId = 0;
}

void DetailsList::Add(const DetailRow& row)
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    // Taken before push_back, the size is the index that both the new line and its row get.
    item.iItem = static_cast<int>(m_rows.size());
    item.pszText = const_cast<wchar_t*>(row.name.c_str());
    const int index = ListView_InsertItem(m_list, &item);
    ListView_SetItemText(m_list, index, 1, const_cast<wchar_t*>(row.value.c_str()));
    ListView_SetItemText(m_list, index, 2, const_cast<wchar_t*>(row.unit.c_str()));
    ListView_SetItemText(m_list, index, 3, const_cast<wchar_t*>(row.caseName.c_str()));
    m_rows.push_back(row);
}

// The pointer leads into m_rows and is no longer valid once the rows are cleared or added to.
const DetailRow* DetailsList::Selected() const
{
    const int index = ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
    return index >= 0 && index < static_cast<int>(m_rows.size()) ? &m_rows[static_cast<size_t>(index)] : nullptr;
}
