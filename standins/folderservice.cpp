// TQDBExplorerSvcs.Main, folders, PBS containers and open enumerations, and
// the drawing lookup of TQDBPFDSvcs.Main.
#include "fault.h"
#include "projectindex.h"
#include "projectmodel.h"
#include "services.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The spelling used for yes and no in the answers below: True and False, whatever the function's
// name suggests.
std::wstring YesNo(bool value)
{
    return value ? L"True" : L"False";
}

// An object, document or datasheet document that folders may hold.
bool IsFileable(const XmlNode& root, long oid)
{
    // Both lookups take the identifier as text, so it is converted once. An identifier found by
    // neither is not fileable, which makes File refuse it.
    const std::wstring id = IdText(oid);
    return IndexedObjectOrDocument(root, id) || IndexedDatasheet(root, id);
}

// Writes one folder and, as far as depth allows, its sub-folders by calling itself. Depth counts
// this folder as a level: with 2 the children are called with 1 and stop there. A depth of 0 or
// less is handed down unchanged, never becomes 1, and so the descent ends only at folders without
// children.
void WriteFolder(CXmlWriter& out, const XmlNode& folder, long depth)
{
    // Read even when depth stops here, because HasSubFolders tells the client that there is more
    // to ask for.
    std::vector<XmlNode> children = folder.Select(L"Folder");
    out.StartElement(L"Folder");
    out.AddAttribute(L"OID", folder.AttrOr(L"OID"));
    out.AddAttribute(L"Class", folder.AttrOr(L"Class"));
    out.AddAttribute(L"Name", folder.AttrOr(L"Name"));
    out.AddAttribute(L"HasSubFolders", YesNo(!children.empty()));
    if (depth != 1) {
        for (const XmlNode& child : children) WriteFolder(out, child, depth > 1 ? depth - 1 : depth);
    }
    out.EndElement(L"Folder");
}

// <GetSubFolders FolderOID Depth/>: FolderOID 0 names the top of the tree;
// Depth 1 gives the children only, 0 or less every level below.
std::wstring GetSubFolders(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode element = request.Root(L"GetSubFolders");
    const long oid = RequireLong(element, L"FolderOID");
    const long depth = RequireLong(element, L"Depth");
    // The folder asked for is not written itself. Only its identifier appears, as ParentOID, and
    // depth is counted from its children.
    std::vector<XmlNode> children =
        oid == 0 ? root.Select(L"Folders/Folder") : FindFolder(root, oid).Select(L"Folder");
    CXmlWriter out;
    out.StartElement(L"Folders");
    out.Attribute(L"ParentOID", oid);
    for (const XmlNode& child : children) WriteFolder(out, child, depth);
    out.EndElement(L"Folders");
    return out.Text();
}

// Collects the names in the order they are read. The path matches Attribute elements directly
// below the request's root element as well as deeper ones. A name given twice stays twice in the
// list, and WriteItem then writes that attribute twice.
std::vector<std::wstring> RequestedAttributes(const XmlNode& element)
{
    std::vector<std::wstring> names;
    for (const XmlNode& attribute : element.Select(L"*/descendant-or-self::Attribute")) {
        names.push_back(RequireText(attribute, L"Name"));
    }
    return names;
}

