// commands.cpp: what the explorer's commands do. Each asks for what it
// needs, makes its calls, and shows the outcome; a failure is shown in the
// error box and leaves the views as they were; a cancelled dialog is not a
// failure.
#include "mainwindow.h"

#include "dialogs.h"
#include "enumerationswindow.h"
#include "resource.h"
#include "xml.h"

namespace {

// One line per element the XPath expression selects: its name, class and
// OID, indented by the elements with an OID it lies in (for hierarchies).
std::vector<std::wstring> Lines(const std::wstring& xml, const wchar_t* xpath)
{
    std::vector<std::wstring> lines;
    XmlDocument answer;
    answer.Load(xml);
    for (const XmlNode& node : answer.Select(xpath)) {
        // Four spaces for each ancestor with an OID, so an element below two of them starts at
        // column 8. Ancestors without an OID add no indentation.
        std::wstring line(node.Select(L"ancestor::*[@OID]").size() * 4, L' ');
        line += node.Attribute(L"Name");
        // Title stands in for an empty Name, and below, DocumentId for an empty OID, so answers
        // that name their elements either way share this one routine.
        if (node.Attribute(L"Name").empty()) line += node.Attribute(L"Title");
        const std::wstring objectClass = node.Attribute(L"Class");
        const std::wstring id = node.Attribute(L"OID").empty() ? node.Attribute(L"DocumentId") : node.Attribute(L"OID");
        if (!objectClass.empty()) line += L" (" + objectClass + L")";
        if (!id.empty()) line += L"  OID " + id;
        lines.push_back(line);
    }
    return lines;
}

// The main window disabled for the scope of a call that shows outside
// dialogs: they come without an owner, so nothing else keeps the person
// from using the explorer while the call waits for them.
class DisabledWhileWaiting
{
public:
    // Disabling here and enabling in the destructor ties the state to a scope, so the window comes
    // back on whichever path leaves it.
    explicit DisabledWhileWaiting(HWND window) : m_window(window) { EnableWindow(m_window, FALSE); }
    ~DisabledWhileWaiting()
    {
        EnableWindow(m_window, TRUE);
        // The window repaints where the dialogs were.
        RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    // A copy would enable the window as soon as it was destroyed, while the call might still be
    // waiting.
    DisabledWhileWaiting(const DisabledWhileWaiting&) = delete;
    DisabledWhileWaiting& operator=(const DisabledWhileWaiting&) = delete;

private:
    HWND m_window;
};

// Gives the ids 3 and 7 as "3, 7", and an empty text for no ids.
std::wstring Ids(const std::vector<long>& ids)
{
    std::wstring text;
    for (const long id : ids) text += (text.empty() ? L"" : L", ") + std::to_wstring(id);
    return text;
}

} // namespace

void MainWindow::OnCommand(int command)
{
    // The number of unit sets is known only at run time, so their commands are a range tested
    // before the switch. With three sets it covers IDM_UNITSET_FIRST to IDM_UNITSET_FIRST + 2, and
    // the difference is the index into m_unitSets.
    if (command >= IDM_UNITSET_FIRST && command < IDM_UNITSET_FIRST + static_cast<int>(m_unitSets.size())) {
        ChooseUnitSet(static_cast<size_t>(command - IDM_UNITSET_FIRST));
        return;
    }
    switch (command) {
    case IDM_REFRESH: Refresh(); break;
    case IDM_EXIT: Close(); break;
    case IDM_NEWFOLDER: NewFolder(); break;
    case IDM_DELETEFOLDER: DeleteFolder(); break;
    case IDM_COPY: CopySelection(); break;
    case IDM_ADDTOFOLDER: AddToFolder(); break;
    case IDM_REMOVEFROMFOLDER: RemoveFromFolder(); break;
    case IDM_PASTE_COPY:
    case IDM_PASTE_CLONE:
    case IDM_PASTE_LINK:
    // The distance from IDM_PASTE_COPY is sent on as the PasteType value, so the four command ids
    // must keep the order and spacing of the PASTETYPE values.
    case IDM_PASTE_MOVE: Paste(command - IDM_PASTE_COPY); break;
    case IDM_NEWPBSCONTAINER: NewPbsContainer(); break;
    case IDM_OPENITEM: OpenFocusedRow(); break;
    case IDM_EDITVALUE: EditValue(); break;
    case IDM_CHANGEUNIT: ChangeUnit(); break;
    case IDM_ADDVECTORITEM: AddVectorItem(); break;
    case IDM_REMOVEVECTORITEM: RemoveVectorItem(); break;
    case IDM_LISTDATASHEETS: ListDatasheets(); break;
    case IDM_DATASHEETSFOROBJECT: DatasheetsForObject(); break;
    case IDM_DATASHEETSBYTYPE: DatasheetsByType(); break;
    case IDM_ENUMERATIONS: ShowEnumerations(); break;
    case IDM_OBJECTHIERARCHY:
    case IDM_DOCUMENTHIERARCHY:
    case IDM_UNRELEASED:
    case IDM_UNRETRIEVED:
    case IDM_UNFILED: ShowWorkspaceList(command); break;
    case IDM_LOCATEDRAWINGS: LocateDrawings(); break;
    default: break;
    }
}

void MainWindow::Refresh()
{
    const FolderInfo folder = m_tree.Selected();
    // Id 0 stands for no folder selected; the tree is then loaded from its root.
    if (folder.id == 0) {
        if (!m_tree.LoadRoot(m_services)) Fail();
        return;
    }
    if (!m_tree.ReloadSelected(m_services)) {
        Fail();
        return;
    }
    // Reached only after the tree has reloaded, so a failure leaves the contents shown before.
    ShowSelectedFolder();
}

void MainWindow::NewFolder()
{
    const FolderInfo parent = m_tree.Selected();
    // Say returns nothing, so a message and the way out fit in one statement; the other commands
    // do the same with Fail.
    if (parent.id == 0) return Say(L"Select the folder to create the new folder in");
    // The first folder class the parent can hold is offered.
    std::wstring folderClass, name = L"New folder";
    // The candidates come from the details pane, so what is offered depends on the rows it holds
    // now. The class is the row's value up to its first space, or the whole value when it has
    // none. The check for an empty folderClass keeps the first match.
    for (const DetailRow& row : m_details.Rows())
        if (row.kind == DetailRow::FolderItem && row.value.find(L"Folder") != std::wstring::npos && folderClass.empty())
            folderClass = row.value.substr(0, row.value.find(L' '));
    // With no such row, the new folder is offered the class of its parent.
    if (folderClass.empty()) folderClass = parent.folderClass;
    if (!AskTwoTexts(m_window, IDD_NEWFOLDER, IDC_FOLDERCLASS, folderClass, IDC_FOLDERNAME, name))
        return Say(L"New folder cancelled");
    long newId = 0;
    if (!m_services.CreateFolder(folderClass, name, parent.id, newId)) return Fail();
    // The folder already exists at this point, so a failure here concerns the reload of the tree
    // and not the creation.
    if (!m_tree.ReloadSelected(m_services)) return Fail();
    UpdateStatus();
    Say(L"Created folder " + std::to_wstring(newId) + L" \"" + name + L"\"");
}

void MainWindow::DeleteFolder()
{
    const FolderInfo folder = m_tree.Selected();
    if (folder.id == 0) return;
    std::wstring answer;
    // A successful call means only that an answer came; whether the folder may be deleted stands
    // in its Result attribute.
    if (!m_services.CanDeleteFolder(folder.id, answer)) return Fail();
    XmlDocument result;
    result.Load(answer);
    const std::vector<XmlNode> verdict = result.Select(L"/CanDeleteFolder");
    // A missing element, or a Result other than exactly "True", counts as a refusal, so an
    // unexpected answer never leads on to the deletion.
    if (verdict.empty() || verdict[0].Attribute(L"Result") != L"True")
        return Say(L"Folder " + folder.name + L" cannot be deleted");
    const std::wstring question = L"Delete the folder \"" + folder.name + L"\" and everything in it?";
    if (MessageBoxW(m_window, question.c_str(), L"TQExplorer: Delete folder", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return Say(L"Delete folder cancelled");
    if (!m_services.DeleteFolder(folder.id)) return Fail();
    // The selected folder is gone, so its parent is reloaded instead. The message below uses the
    // local copy of the folder, which does not depend on the tree.
    if (!m_tree.ReloadParentOfSelected(m_services)) return Fail();
    Say(L"Deleted folder " + folder.name);
}

void MainWindow::CopySelection()
{
    // Copying makes no change to the workspace: it remembers the ids and the folder they were
    // selected in for AddToFolder and Paste. An empty selection replaces an earlier copy too.
    m_copied = m_contents.SelectedIds();
    m_copiedFrom = m_tree.Selected().id;
    Say(m_copied.empty() ? L"Nothing selected to copy" : L"Copied objects " + Ids(m_copied));
}

void MainWindow::AddToFolder()
{
    const FolderInfo folder = m_tree.Selected();
    if (folder.id == 0 || m_copied.empty()) return Say(L"Copy objects first, then select the folder to add them to");
    // m_copied is left as it is, so the same objects can be added to further folders without
    // copying them again.
    if (!m_services.AddFolderContent(folder.id, m_copied)) return Fail();
    ShowSelectedFolder();
    Say(L"Added objects " + Ids(m_copied) + L" to " + folder.name);
}

void MainWindow::RemoveFromFolder()
{
    const FolderInfo folder = m_tree.Selected();
    // Works on the current selection, not on m_copied. The ids are taken before the contents are
    // shown again, because the message still needs them.
    const std::vector<long> ids = m_contents.SelectedIds();
    if (folder.id == 0 || ids.empty()) return Say(L"Select the objects to remove");
    if (!m_services.RemoveFolderContent(folder.id, ids)) return Fail();
    ShowSelectedFolder();
    Say(L"Removed objects " + Ids(ids) + L" from " + folder.name);
}

void MainWindow::Paste(int pasteType)
{
    const FolderInfo folder = m_tree.Selected();
    if (folder.id == 0 || m_copied.empty()) return Say(L"Copy objects first, then select the folder to paste them into");
    // The paste request: PasteType is an EXPLORERSVCS_PASTETYPE value
    // (PASTETYPE_COPY, _CLONE, _LINK, _MOVE); a move names where they come from.
    std::wstring request = L"<PasteFolderContents TargetFolderID=\"" + std::to_wstring(folder.id) + L"\" PasteType=\"" +
                           std::to_wstring(pasteType) + L"\"";
    // m_copiedFrom was noted when the objects were copied, so the source stays right although
    // another folder is selected by now.
    if (pasteType == PASTETYPE_MOVE) request += L" SourceFolderID=\"" + std::to_wstring(m_copiedFrom) + L"\"";
    request += L">";
    // One element per object, in the order of the selection. The request holds nothing but
    // numbers, so no text in it needs escaping.
    for (const long id : m_copied) request += L"<ObjectID>" + std::to_wstring(id) + L"</ObjectID>";
    request += L"</PasteFolderContents>";
    if (!m_services.PasteFolderContents(request)) return Fail();
    ShowSelectedFolder();
    Say(L"Pasted objects " + Ids(m_copied) + L" into " + folder.name);
}

void MainWindow::NewPbsContainer()
{
    const FolderInfo parent = m_tree.Selected();
    if (parent.id == 0) return;
    std::wstring templateId, name = L"New container";
    // Offers the template of the first folder item that has one. Without such a row the field
    // starts empty and the person types the template.
    for (const DetailRow& row : m_details.Rows())
        if (row.kind == DetailRow::FolderItem && !row.templateId.empty() && templateId.empty()) templateId = row.templateId;
    if (!AskTwoTexts(m_window, IDD_PBSCONTAINER, IDC_TEMPLATE, templateId, IDC_FOLDERNAME, name))
        return Say(L"New PBS container cancelled");
    long newId = 0;
    if (!m_services.CreatePbsV2Container(templateId, name, parent.id, newId)) return Fail();
    if (!m_tree.ReloadSelected(m_services)) return Fail();
    Say(L"Created PBS container " + std::to_wstring(newId) + L" \"" + name + L"\"");
}

void MainWindow::EditValue()
{
    const DetailRow* row = m_details.Selected();
    const long objectId = m_details.ObjectId();
    if (!row || objectId == 0 || row->kind != DetailRow::Attribute) return Say(L"Select an attribute value to edit");
    // Asked before the dialog opens, so nobody types a value that could not be stored.
    if (!m_mayModify) return Say(L"This workspace does not allow attribute values to be modified");
    // A copy, because the name is needed again after ShowObject has been called on the details
    // that the pointer leads into.
    const DetailRow chosen = *row;
    std::wstring value = chosen.value, unit = chosen.unit;
    if (!AskTwoTexts(m_window, IDD_ATTRIBUTEVALUE, IDC_VALUE, value, IDC_UNIT, unit)) return Say(L"Edit cancelled");
    // Names and typed texts are escaped, as a quote or an ampersand in them would otherwise break
    // the request. The object id is a number and needs none.
    std::wstring request = L"<Attributes OID=\"" + std::to_wstring(objectId) + L"\"><Attribute Name=\"" +
                           XmlEscaped(chosen.name) + L"\" Value=\"" + XmlEscaped(value) + L"\"";
    if (!chosen.caseName.empty()) request += L" Case=\"" + XmlEscaped(chosen.caseName) + L"\"";
    // Unit and UnitSet are sent together or not at all. The range test also covers a workspace
    // without unit sets, where index 0 is not below size 0.
    if (!unit.empty() && m_unitSet < m_unitSets.size())
        request += L" Unit=\"" + XmlEscaped(unit) + L"\" UnitSet=\"" + XmlEscaped(m_unitSets[m_unitSet]) + L"\"";
    request += L"/></Attributes>";
    if (!m_services.SetObjectAttributes(request)) return Fail();
    // The object is asked for again instead of changing the row in place, so the view shows what
    // the service now holds. Without unit sets an empty name is passed.
    if (!m_details.ShowObject(m_services, objectId, m_unitSets.empty() ? L"" : m_unitSets[m_unitSet])) return Fail();
    UpdateStatus();
    Say(L"Set " + chosen.name + L" to " + value);
}

void MainWindow::ChangeUnit()
{
    const DetailRow* row = m_details.Selected();
    const long objectId = m_details.ObjectId();
    // The test of m_unitSet here is what allows the unguarded indexing of m_unitSets further down.
    if (!row || objectId == 0 || row->unit.empty() || m_unitSet >= m_unitSets.size()) return Say(L"Select a value with a unit");
    const DetailRow chosen = *row;
    std::wstring options;
    if (!m_services.GetUnitOptions(objectId, chosen.caseName, chosen.name, m_unitSets[m_unitSet], options)) return Fail();
    // The units offered, shown beside the one typed.
    std::wstring offered;
    XmlDocument answer;
    answer.Load(options);
    for (const XmlNode& option : answer.Select(L"/UnitOptions/Option"))
        offered += (offered.empty() ? L"" : L", ") + option.Attribute(L"Name");
    // The second field merely displays the list, such as "m, mm, ft"; whatever comes back in it is
    // ignored.
    std::wstring unit = chosen.unit, unused = offered;
    // The same dialog as in EditValue with the two fields given in the other order, so the unit is
    // the first text.
    if (!AskTwoTexts(m_window, IDD_ATTRIBUTEVALUE, IDC_UNIT, unit, IDC_VALUE, unused)) return Say(L"Unit change cancelled");
    std::wstring newValue;
    // The service does the conversion and hands back the new value, which is used for the message.
    if (!m_services.SetAttributeToUnits(objectId, chosen.caseName, chosen.name, m_unitSets[m_unitSet], unit, newValue))
        return Fail();
    if (!m_details.ShowObject(m_services, objectId, m_unitSets[m_unitSet])) return Fail();
    UpdateStatus();
    Say(chosen.name + L" now in " + unit + L": " + newValue);
}

void MainWindow::AddVectorItem()
{
    const DetailRow* row = m_details.Selected();
    const long objectId = m_details.ObjectId();
    if (!row || objectId == 0 || row->kind != DetailRow::VectorItem) return Say(L"Select an item of a vector attribute");
    // A row name such as "Nozzles[2]" is cut at the bracket, giving the attribute name "Nozzles".
    const std::wstring attribute = row->name.substr(0, row->name.find(L'['));
    // The class of the selected item is the default for the new one. Both texts are taken before
    // the dialog, so the row pointer is not used after it.
    std::wstring value, itemClass = row->itemClass;
    if (!AskTwoTexts(m_window, IDD_ATTRIBUTEVALUE, IDC_VALUE, value, IDC_UNIT, itemClass)) return Say(L"Add item cancelled");
    // The selected row serves to find the attribute and a default class; its index is not sent, so
    // the request names no position for the new item.
    const std::wstring request = L"<AssertAttribute OID=\"" + std::to_wstring(objectId) + L"\" Name=\"" +
                                 XmlEscaped(attribute) + L"\" Value=\"" + XmlEscaped(value) + L"\" Class=\"" +
                                 XmlEscaped(itemClass) + L"\"/>";
    if (!m_services.AssertAttribute(request)) return Fail();
    if (!m_details.ShowObject(m_services, objectId, m_unitSets.empty() ? L"" : m_unitSets[m_unitSet])) return Fail();
    Say(L"Added an item to " + attribute);
}

void MainWindow::RemoveVectorItem()
{
    const DetailRow* row = m_details.Selected();
    const long objectId = m_details.ObjectId();
    if (!row || objectId == 0 || row->kind != DetailRow::VectorItem) return Say(L"Select an item of a vector attribute");
    const std::wstring attribute = row->name.substr(0, row->name.find(L'['));
    // Unlike the new item's request, this one carries the index of the selected row. It is sent
    // without asking for confirmation.
    const std::wstring request = L"<RemoveAttribute OID=\"" + std::to_wstring(objectId) + L"\" Name=\"" +
                                 XmlEscaped(attribute) + L"\" Index=\"" + std::to_wstring(row->index) + L"\"/>";
    if (!m_services.RemoveAttribute(request)) return Fail();
    // Showing the object again also renews the indexes, which a following removal takes from the
    // rows.
    if (!m_details.ShowObject(m_services, objectId, m_unitSets.empty() ? L"" : m_unitSets[m_unitSet])) return Fail();
    Say(L"Removed an item of " + attribute);
}

void MainWindow::ListDatasheets()
{
    const long objectId = m_details.ObjectId();
    if (objectId == 0) return Say(L"Select an object");
    std::wstring xml;
    if (!m_services.ListObjectDatasheets(objectId, xml)) return Fail();
    UpdateStatus();
    // The expression finds Datasheet elements at any depth of the answer.
    ShowReport(m_window, L"Datasheets of object " + std::to_wstring(objectId), Lines(xml, L"//Datasheet"));
}

void MainWindow::DatasheetsForObject()
{
    const long objectId = m_details.ObjectId();
    if (objectId == 0) return Say(L"Select an object");
    std::vector<long> documents, statuses;
    // Declared outside the block so that the result outlives it: the main window is enabled again
    // before Fail or Say shows the outcome.
    bool created = false;
    {
        // The outside dialogs are shown while this call waits.
        DisabledWhileWaiting waiting(m_window);
        created = m_services.CreateDatasheetsByObject(objectId, documents, statuses);
    }
    if (!created) return Fail();
    UpdateStatus();
    // A call that succeeds without documents gives a plain message, not the error box.
    if (documents.empty()) return Say(L"No datasheet created");
    Say(L"Datasheets " + Ids(documents) + L" (status " + Ids(statuses) + L") for object " + std::to_wstring(objectId));
}

void MainWindow::DatasheetsByType()
{
    // Needs no selected object, unlike DatasheetsForObject, and gets no statuses back.
    std::vector<long> documents;
    bool created = false;
    {
        DisabledWhileWaiting waiting(m_window);
        created = m_services.DatasheetCreateByType(documents);
    }
    if (!created) return Fail();
    UpdateStatus();
    Say(documents.empty() ? L"No datasheet created" : L"Datasheets " + Ids(documents) + L" by type");
}

void MainWindow::ShowWorkspaceList(int command)
{
    std::wstring xml, title;
    bool ok = false;
    switch (command) {
    case IDM_OBJECTHIERARCHY: ok = m_services.GetObjectHierarchy(xml); title = L"Object hierarchy"; break;
    case IDM_DOCUMENTHIERARCHY: ok = m_services.GetDocumentHierarchy(xml); title = L"Document hierarchy"; break;
    case IDM_UNRELEASED: ok = m_services.GetUnreleasedData(xml); title = L"Unreleased data"; break;
    case IDM_UNRETRIEVED: ok = m_services.GetUnretrievedData(xml); title = L"Unretrieved data"; break;
    // Serves IDM_UNFILED, the one command OnCommand sends here without a case of its own. A
    // further list command needs its own case, or it would show the unfiled objects.
    default: ok = m_services.GetUnfiledObjects(xml); title = L"Unfiled objects"; break;
    }
    if (!ok) return Fail();
    UpdateStatus();
    // Takes each element with an OID, whatever its name, so one expression suits all five answers.
    // Nested elements come out indented by Lines, flat ones do not.
    ShowReport(m_window, title, Lines(xml, L"//*[@OID]"));
}

void MainWindow::LocateDrawings()
{
    // Graphic objects are named by their graphic identifier, which the
    // person gives.
    std::wstring graphic, unused;
    // Control id 0 stands for no second field, so the second text is only there to fill the
    // parameter.
    if (!AskTwoTexts(m_window, IDD_GRAPHIC, IDC_VALUE, graphic, 0, unused)) return Say(L"Locate drawings cancelled");
    std::wstring xml;
    // _wtol reads leading digits and gives 0 for text that does not start with a number; the title
    // below repeats the text as typed.
    if (!m_services.LocateGraphicObject(_wtol(graphic.c_str()), xml)) return Fail();
    UpdateStatus();
    ShowReport(m_window, L"Drawings of graphic " + graphic, Lines(xml, L"/Diagrams/Diagram"));
}

// The index must lie below m_unitSets.size(), which OnCommand has checked.
void MainWindow::ChooseUnitSet(size_t index)
{
    m_unitSet = index;
    // Position 4 is the fifth menu of the bar, counted from 0. The unit sets must be its first
    // items in the order of m_unitSets: with three sets, positions 0 to 2 form the radio group.
    // Moving the menu or putting items before them means changing this code.
    HMENU menu = GetSubMenu(GetMenu(m_window), 4);
    CheckMenuRadioItem(menu, 0, static_cast<UINT>(m_unitSets.size() - 1), static_cast<UINT>(index), MF_BYPOSITION);
    // m_unitSet is already changed here, so the object in focus is shown in the new units. With no
    // row in focus only the choice is kept.
    const std::optional<ContentRow> row = m_contents.Focused();
    if (row) ShowObject(*row);
    Say(L"Unit set " + m_unitSets[index]);
}

void MainWindow::ShowEnumerations()
{
    if (!ShowEnumerationsWindow(m_window, m_services)) return Fail();
    UpdateStatus();
}
