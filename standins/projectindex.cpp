#include "projectindex.h"

#include "request.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

enum Kind { kObject, kFolder, kDocument, kDatasheet, kKinds };

struct KindRule
{
    const wchar_t* xpath;
    const wchar_t* idAttribute;
    const wchar_t* parent; // the element an entry sits in; null: any (folders nest)
};

const KindRule kRules[kKinds] = {
    {L"Objects/*[@OID]", L"OID", L"Objects"},
    {L"Folders//Folder[@OID]", L"OID", nullptr},
    {L"Documents/Document[@OID]", L"OID", L"Documents"},
    {L"Datasheets/Document[@DocumentId]", L"DocumentId", L"Datasheets"},
};

class CProjectIndex : public XmlDocumentIndex
{
public:
    explicit CProjectIndex(const XmlNode& root) : builtAt(root.State() ? root.State()->edits : 0)
    {
        for (int kind = 0; kind < kKinds; ++kind) {
            const KindRule& rule = kRules[kind];
            for (const XmlNode& node : root.Select(rule.xpath)) {
                std::wstring id = node.AttrOr(rule.idAttribute);
                // The first of several with one identifier is the one a search finds.
                tables[kind].emplace(std::move(id), ComPtr<IXMLDOMElement>(node.Get()));
            }
        }
        for (const wchar_t* xpath : {L"Folders//Content[@OID]", L"Objects/*/Contains[@OID]"}) {
            for (const XmlNode& entry : root.Select(xpath)) filed.insert(entry.AttrOr(L"OID"));
        }
        // The sections in document order: which of objects and documents a
        // search of both finds first.
        std::optional<XmlNode> first = root.SelectOne(L"Objects[*/@OID] | Documents[Document/@OID]");
        documentsFirst = first && first->Name() == L"Documents";
    }

    // Every identifier counts, also those of sub-projects, templates and
    // content entries; read once, when the first new identifier is made.
    long Highest(const XmlNode& root)
    {
        if (highest) return *highest;
        long largest = 0;
        for (const wchar_t* name : {L"OID", L"DocumentId"}) {
            for (const XmlNode& node : root.Select(std::wstring(L"//*[@") + name + L"]")) {
                long value = 0;
                if (ParseLong(node.AttrOr(name), value) && value > largest) largest = value;
            }
        }
        highest = largest;
        return largest;
    }

    unsigned long builtAt;
    std::unordered_map<std::wstring, ComPtr<IXMLDOMElement>> tables[kKinds]; // bare: see XmlNode::Sibling
    std::unordered_set<std::wstring> filed;
    std::optional<long> highest;
    bool documentsFirst = false;
};

bool Current(const CProjectIndex& index, const XmlNode& root)
{
    return !root.State() || root.State()->edits == index.builtAt;
}

// The document's tables, built when there are none or `rebuild` asks.
// Elements of a document that keeps no state get tables of their own call.
CProjectIndex& IndexOf(const XmlNode& root, bool rebuild, std::unique_ptr<CProjectIndex>& own)
{
    XmlDocumentState* state = root.State();
    if (!state) {
        own = std::make_unique<CProjectIndex>(root);
        return *own;
    }
    if (rebuild || !state->index) state->index = std::make_unique<CProjectIndex>(root);
    return static_cast<CProjectIndex&>(*state->index);
}

bool StillInPlace(const XmlNode& node, Kind kind, const std::wstring& id)
{
    const KindRule& rule = kRules[kind];
    std::optional<std::wstring> value = node.Attr(rule.idAttribute);
    if (!value || *value != id || !node.Attached()) return false;
    std::optional<XmlNode> parent = node.Parent();
    if (!parent) return false;
    if (rule.parent) return parent->Name() == rule.parent;
    return node.Name() == L"Folder";
}

std::optional<XmlNode> Lookup(const XmlNode& root, Kind kind, const std::wstring& id)
{
    std::unique_ptr<CProjectIndex> own;
    CProjectIndex* index = &IndexOf(root, false, own);
    auto found = index->tables[kind].find(id);
    if (Current(*index, root)) {
        if (found == index->tables[kind].end()) return std::nullopt;
        return root.Sibling(found->second);
    }
    // Edited since the tables were built.
    if (found != index->tables[kind].end()) {
        XmlNode node = root.Sibling(found->second);
        if (StillInPlace(node, kind, id)) return node;
    }
    index = &IndexOf(root, true, own);
    found = index->tables[kind].find(id);
    if (found == index->tables[kind].end()) return std::nullopt;
    return root.Sibling(found->second);
}

} // namespace

std::optional<XmlNode> IndexedObject(const XmlNode& root, const std::wstring& id)
{
    return Lookup(root, kObject, id);
}

std::optional<XmlNode> IndexedFolder(const XmlNode& root, const std::wstring& id)
{
    return Lookup(root, kFolder, id);
}

std::optional<XmlNode> IndexedDocument(const XmlNode& root, const std::wstring& id)
{
    return Lookup(root, kDocument, id);
}

std::optional<XmlNode> IndexedDatasheet(const XmlNode& root, const std::wstring& id)
{
    return Lookup(root, kDatasheet, id);
}

std::optional<XmlNode> IndexedObjectOrDocument(const XmlNode& root, const std::wstring& id)
{
    std::optional<XmlNode> object = IndexedObject(root, id);
    std::optional<XmlNode> document = IndexedDocument(root, id);
    if (!object || !document) return object ? object : document;
    std::unique_ptr<CProjectIndex> own;
    return IndexOf(root, false, own).documentsFirst ? document : object;
}

bool IndexedIsFiled(const XmlNode& root, const std::wstring& id)
{
    std::unique_ptr<CProjectIndex> own;
    CProjectIndex* index = &IndexOf(root, false, own);
    if (!Current(*index, root)) index = &IndexOf(root, true, own);
    return index->filed.count(id) != 0;
}

long IndexedHighestId(const XmlNode& root)
{
    std::unique_ptr<CProjectIndex> own;
    return IndexOf(root, false, own).Highest(root);
}