// Writes one item, or nothing when its class is not among `classes` or the identifier is in
// neither index. An empty `classes` lets every class through. Objects and documents get their
// summary and the requested attributes, a datasheet just its identifier, class and name.
void WriteItem(CXmlWriter& out, const XmlNode& root, long oid, const std::vector<std::wstring>& attributes,
               const std::vector<std::wstring>& classes)
{
    const std::wstring id = IdText(oid);
    std::optional<XmlNode> item = IndexedObjectOrDocument(root, id);
    // What is not an object or document is taken for a datasheet until line order reaches the
    // lookup below, so a filter without Datasheet drops it before that lookup is made.
    std::wstring itemClass = item ? item->AttrOr(L"Class") : std::wstring(L"Datasheet");
    if (!classes.empty() && std::find(classes.begin(), classes.end(), itemClass) == classes.end()) return;
    if (!item) {
        std::optional<XmlNode> sheet = IndexedDatasheet(root, id);
        // An entry whose target is gone is passed over, so one stale identifier does not fail the
        // whole listing.
        if (!sheet) return;
        out.StartElement(L"Document");
        out.Attribute(L"OID", oid);
        out.AddAttribute(L"Class", itemClass);
        out.AddAttribute(L"Name", sheet->AttrOr(L"Name"));
        out.EndElement(L"Document");
        return;
    }
    const wchar_t* element = item->Name() == L"Document" ? L"Document" : L"Object";
    // The summary leaves its element open, so that IsPipe can still be added to the start tag and
    // the Attribute elements can follow as children. The EndElement at the bottom closes it and
    // must use the same name.
    WriteObjectSummary(out, *item, element);
    if (itemClass == L"Pipe") out.AddAttribute(L"IsPipe", L"True");
    for (const std::wstring& name : attributes) {
        std::optional<XmlNode> attribute = item->ChildWith(L"Attribute", L"Name", name);
        // An item without the requested attribute gets no Attribute element, which the client can
        // tell from an attribute that is present with an empty value.
        if (!attribute) continue;
        out.StartElement(L"Attribute");
        out.AddAttribute(L"Name", name);
        out.AddAttribute(L"Value", attribute->AttrOr(L"Value"));
        out.EndElement(L"Attribute");
    }
    out.EndElement(element);
}

// <GetFolderContents FolderOID Filter|Pipe>data request</GetFolderContents>:
// the items filed in the folder (or held by the pipe), each with the
// attributes the data request's <Attribute Name/> elements name.
std::wstring GetFolderContents(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode element = request.Root(L"GetFolderContents");
    XmlNode folder = FindFolder(root, RequireLong(element, L"FolderOID"));
    const std::vector<std::wstring> attributes = RequestedAttributes(element);
    CXmlWriter out;
    out.StartElement(L"FolderContents");
    out.AddAttribute(L"FolderOID", folder.AttrOr(L"OID"));
    // Pipe takes precedence over Filter: when it is present, Filter is not read and the pipe's
    // contents are listed unfiltered. FolderOID is needed in both cases.
    if (element.Attr(L"Pipe")) {
        XmlNode pipe = FindObject(root, RequireLong(element, L"Pipe"));
        if (pipe.AttrOr(L"Class") != L"Pipe") Fault(TQSI_E_REFUSED, L"Object " + pipe.AttrOr(L"OID") + L" is not a pipe");
        out.AddAttribute(L"PipeOID", pipe.AttrOr(L"OID"));
        for (const XmlNode& contained : pipe.Select(L"Contains")) {
            WriteItem(out, root, RequireLong(contained, L"OID"), attributes, {});
        }
    } else {
        const std::wstring filter = OptionalText(element, L"Filter");
        out.AddAttribute(L"Filter", filter);
        // Just the folder's own entries are listed, not those of its sub-folders. Each is compared
        // with the class names split from Filter.
        for (const XmlNode& content : folder.Select(L"Content")) {
            WriteItem(out, root, RequireLong(content, L"OID"), attributes, SplitNames(filter));
        }
    }
    out.EndElement(L"FolderContents");
    return out.Text();
}

// A folder is at the top when its parent element is not itself a Folder. CanDeleteFolder and
// DeleteFolder both rely on this test, so the answer of the one agrees with the refusal of the
// other.
bool IsTopFolder(const XmlNode& folder)
{
    std::optional<XmlNode> parent = folder.Parent();
    return !parent || parent->Name() != L"Folder";
}

// <CanDeleteFolder FolderID/>
std::wstring CanDeleteFolder(CProject& project, const CRequest& request)
{
    // This only reads, so it uses Root and not Edit. A top folder is answered with Result False
    // and a reason, not with a failure.
    XmlNode folder = FindFolder(project.Root(), RequireLong(request.Root(L"CanDeleteFolder"), L"FolderID"));
    const bool top = IsTopFolder(folder);
    CXmlWriter out;
    out.StartElement(L"CanDeleteFolder");
    out.AddAttribute(L"FolderID", folder.AttrOr(L"OID"));
    out.AddAttribute(L"Result", YesNo(!top));
    if (top) out.AddAttribute(L"Reason", L"A top-level folder cannot be deleted");
    out.EndElement(L"CanDeleteFolder");
    return out.Text();
}

