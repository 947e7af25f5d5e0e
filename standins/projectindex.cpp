/*
 * Answers lookups by identifier from hash tables that map the identifier's UTF-8 text to a node
 * number. The tables hang on the document state, so later lookups on the same document reuse them.
 * When the edit count still equals the one noted at build time, the tables' answer is final, a
 * miss included. After an edit, an element found is checked against the tree, and a miss or a
 * failed check builds the tables anew.
 */
#include "projectindex.h"

#include "request.h"

#include <memory>
#include <unordered_map>
#include <string_view>

namespace {

// The values index both kRules and the tables, so a new kind needs its row in kRules at the same
// position; kKinds stays last because it is the count.
enum Kind { kObject, kFolder, kDocument, kDatasheet, kKinds };

struct KindRule
{
    const wchar_t* idAttribute;
    const wchar_t* parent; // the element an entry sits in; null: any (folders nest)
};

const KindRule kRules[kKinds] = {
    {L"OID", L"Objects"},        // Objects/*[@OID]
    {L"OID", nullptr},           // Folders//Folder[@OID]
    {L"OID", L"Documents"},      // Documents/Document[@OID]
    {L"DocumentId", L"Datasheets"}, // Datasheets/Document[@DocumentId]
};

// Identifiers are the texts of the tree's attribute values, which stay where
// they are for as long as the tree lives (xmlstore.h): the tables keep views
// of them.
using Table = std::unordered_map<std::string_view, uint32_t>;

class CProjectIndex : public XmlDocumentIndex
{
public:
    explicit CProjectIndex(const XmlNode& root) : builtAt(root.State()->edits)
    {
        const XmlStore& store = root.Store();
        const uint32_t oid = store.Find(L"OID"), documentId = store.Find(L"DocumentId");
        const uint32_t objects = store.Find(L"Objects"), folders = store.Find(L"Folders"), documents = store.Find(L"Documents"),
                       datasheets = store.Find(L"Datasheets"), folder = store.Find(L"Folder"),
                       document = store.Find(L"Document"), content = store.Find(L"Content"),
                       contains = store.Find(L"Contains");
        // The first of several with one identifier is the one a search finds.
        auto add = [&](Table& table, uint32_t node, uint32_t attribute) {
            // emplace leaves an existing entry alone: if two objects carry OID 7, the table keeps
            // the node met first. Nodes without the attribute are skipped.
            if (const StoreAttribute* id = store.FindAttribute(node, attribute)) table.emplace(store.Value(*id), node);
        };
        bool objectsSeen = false;
        for (uint32_t section = store.Node(root.Id()).first; section != kNoNode; section = store.Node(section).next) {
            const uint32_t name = store.Node(section).name;
            // Besides comments, this keeps out the number 0, which Highest takes as a name the
            // store does not have, so an absent section name matches nothing below.
            if (name <= kCommentName) continue;
            if (name == objects) {
                for (uint32_t item = store.Node(section).first; item != kNoNode; item = store.Node(item).next) {
                    if (!store.IsElement(item)) continue;
                    if (store.FindAttribute(item, oid)) objectsSeen = true;
                    add(tables[kObject], item, oid);
                    for (uint32_t part = store.Node(item).first; part != kNoNode; part = store.Node(part).next) {
                        if (store.Node(part).name == contains) add(filed, part, oid);
                    }
                }
            } else if (name == folders) {
                // Every Folder and Content inside, at any depth, in document order.
                for (uint32_t at = store.Node(section).first; at != kNoNode; at = store.NextInside(section, at)) {
                    const StoreNode& node = store.Node(at);
                    if (node.name == folder) add(tables[kFolder], at, oid);
                    if (node.name == content) add(filed, at, oid);
                }
            } else if (name == documents || name == datasheets) {
                for (uint32_t item = store.Node(section).first; item != kNoNode; item = store.Node(item).next) {
                    if (store.Node(item).name != document) continue;
                    if (name == documents) {
                        // The sections in document order: which of objects and
                        // documents a search of both finds first.
                        if (!objectsSeen && !documentsSeen && store.FindAttribute(item, oid)) documentsFirst = true;
                        // Set after the test above, so the first document with an OID decides.
                        // With Documents ahead of Objects, that document finds objectsSeen still
                        // false and sets documentsFirst, and nothing later clears it.
                        if (store.FindAttribute(item, oid)) documentsSeen = true;
                        add(tables[kDocument], item, oid);
                    } else {
                        add(tables[kDatasheet], item, documentId);
                    }
                }
            }
        }
    }

