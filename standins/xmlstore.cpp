/*
 * Builds, edits and copies an XML tree whose nodes, attributes and texts are named by number
 * instead of by pointer. Names become ids once, texts go into an append-only pool, and an element
 * owns one contiguous run of attribute slots. Adding or detaching a node bumps a shared counter,
 * which tells OrderOf that its cached positions are stale. Removal only unlinks: the storage stays
 * until the store is destroyed.
 */
#include "xmlstore.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

uint32_t TextPool::Add(std::string_view text)
{
    const uint32_t length = static_cast<uint32_t>(text.size());
    if (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().used < length) {
        // Small documents (requests) start small; projects fill chunks of 1 MB.
        const uint32_t grown = m_chunks.empty() ? 4096u : std::min<uint32_t>(m_chunks.back().capacity * 4, 1u << kOffsetBits);
        // The number Add returns has 12 bits for the chunk above 20 bits for the offset, so 4096
        // chunks are the limit.
        if (m_chunks.size() >= (1u << (32 - kOffsetBits))) throw std::bad_alloc();
        Chunk chunk;
        // Growth runs 4096, 16384, 65536, 262144, 1048576 bytes. A longer text gets a chunk of
        // exactly its own length, so a text is never split over two chunks.
        chunk.capacity = std::max(grown, length);
        chunk.data = std::make_unique<char[]>(chunk.capacity);
        m_chunks.push_back(std::move(chunk));
    }
    Chunk& chunk = m_chunks.back();
    const uint32_t offset = chunk.used;
    if (length) memcpy(chunk.data.get() + offset, text.data(), length);
    chunk.used += length;
    // Chunk 2 and offset 5 give 2 * 1048576 + 5 = 2097157, which At takes apart again. The length
    // is not in the number; the caller must keep it.
    return static_cast<uint32_t>((m_chunks.size() - 1) << kOffsetBits) | offset;
}

TextPool TextPool::Copy() const
{
    TextPool copy;
    // Chunks keep their index and fill, so a reference taken from the source names the same text
    // in the copy.
    for (const Chunk& chunk : m_chunks) {
        Chunk same;
        same.capacity = chunk.capacity;
        same.used = chunk.used;
        same.data = std::make_unique<char[]>(chunk.capacity);
        memcpy(same.data.get(), chunk.data.get(), chunk.used);
        copy.m_chunks.push_back(std::move(same));
    }
    return copy;
}

XmlStore::XmlStore()
{
    // These three fill ids 0 to 2 and stay out of m_nameIds, so Find answers 0 for them and the
    // first interned name gets id 3.
    m_names.emplace_back();            // kTextName
    m_names.emplace_back(L"#cdata"); // kCDataName: not an XML name
    m_names.emplace_back(L"#comment"); // kCommentName
}

uint32_t XmlStore::Intern(std::wstring_view name)
{
    const std::wstring key(name);
    auto found = m_nameIds.find(key);
    if (found != m_nameIds.end()) return found->second;
    const uint32_t id = static_cast<uint32_t>(m_names.size());
    m_names.push_back(key);
    m_nameIds.emplace(key, id);
    return id;
}

uint32_t XmlStore::InternUtf8(std::string_view name)
{
    // A second map keyed by the UTF-8 bytes saves the conversion when a name comes back. The id
    // still comes from Intern, so both spellings of a name share it.
    const std::string key(name);
    auto found = m_utf8NameIds.find(key);
    if (found != m_utf8NameIds.end()) return found->second;
    const uint32_t id = Intern(Utf16(name));
    m_utf8NameIds.emplace(key, id);
    return id;
}

uint32_t XmlStore::Find(std::wstring_view name) const
{
    auto found = m_nameIds.find(std::wstring(name));
    return found == m_nameIds.end() ? 0 : found->second;
}