// <GetDocumentFolderContentDeep OID/>
std::wstring GetDocumentFolderContentDeep(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode folder = FindFolder(root, RequireLong(request.Root(L"GetDocumentFolderContentDeep"), L"OID"));
    if (!IsDocumentFolder(folder)) Fault(TQSI_E_REFUSED, L"Folder " + folder.AttrOr(L"OID") + L" is not a document folder");
    CXmlWriter out;
    out.StartElement(L"DocumentFolderContents");
    out.AddAttribute(L"OID", folder.AttrOr(L"OID"));
    // The path takes the entries of this folder and of its sub-folders at every level. A document
    // filed in two of them is written twice, and FolderOID tells the two apart.
    for (const XmlNode& content : folder.Select(L"descendant-or-self::Folder/Content")) {
        std::optional<XmlNode> holder = content.Parent();
        const long oid = RequireLong(content, L"OID");
        std::optional<XmlNode> document = IndexedDocument(root, IdText(oid));
        std::optional<XmlNode> sheet = IndexedDatasheet(root, IdText(oid));
        // Entries for other objects are skipped without failing. From here on one of the two is
        // set, so reading the sheet's name when there is no document is valid.
        if (!document && !sheet) continue;
        out.StartElement(L"Document");
        out.Attribute(L"OID", oid);
        out.AddAttribute(L"Class", document ? document->AttrOr(L"Class") : std::wstring(L"Datasheet"));
        out.AddAttribute(L"Name", document ? document->AttrOr(L"Name") : sheet->AttrOr(L"Name"));
        out.AddAttribute(L"FolderOID", holder ? holder->AttrOr(L"OID") : std::wstring());
        out.EndElement(L"Document");
    }
    out.EndElement(L"DocumentFolderContents");
    return out.Text();
}

// <GetFolderInfoForPbs OID/>: what the folder's class may hold.
std::wstring GetFolderInfoForPbs(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode folder = FindFolder(root, RequireLong(request.Root(L"GetFolderInfoForPbs"), L"OID"));
    const std::wstring folderClass = folder.AttrOr(L"Class");
    CXmlWriter out;
    out.StartElement(L"FolderInfo");
    out.AddAttribute(L"OID", folder.AttrOr(L"OID"));
    out.AddAttribute(L"Class", folderClass);
    // A folder class without a FolderClass entry gives a FolderInfo with no SubItem. AddFolder
    // does not treat that as a ban: there a missing entry means no restriction.
    for (const XmlNode& sub : root.Select(L"FolderClasses/FolderClass[@Name=" + XPathLiteral(folderClass) + L"]/SubItem")) {
        const std::wstring subClass = sub.AttrOr(L"Class");
        out.StartElement(L"SubItem");
        out.AddAttribute(L"Class", subClass);
        // The template is optional, and without one the SubItem carries just its class.
        // TemplateOid is the value that CreatePbsV2Container expects as templateOid.
        if (std::optional<XmlNode> pbs = root.SelectOne(L"PbsTemplates/PbsTemplate[@Class=" + XPathLiteral(subClass) + L"]")) {
            out.AddAttribute(L"TemplateOid", pbs->AttrOr(L"OID"));
            out.AddAttribute(L"TemplateName", pbs->AttrOr(L"Name"));
        }
        out.EndElement(L"SubItem");
    }
    out.EndElement(L"FolderInfo");
    return out.Text();
}

