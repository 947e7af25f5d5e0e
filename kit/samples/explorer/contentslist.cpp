// contentslist.cpp: the contents list.
#include "contentslist.h"

#include "listview.h"

#include <algorithm>
#include <cwchar>

namespace {

const wchar_t kDescriptionRequest[] = L"<DataRequest><Attribute Name=\"Description\"/></DataRequest>";
const wchar_t kOpenHint[] = L" (open: Enter)";

void CopyCell(NMLVDISPINFOW& request, const wchar_t* text, const wchar_t* suffix = L"")
{
    if (!request.item.pszText || request.item.cchTextMax <= 0) return;
    const size_t room = static_cast<size_t>(request.item.cchTextMax);
    const size_t length = std::min(wcslen(text), room - 1);
    wmemcpy(request.item.pszText, text, length);
    const size_t extra = std::min(wcslen(suffix), room - 1 - length);
    wmemcpy(request.item.pszText + length, suffix, extra);
    request.item.pszText[length + extra] = 0;
}

} // namespace

HWND ContentsList::Create(HWND parent, int id)
{
    m_list = CreateReportList(parent, id, LVS_OWNERDATA);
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
    // Returning before Show leaves the earlier contents in place when the call fails.
    if (!services.GetPipeContents(folderId, kDescriptionRequest, pipeId, xml)) return false;
    ContentsAnswer answer;
    answer.xml = xml;
    answer.rowsPath = L"/FolderContents/Object";
    Show(answer);
    return true;
}

void ContentsList::Clear()
{
    ListView_SetItemCountEx(m_list, 0, 0);
    m_rows = AnswerRows();
}

void ContentsList::Show(const ContentsAnswer& contents)
{
    // "/Root/Row": the rows are the root's children of that name.
    const std::wstring path = contents.rowsPath;
    const size_t split = path.find(L'/', 1);
    const std::wstring rootTag = path.substr(1, split - 1), rowTag = path.substr(split + 1);
    AnswerRows rows;
    ReadAnswerRows(contents.xml, rootTag.c_str(), rowTag.c_str(), rows);
    // The old rows and their selection go first; the new count redraws the list.
    Clear();
    m_rows = std::move(rows);
    ListView_SetItemCountEx(m_list, Count(), 0);
}

ContentRow ContentsList::Row(int index) const
{
    const AnswerRow& source = m_rows.rows[static_cast<size_t>(index)];
    ContentRow row;
    row.id = source.id;
    row.name = m_rows.At(source.name);
    row.objectClass = m_rows.At(source.objectClass);
    row.isPipe = source.isPipe;
    row.isDocument = source.isDocument;
    row.folderId = m_rows.At(source.folderId);
    return row;
}

void ContentsList::CellText(NMLVDISPINFOW& request) const
{
    if (!(request.item.mask & LVIF_TEXT) || request.item.iItem < 0 || request.item.iItem >= Count()) return;
    const AnswerRow& row = m_rows.rows[static_cast<size_t>(request.item.iItem)];
    switch (request.item.iSubItem) {
    case 0: CopyCell(request, m_rows.At(row.name)); break;
    case 1: CopyCell(request, m_rows.At(row.objectClass), row.isPipe ? kOpenHint : L""); break;
    case 2: CopyCell(request, m_rows.At(row.description)); break;
    case 3: CopyCell(request, std::to_wstring(row.id).c_str()); break;
    default: CopyCell(request, L""); break;
    }
}

std::optional<ContentRow> ContentsList::Focused() const
{
    const int index = ListView_GetNextItem(m_list, -1, LVNI_FOCUSED | LVNI_SELECTED);
    if (index < 0 || index >= Count()) return std::nullopt;
    return Row(index);
}

std::vector<long> ContentsList::SelectedIds() const
{
    std::vector<long> ids;
    for (int index = ListView_GetNextItem(m_list, -1, LVNI_SELECTED); index >= 0;
         index = ListView_GetNextItem(m_list, index, LVNI_SELECTED)) {
        if (index < Count()) ids.push_back(m_rows.rows[static_cast<size_t>(index)].id);
    }
    return ids;
}

std::optional<ContentRow> ContentsList::FocusChange(const NMLISTVIEW& change) const
{
    const bool nowSelected = (change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED);
    if (!nowSelected || change.iItem < 0 || change.iItem >= Count()) return std::nullopt;
    return Row(change.iItem);
}