uint32_t XmlStore::AddNode(uint32_t parent, const StoreNode& node)
{
    const uint32_t id = m_nodes.Add(node);
    StoreNode& added = m_nodes[id];
    // A node without a parent becomes the root only if there is none; otherwise it stays outside
    // the tree. With a parent, the old last child must be linked to the new node before
    // holder.last is overwritten.
    added.parent = parent;
    if (parent == kNoNode) {
        if (m_root == kNoNode) m_root = id;
    } else {
        StoreNode& holder = m_nodes[parent];
        added.previous = holder.last;
        if (holder.last != kNoNode) {
            m_nodes[holder.last].next = id;
        } else {
            holder.first = id;
        }
        holder.last = id;
    }
    ++m_shapeEdits;
    return id;
}

uint32_t XmlStore::AddElement(uint32_t parent, uint32_t name)
{
    StoreNode node;
    node.name = name;
    // An empty range at the end of the array, so attributes set right after creation are appended
    // in place.
    node.attributes = m_attributes.Size();
    return AddNode(parent, node);
}

uint32_t XmlStore::AddText(uint32_t parent, std::string_view utf8, uint32_t kind)
{
    StoreNode node;
    node.name = kind;
    node.attributes = m_texts.Add(utf8);
    node.count = static_cast<uint32_t>(utf8.size());
    return AddNode(parent, node);
}

void XmlStore::Detach(uint32_t id)
{
    StoreNode& node = m_nodes[id];
    if (node.parent == kNoNode) return;
    StoreNode& holder = m_nodes[node.parent];
    if (node.previous != kNoNode) {
        m_nodes[node.previous].next = node.next;
    } else {
        holder.first = node.next;
    }
    if (node.next != kNoNode) {
        m_nodes[node.next].previous = node.previous;
    } else {
        holder.last = node.previous;
    }
    // The links are cleared last because the steps above read them. The node keeps its id and its
    // own children.
    node.parent = node.next = node.previous = kNoNode;
    ++m_shapeEdits;
}

void XmlStore::RemoveChildren(uint32_t id)
{
    while (m_nodes[id].first != kNoNode) Detach(m_nodes[id].first);
}

const StoreAttribute* XmlStore::FindAttribute(uint32_t element, uint32_t name) const noexcept
{
    const StoreNode& node = m_nodes[element];
    if (name == 0 || node.name <= kCommentName) return nullptr; // a text has no attributes
    for (uint32_t i = 0; i < node.count; ++i) {
        const StoreAttribute& attribute = m_attributes[node.attributes + i];
        if (attribute.name == name) return &attribute;
    }
    return nullptr;
}

void XmlStore::SetAttribute(uint32_t element, uint32_t name, std::string_view utf8)
{
    StoreNode& node = m_nodes[element];
    StoreAttribute value;
    value.name = name;
    value.value = m_texts.Add(utf8);
    value.length = static_cast<uint32_t>(utf8.size());
    for (uint32_t i = 0; i < node.count; ++i) {
        if (m_attributes[node.attributes + i].name == name) {
            m_attributes[node.attributes + i] = value;
            return;
        }
    }
    // A new one goes last: the range moves to the end unless it is there.
    if (node.attributes + node.count != m_attributes.Size()) {
        // Say an element owns slots 4 and 5 of 9: they are copied to 9 and 10, the range then
        // starts at 9, and the new attribute lands in 11. Adding while reading the same array
        // works because its blocks never move.
        const uint32_t moved = m_attributes.Size();
        for (uint32_t i = 0; i < node.count; ++i) m_attributes.Add(m_attributes[node.attributes + i]);
        node.attributes = moved;
    }
    m_attributes.Add(value);
    ++node.count;
}

void XmlStore::RemoveAttribute(uint32_t element, uint32_t name)
{
    StoreNode& node = m_nodes[element];
    for (uint32_t i = 0; i < node.count; ++i) {
        if (m_attributes[node.attributes + i].name != name) continue;
        // Shifting down keeps the order of the rest. The range then ends one slot early, so the
        // next new attribute usually moves it.
        for (uint32_t j = i + 1; j < node.count; ++j) m_attributes[node.attributes + j - 1] = m_attributes[node.attributes + j];
        --node.count;
        return;
    }
}