// A new folder of `folderClass` under `parentOid` (0: at the top).
long AddFolder(XmlNode& root, const std::wstring& folderClass, const std::wstring& name, long parentOid)
{
    // The checks come before NextOid and Append, because both of those change the project. A
    // request refused here has added no folder and used up no identifier.
    if (folderClass.empty()) Fault(TQSI_E_BADREQUEST, L"A folder needs a class");
    if (name.empty()) Fault(TQSI_E_BADREQUEST, L"A folder needs a display name");
    XmlNode parent = parentOid == 0 ? *root.SelectOne(L"Folders") : FindFolder(root, parentOid);
    if (parentOid != 0) {
        const std::wstring parentClass = parent.AttrOr(L"Class");
        std::optional<XmlNode> rules = root.SelectOne(L"FolderClasses/FolderClass[@Name=" + XPathLiteral(parentClass) + L"]");
        // Only a parent class that has rules restricts its children. If its rules list just class
        // A, a folder of class B is refused; if it has no rules at all, B is accepted. Folders at
        // the top are not checked.
        if (rules && !rules->SelectOne(L"SubItem[@Class=" + XPathLiteral(folderClass) + L"]")) {
            Fault(TQSI_E_REFUSED, L"A " + parentClass + L" cannot hold a " + folderClass);
        }
    }
    const long oid = NextOid(root);
    XmlNode folder = parent.Append(L"Folder");
    folder.Set(L"OID", oid);
    folder.Set(L"Class", folderClass);
    folder.Set(L"Name", name);
    return oid;
}

// <CreateFolder Class DisplayName ParentOID/>: answers the new identifier.
std::wstring CreateFolder(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.Root(L"CreateFolder");
        // The answer is the bare number as text, not XML. ParentOID must be given even for a top
        // folder, as 0.
        return IdText(AddFolder(root, RequireText(element, L"Class"), RequireText(element, L"DisplayName"),
                                RequireLong(element, L"ParentOID")));
    });
}

// <CreatePbsV2Container templateOid DisplayName ParentOID/>
std::wstring CreatePbsV2Container(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.Root(L"CreatePbsV2Container");
        const long templateOid = RequireLong(element, L"templateOid");
        std::optional<XmlNode> pbs = root.SelectOne(L"PbsTemplates/PbsTemplate[@OID=" + XPathLiteral(IdText(templateOid)) + L"]");
        if (!pbs) Fault(TQSI_E_NOTFOUND, L"There is no PBS template " + IdText(templateOid));
        // The class comes from the template, not from the request. AddFolder then applies the same
        // rules as for CreateFolder, so a template does not get round what the parent's class may
        // hold.
        return IdText(AddFolder(root, pbs->AttrOr(L"Class"), RequireText(element, L"DisplayName"),
                                RequireLong(element, L"ParentOID")));
    });
}

// <DeleteFolder FolderID/>: the folder and its sub-folders go; the objects
// filed there stay in the project, unfiled.
std::wstring DeleteFolder(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode folder = FindFolder(root, RequireLong(request.Root(L"DeleteFolder"), L"FolderID"));
        // Checked again here, since nothing obliges a client to call CanDeleteFolder first.
        if (IsTopFolder(folder)) Fault(TQSI_E_REFUSED, L"A top-level folder cannot be deleted");
        // The whole subtree goes with the folder, including its Content entries. Those hold
        // identifiers only, and the objects themselves live under Objects, so they are not
        // touched.
        folder.Detach();
        return std::wstring();
    });
}

// Reads the identifiers in request order and keeps duplicates. The callers' loops take the
// finished list, so a malformed identifier in third place fails before the first object is filed
// or removed. No ObjectID at all gives an empty list and no change.
std::vector<long> ObjectIds(const XmlNode& element)
{
    std::vector<long> ids;
    for (const XmlNode& id : element.Select(L"ObjectID")) {
        long value = 0;
        if (!ParseLong(id.Text(), value)) Fault(TQSI_E_BADREQUEST, L"ObjectID \"" + id.Text() + L"\" is not an identifier");
        ids.push_back(value);
    }
    return ids;
}