    // Every identifier counts, also those of sub-projects, templates and
    // content entries; read once, when the first new identifier is made.
    long Highest(const XmlNode& root)
    {
        if (highest) return *highest;
        const XmlStore& store = root.Store();
        long largest = 0;
        for (const uint32_t name : {store.Find(L"OID"), store.Find(L"DocumentId")}) {
            if (name == 0) continue;
            for (uint32_t at = root.Id(); at != kNoNode; at = store.NextInside(root.Id(), at)) {
                if (const StoreAttribute* id = store.FindAttribute(at, name)) {
                    long value = 0;
                    // Text that ParseLong refuses is passed over: 12, x7 and 40 give 40. A project
                    // with no positive identifier gives 0.
                    if (ParseLong(Utf16(store.Value(*id)), value) && value > largest) largest = value;
                }
            }
        }
        highest = largest;
        return largest;
    }

    unsigned long builtAt;
    Table tables[kKinds];
    Table filed;
    std::optional<long> highest;
    bool documentsFirst = false;
    bool documentsSeen = false;
};

bool Current(const CProjectIndex& index, const XmlNode& root)
{
    return root.State()->edits == index.builtAt;
}

// The document's tables, built when there are none or `rebuild` asks.
CProjectIndex& IndexOf(const XmlNode& root, bool rebuild)
{
    XmlDocumentState* state = root.State();
    // A rebuild destroys the old index, so references and iterators taken from it must not be used
    // afterwards.
    if (rebuild || !state->index) state->index = std::make_unique<CProjectIndex>(root);
    return static_cast<CProjectIndex&>(*state->index);
}

// Repeats the conditions that put the node in its table: the same identifier text and the right
// parent. A removed node may still carry its attribute, so Attached is asked as well.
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
    // The tables are keyed by views and searched with one, so this string must stay alive through
    // both searches.
    const std::string key = Utf8(id);
    CProjectIndex* index = &IndexOf(root, false);
    auto found = index->tables[kind].find(key);
    if (Current(*index, root)) {
        if (found == index->tables[kind].end()) return std::nullopt;
        return root.Sibling(found->second);
    }
    // Edited since the tables were built.
    if (found != index->tables[kind].end()) {
        XmlNode node = root.Sibling(found->second);
        // Object 12, deleted since the build, is still in the table but fails this check, and the
        // search goes on to the rebuild. An untouched object is returned here without one.
        if (StillInPlace(node, kind, id)) return node;
    }
    index = &IndexOf(root, true);
    // Searched again because the earlier iterator belonged to the index just replaced.
    found = index->tables[kind].find(key);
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
    // Read after both lookups, since either may have rebuilt the tables and with them this flag.
    return IndexOf(root, false).documentsFirst ? document : object;
}

bool IndexedIsFiled(const XmlNode& root, const std::wstring& id)
{
    CProjectIndex* index = &IndexOf(root, false);
    // An entry may have been filed or removed anywhere, and there is no single node to check, so
    // stale tables are rebuilt before they are asked.
    if (!Current(*index, root)) index = &IndexOf(root, true);
    return index->filed.count(Utf8(id)) != 0;
}

long IndexedHighestId(const XmlNode& root)
{
    // Tables from before an edit are accepted: Highest walks the tree itself on its first call and
    // uses the index just to keep the result.
    return IndexOf(root, false).Highest(root);
}