uint32_t XmlStore::AppendCopy(uint32_t parent, const XmlStore& from, uint32_t source)
{
    // Depth first, without recursion: (node in `from`, its copy's parent here).
    uint32_t top = kNoNode;
    std::vector<std::pair<uint32_t, uint32_t>> pending{{source, parent}};
    while (!pending.empty()) {
        const auto [at, holder] = pending.back();
        pending.pop_back();
        const StoreNode& node = from.Node(at);
        uint32_t copy;
        if (node.name <= kCommentName) {
            copy = AddText(holder, from.TextOf(at), node.name);
        } else {
            // Ids mean something only within one store, so names from another store are interned
            // again by their text.
            copy = AddElement(holder, &from == this ? node.name : Intern(from.NameOf(node.name)));
            for (uint32_t i = 0; i < node.count; ++i) {
                const StoreAttribute& attribute = from.AttributeAt(at, i);
                const uint32_t name = &from == this ? attribute.name : Intern(from.NameOf(attribute.name));
                SetAttribute(copy, name, from.Value(attribute));
            }
            // Children pushed last to first come off first to last.
            for (uint32_t child = node.last; child != kNoNode; child = from.Node(child).previous) {
                pending.emplace_back(child, copy);
            }
        }
        // The source is popped first, so the first copy made is the top of the new subtree.
        if (top == kNoNode) top = copy;
    }
    return top;
}

std::unique_ptr<XmlStore> XmlStore::Copy() const
{
    auto copy = std::make_unique<XmlStore>();
    // Ids and text references are plain indexes and stay valid in the copy. The edit counter and
    // the order cache start afresh, so the copy computes its own positions.
    copy->m_nodes = m_nodes.Copy();
    copy->m_attributes = m_attributes.Copy();
    copy->m_texts = m_texts.Copy();
    copy->m_names = m_names;
    copy->m_nameIds = m_nameIds;
    copy->m_utf8NameIds = m_utf8NameIds;
    copy->m_root = m_root;
    return copy;
}

uint32_t XmlStore::OrderOf(uint32_t id) const
{
    if (m_orderAt != m_shapeEdits) {
        // Nodes the walk does not reach, such as detached ones, keep kNoNode as their position.
        // For a root with children a and b, where a holds c, the positions are root 0, a 1, c 2, b
        // 3.
        m_order.assign(m_nodes.Size(), kNoNode);
        uint32_t position = 0;
        // Pre-order from the root: each node, then its children.
        for (uint32_t at = m_root; at != kNoNode; at = NextInside(kNoNode, at)) m_order[at] = position++;
        m_orderAt = m_shapeEdits;
    }
    return m_order[id];
}

std::wstring Utf16(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) out += static_cast<wchar_t>(utf8[i++]);
    // Plain ASCII is done here, which also keeps a zero length from the API, which treats that as
    // an error. Otherwise the first call measures the rest and the second fills it in.
    if (i == utf8.size()) return out;
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data() + i, static_cast<int>(utf8.size() - i), nullptr, 0);
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data() + i, static_cast<int>(utf8.size() - i), out.data() + start, length);
    return out;
}

std::string Utf8(std::wstring_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    size_t i = 0;
    while (i < utf16.size() && utf16[i] < 0x80) out += static_cast<char>(utf16[i++]);
    if (i == utf16.size()) return out;
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data() + i, static_cast<int>(utf16.size() - i), nullptr, 0, nullptr, nullptr);
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, utf16.data() + i, static_cast<int>(utf16.size() - i), out.data() + start, length, nullptr,
                        nullptr);
    return out;
}

std::string XmlStore::TextInside(uint32_t element) const
{
    std::string text;
    for (uint32_t at = m_nodes[element].first; at != kNoNode; at = NextInside(element, at)) {
        // Ids 0 and 1 are text and CDATA; comments (2) and elements (3 and up) add nothing
        // themselves, though the walk still goes into the elements.
        if (m_nodes[at].name <= kCDataName) text += TextOf(at);
    }
    return text;
}