// A folder's content entries by identifier, read once per request, so that
// filing or taking out many objects costs one pass over the folder.
class FolderEntries
{
public:
    explicit FolderEntries(XmlNode folder) : m_folder(std::move(folder))
    {
        // Grouped by identifier, because a folder may already hold several entries for the same
        // object.
        for (XmlNode& content : m_folder.Select(L"Content")) {
            m_entries[content.AttrOr(L"OID")].push_back(std::move(content));
        }
    }
    const XmlNode& Folder() const noexcept { return m_folder; }
    bool Holds(long oid) const
    {
        const auto found = m_entries.find(IdText(oid));
        // Remove leaves an empty list behind when it takes the last entry, so finding the key
        // alone does not prove that the object is held.
        return found != m_entries.end() && !found->second.empty();
    }
    void Add(long oid)
    {
        XmlNode content = m_folder.Append(L"Content");
        content.Set(L"OID", oid);
        // The map must follow each change to the folder. Without this line a repeated identifier
        // in one request would not be seen by Holds and would be filed twice.
        m_entries[IdText(oid)].push_back(std::move(content));
    }
    // Takes out the first entry naming `oid`; false when there is none.
    bool Remove(long oid)
    {
        const auto found = m_entries.find(IdText(oid));
        if (found == m_entries.end() || found->second.empty()) return false;
        // Detach has to come before erase: afterwards the front of the list is the next entry, or
        // nothing.
        found->second.front().Detach();
        found->second.erase(found->second.begin());
        return true;
    }

private:
    XmlNode m_folder;
    std::unordered_map<std::wstring, std::vector<XmlNode>> m_entries; // in document order
};

// Files an object once. The existence check keeps entries for unknown identifiers out, and filing
// what the folder already holds does nothing, so repeated requests are harmless.
void File(const XmlNode& root, FolderEntries& folder, long oid)
{
    if (!IsFileable(root, oid)) Fault(TQSI_E_NOTFOUND, L"There is no object " + IdText(oid));
    if (!folder.Holds(oid)) folder.Add(oid);
}

// <AddFolderContent FolderID><ObjectID>n</ObjectID>...</AddFolderContent>
std::wstring AddFolderContent(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.Root(L"AddFolderContent");
        FolderEntries folder(FindFolder(root, RequireLong(element, L"FolderID")));
        for (long oid : ObjectIds(element)) File(root, folder, oid);
        return std::wstring();
    });
}

// <RemoveFolderContent FolderID><ObjectID>n</ObjectID>...</RemoveFolderContent>
std::wstring RemoveFolderContent(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.Root(L"RemoveFolderContent");
        FolderEntries folder(FindFolder(root, RequireLong(element, L"FolderID")));
        for (long oid : ObjectIds(element)) {
            // Each ObjectID takes out one entry. Naming the same identifier twice therefore fails
            // at the second unless the folder holds it twice.
            if (!folder.Remove(oid)) {
                Fault(TQSI_E_NOTFOUND, L"Folder " + folder.Folder().AttrOr(L"OID") + L" holds no object " + IdText(oid));
            }
        }
        return std::wstring();
    });
}

