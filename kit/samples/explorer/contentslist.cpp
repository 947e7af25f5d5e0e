// contentslist.cpp: the contents list.
#include "contentslist.h"

#include "listview.h"
#include "xml.h"

namespace {

const wchar_t kDescriptionRequest[] = L"<DataRequest><Attribute Name=\"Description\"/></DataRequest>";

void SetCell(HWND list, int row, int column, const std::wstring& text)
{
    ListView_SetItemText(list, row, column, const_cast<wchar_t*>(text.c_str()));
}

} // namespace

HWND ContentsList::Create(HWND parent, int id)
{
    m_list = CreateReportList(parent, id, 0);
    AddColumn(m_list, 0, L"Name", 190);
    AddColumn(m_list, 1, L"Class", 120);
    AddColumn(m_list, 2, L"Description", 220);
    AddColumn(m_list, 3, L"OID", 60);
    return m_list;
}

bool ContentsList::LoadFolder(ExplorerServices& services, long folderId, const std::wstring& folderClass,
                              ContentsAnswer& answer)
{
    // A document folder's documents at every depth; any other folder's objects.
    if (folderClass == L"DocumentFolder") {
        answer.rowsPath = L"/DocumentFolderContents/Document";
        return services.GetDocumentFolderContentDeep(folderId, answer.xml);
    }
    answer.rowsPath = L"/FolderContents/Object";
    return services.GetFolderContents(folderId, kDescriptionRequest, answer.xml);
}

bool ContentsList::ShowPipe(ExplorerServices& services, long folderId, long pipeId)
{
    std::wstring xml;
    if (!services.GetPipeContents(folderId, kDescriptionRequest, pipeId, xml)) return false;
    ContentsAnswer answer;
    answer.xml = xml;
    answer.rowsPath = L"/FolderContents/Object";
    Show(answer);
    return true;
}

void ContentsList::Clear()
{
    ListView_DeleteAllItems(m_list);
    m_rows.clear();
}

void ContentsList::Show(const ContentsAnswer& contents)
{
    XmlDocument answer;
    answer.Load(contents.xml);
    const std::vector<XmlNode> nodes = answer.Select(contents.rowsPath);
    RedrawPause pause(m_list);
    Clear();
    m_rows.reserve(nodes.size());
    ListView_SetItemCountEx(m_list, static_cast<int>(nodes.size()), LVSICF_NOINVALIDATEALL);
    for (const XmlNode& node : nodes) {
        ContentRow row;
        row.id = _wtol(node.Attribute(L"OID").c_str());
        row.name = node.Attribute(L"Name");
        row.objectClass = node.Attribute(L"Class");
        row.isPipe = node.Attribute(L"IsPipe") == L"True";
        row.isDocument = node.Name() == L"Document";
        row.folderId = node.Attribute(L"FolderOID");
        std::wstring description = node.ChildValue(L"Attribute", L"Name", L"Description", L"Value");
        if (description.empty() && !row.folderId.empty()) description = L"in folder " + row.folderId;

        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(m_rows.size());
        item.pszText = const_cast<wchar_t*>(row.name.c_str());
        item.lParam = static_cast<LPARAM>(m_rows.size());
        const int index = ListView_InsertItem(m_list, &item);
        SetCell(m_list, index, 1, row.isPipe ? row.objectClass + L" (open: Enter)" : row.objectClass);
        SetCell(m_list, index, 2, description);
        SetCell(m_list, index, 3, std::to_wstring(row.id));
        m_rows.push_back(row);
    }
}

const ContentRow* ContentsList::Focused() const
{
    const int index = ListView_GetNextItem(m_list, -1, LVNI_FOCUSED | LVNI_SELECTED);
    return index >= 0 && index < Count() ? &m_rows[static_cast<size_t>(index)] : nullptr;
}

std::vector<long> ContentsList::SelectedIds() const
{
    std::vector<long> ids;
    for (int index = ListView_GetNextItem(m_list, -1, LVNI_SELECTED); index >= 0;
         index = ListView_GetNextItem(m_list, index, LVNI_SELECTED)) {
        if (index < Count()) ids.push_back(m_rows[static_cast<size_t>(index)].id);
    }
    return ids;
}

const ContentRow* ContentsList::FocusChange(const NMLISTVIEW& change) const
{
    const bool nowSelected = (change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED);
    if (!nowSelected || change.iItem < 0 || change.iItem >= Count()) return nullptr;
    return &m_rows[static_cast<size_t>(change.iItem)];
}