// Client format: <AnyName TargetFolderID PasteType [SourceFolderID]>
// <ObjectID>n</ObjectID>...</AnyName>, PasteType as EXPLORERSVCS_PASTETYPE:
// 0 copy (new objects with the attributes), 1 clone (also associations and
// pipe contents), 2 link (the same objects filed here too), 3 move (out of
// the source folder into the target).
std::wstring PasteFolderContents(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.AnyRoot();
        FolderEntries target(FindFolder(root, RequireLong(element, L"TargetFolderID")));
        const long type = RequireLong(element, L"PasteType");
        // Refused before anything is copied or moved, so the branches below can rely on 0 to 3.
        if (type < 0 || type > 3) Fault(TQSI_E_BADREQUEST, L"PasteType " + IdText(type) + L" is not 0 to 3");
        // A move within one folder takes the entry out and files it again.
        std::optional<FolderEntries> otherSource;
        // Stays null except for a move, the one type that reads SourceFolderID and uses this
        // pointer.
        FolderEntries* source = nullptr;
        if (type == 3) {
            const long sourceId = RequireLong(element, L"SourceFolderID");
            // One identifier finds one folder.
            source = sourceId == RequireLong(element, L"TargetFolderID") ? &target
                                                                           : &otherSource.emplace(FindFolder(root, sourceId));
        }
        CXmlWriter out;
        out.StartElement(L"PasteFolderContents");
        out.AddAttribute(L"TargetFolderID", target.Folder().AttrOr(L"OID"));
        for (long oid : ObjectIds(element)) {
            long pasted = oid;
            // Copy and clone make a new object; link has no branch of its own, so its identifier
            // goes straight to File. Example: with 40 as the highest identifier, copying object 12
            // named Pump adds object 41 named Pump (copy), answered as OID 41, From 12.
            if (type <= 1) {
                XmlNode original = FindObject(root, oid);
                XmlNode copy = root.SelectOne(L"Objects")->AppendCopy(original);
                // Until the next line the copy still carries the original's identifier. It needs
                // its own before File, which looks the new object up and puts that identifier in
                // the folder.
                pasted = NextOid(root);
                copy.Set(L"OID", pasted);
                copy.Set(L"Name", original.AttrOr(L"Name") + L" (copy)");
                copy.Set(L"Released", L"False");
                copy.RemoveAttr(L"Graphic");
                // AppendCopy brought the children along, so a clone keeps its associations and
                // pipe contents by doing nothing here, while a plain copy has them taken off
                // again.
                if (type == 0) {
                    for (XmlNode extra : copy.Select(L"Association | Contains")) extra.Detach();
                }
            } else if (type == 3) {
                // Removal must precede File. In a move within one folder File would otherwise find
                // the object still held and add nothing, and the removal would then lose it.
                if (!source->Remove(oid)) {
                    Fault(TQSI_E_NOTFOUND, L"Folder " + source->Folder().AttrOr(L"OID") + L" holds no object " + IdText(oid));
                }
            }
            // An object the target already holds is not filed again, but it is still listed in the
            // answer.
            File(root, target, pasted);
            out.StartElement(L"Object");
            out.Attribute(L"OID", pasted);
            out.Attribute(L"From", oid);
            out.EndElement(L"Object");
        }
        out.EndElement(L"PasteFolderContents");
        return out.Text();
    });
}

// Writes the enumeration as it stands, so callers that change it call this afterwards. A missing
// Component attribute is answered as False.
void WriteEnumeration(CXmlWriter& out, const XmlNode& enumeration)
{
    out.StartElement(L"Enumeration");
    out.AddAttribute(L"Name", enumeration.AttrOr(L"Name"));
    out.AddAttribute(L"Component", enumeration.AttrOr(L"Component", L"False"));
    for (const XmlNode& option : enumeration.Select(L"Option")) out.AddValueElement(L"Option", option.Text());
    out.EndElement(L"Enumeration");
}

std::wstring Enumerations(CProject& project, bool componentOnly)
{
    CXmlWriter out;
    out.StartElement(L"OpenEnumerations");
    for (const XmlNode& enumeration : project.Root().Select(L"Enumerations/Enumeration")) {
        if (!componentOnly || TextIsTrue(enumeration.AttrOr(L"Component"))) WriteEnumeration(out, enumeration);
    }
    out.EndElement(L"OpenEnumerations");
    return out.Text();
}

// The request carries no parameters that matter here; the argument is there because the method
// table needs one signature for its functions.
std::wstring GetAllOpenEnumerations(CProject& project, const CRequest&)
{
    return Enumerations(project, false);
}

std::wstring GetComponentOpenEnumerations(CProject& project, const CRequest&)
{
    return Enumerations(project, true);
}

// Finds an enumeration by its exact name and raises TQSI_E_NOTFOUND otherwise, so callers can use
// the result unchecked.
XmlNode FindEnumeration(const XmlNode& root, const std::wstring& name)
{
    std::optional<XmlNode> found = root.SelectOne(L"Enumerations/Enumeration[@Name=" + XPathLiteral(name) + L"]");
    if (!found) Fault(TQSI_E_NOTFOUND, L"There is no open enumeration \"" + name + L"\"");
    return *found;
}

// Compares the whole text exactly, so options that differ only in case are different options. No
// match is a normal result here, as callers also use this to make sure that a text is still free.
std::optional<XmlNode> FindOption(const XmlNode& enumeration, const std::wstring& text)
{
    for (const XmlNode& option : enumeration.Select(L"Option")) {
        if (option.Text() == text) return option;
    }
    return std::nullopt;
}

// The variant of FindOption for requests that name an existing option: absence is a failure.
XmlNode RequireOption(const XmlNode& enumeration, const std::wstring& text)
{
    std::optional<XmlNode> option = FindOption(enumeration, text);
    if (!option) {
        Fault(TQSI_E_NOTFOUND, L"The enumeration \"" + enumeration.AttrOr(L"Name") + L"\" has no option \"" + text + L"\"");
    }
    return *option;
}

// Attributes of objects that hold `option` of `enumeration`.
std::vector<XmlNode> Uses(const XmlNode& root, const std::wstring& enumeration, const std::wstring& option)
{
    // Both the enumeration and the value must match, so the same text chosen from another
    // enumeration is left alone. Only entries under Objects are searched.
    return root.Select(L"Objects/*/Attribute[@Enumeration=" + XPathLiteral(enumeration) + L" and @Value=" +
                       XPathLiteral(option) + L"]");
}

// <AddOpenEnumerationOption EnumerationName NewOption/>
std::wstring AddOpenEnumerationOption(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.Root(L"AddOpenEnumerationOption");
        XmlNode enumeration = FindEnumeration(root, RequireText(element, L"EnumerationName"));
        const std::wstring text = RequireText(element, L"NewOption");
        // An empty text cannot be an option, since ModifyOpenEnumerationOption takes an empty
        // replacement to mean removal.
        if (text.empty()) Fault(TQSI_E_BADREQUEST, L"The new option is empty");
        if (FindOption(enumeration, text)) {
            Fault(TQSI_E_REFUSED, L"The enumeration \"" + enumeration.AttrOr(L"Name") + L"\" already has the option \"" + text + L"\"");
        }
        enumeration.Append(L"Option").SetText(text);
        CXmlWriter out;
        WriteEnumeration(out, enumeration);
        return out.Text();
    });
}

// <ModifyOpenEnumerationOption EnumerationName OptionToReplace
// ReplacementOption/>: an empty replacement removes the option and clears
// the attributes that held it; any other renames it everywhere.
std::wstring ModifyOpenEnumerationOption(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.Root(L"ModifyOpenEnumerationOption");
        XmlNode enumeration = FindEnumeration(root, RequireText(element, L"EnumerationName"));
        const std::wstring original = RequireText(element, L"OptionToReplace");
        const std::wstring replacement = RequireText(element, L"ReplacementOption");
        XmlNode option = RequireOption(enumeration, original);
        // Replacing an option by itself is let through; without that test it would find itself and
        // be refused as a duplicate. An empty replacement is no option and needs no check.
        if (!replacement.empty() && replacement != original && FindOption(enumeration, replacement)) {
            Fault(TQSI_E_REFUSED, L"The enumeration \"" + enumeration.AttrOr(L"Name") + L"\" already has the option \"" + replacement + L"\"");
        }
        // Collected before the values change, because the search goes by the old value. The list
        // also supplies ObjectsUpdated, which counts attributes: an object holding the option in
        // two attributes counts as two.
        std::vector<XmlNode> uses = Uses(root, enumeration.AttrOr(L"Name"), original);
        // One loop serves both cases, as an empty replacement clears the value. Removing an option
        // held by 3 attributes empties all 3 and answers Action Removed, ObjectsUpdated 3.
        for (XmlNode use : uses) use.Set(L"Value", replacement);
        if (replacement.empty()) option.Detach();
        else option.SetText(replacement);
        CXmlWriter out;
        out.StartElement(L"OptionChange");
        out.AddAttribute(L"Enumeration", enumeration.AttrOr(L"Name"));
        out.AddAttribute(L"Option", original);
        out.AddAttribute(L"Replacement", replacement);
        out.AddAttribute(L"Action", replacement.empty() ? L"Removed" : L"Replaced");
        out.AddAttribute(L"ObjectsUpdated", std::to_wstring(uses.size()));
        out.CloseStartTag();
        WriteEnumeration(out, enumeration);
        out.EndElement(L"OptionChange");
        return out.Text();
    });
}

// <QueryEnumerationOptionUsage EnumerationName Option/>
std::wstring QueryEnumerationOptionUsage(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode element = request.Root(L"QueryEnumerationOptionUsage");
    XmlNode enumeration = FindEnumeration(root, RequireText(element, L"EnumerationName"));
    // An unknown option fails here, so a Count of 0 means that the option exists and nothing uses
    // it.
    const std::wstring option = RequireOption(enumeration, RequireText(element, L"Option")).Text();
    std::vector<XmlNode> uses = Uses(root, enumeration.AttrOr(L"Name"), option);
    CXmlWriter out;
    out.StartElement(L"OptionUsage");
    out.AddAttribute(L"Enumeration", enumeration.AttrOr(L"Name"));
    out.AddAttribute(L"Option", option);
    out.AddAttribute(L"Count", std::to_wstring(uses.size()));
    for (const XmlNode& use : uses) {
        // Each use is an Attribute found below an object, so it has a parent. An object appears
        // once for each attribute that holds the option, with the attribute's name added while its
        // element is still open.
        WriteObjectSummary(out, *use.Parent());
        out.AddAttribute(L"Attribute", use.AttrOr(L"Name"));
        out.EndElement(L"Object");
    }
    out.EndElement(L"OptionUsage");
    return out.Text();
}

// TQDBPFDSvcs.Main <Object ServerReference/>: the drawings that show it.
std::wstring ListDiagramsForObject(CProject& project, const CRequest& request)
{
    const long reference = RequireLong(request.Root(L"Object"), L"ServerReference");
    CXmlWriter out;
    out.StartElement(L"Diagrams");
    out.Attribute(L"ServerReference", reference);
    // A drawing matches if any of its Shows entries names the object, and is listed once however
    // many do. The object itself is not looked up, so an unknown reference gives an empty list.
    for (const XmlNode& drawing :
         project.Root().Select(L"Documents/Document[Shows/@ServerReference=" + XPathLiteral(IdText(reference)) + L"]")) {
        WriteObjectSummary(out, drawing, L"Diagram");
        out.EndElement(L"Diagram");
    }
    out.EndElement(L"Diagrams");
    return out.Text();
}

} // namespace

// Ties each server and method pair to its function. The functions are local to this file, so this
// table is the way to reach them, and a new one needs a row here.
std::span<const ServiceMethod> FolderMethods()
{
    // Static, because the returned span only points at the rows and must stay valid after the
    // call.
    static const ServiceMethod methods[] = {
        {DataServer::kExplorer, DataMethod::kGetSubFolders, &GetSubFolders},
        {DataServer::kExplorer, DataMethod::kGetFolderContents, &GetFolderContents},
        {DataServer::kExplorer, DataMethod::kCanDeleteFolder, &CanDeleteFolder},
        {DataServer::kExplorer, DataMethod::kGetDocumentFolderContentDeep, &GetDocumentFolderContentDeep},
        {DataServer::kExplorer, DataMethod::kGetFolderInfoForPbs, &GetFolderInfoForPbs},
        {DataServer::kExplorer, DataMethod::kCreateFolder, &CreateFolder},
        {DataServer::kExplorer, DataMethod::kCreatePbsV2Container, &CreatePbsV2Container},
        {DataServer::kExplorer, DataMethod::kDeleteFolder, &DeleteFolder},
        {DataServer::kExplorer, DataMethod::kAddFolderContent, &AddFolderContent},
        {DataServer::kExplorer, DataMethod::kRemoveFolderContent, &RemoveFolderContent},
        {DataServer::kExplorer, DataMethod::kPasteFolderContents, &PasteFolderContents},
        {DataServer::kExplorer, DataMethod::kGetAllOpenEnumerations, &GetAllOpenEnumerations},
        {DataServer::kExplorer, DataMethod::kGetComponentOpenEnumerations, &GetComponentOpenEnumerations},
        {DataServer::kExplorer, DataMethod::kAddOpenEnumerationOption, &AddOpenEnumerationOption},
        {DataServer::kExplorer, DataMethod::kModifyOpenEnumerationOption, &ModifyOpenEnumerationOption},
        {DataServer::kExplorer, DataMethod::kQueryEnumerationOptionUsage, &QueryEnumerationOptionUsage},
        {DataServer::kDrawing, DataMethod::kListDiagramsForObject, &ListDiagramsForObject},
    };
    return methods;
}
