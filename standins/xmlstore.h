// The compact element tree behind the stand-ins' documents (xmldom.h): the
// project and each request. Elements, attributes and texts sit in blocks
// that never move, names are numbered once per document and texts are kept
// as UTF-8, so a project takes about as much memory as its file and is read
// in one streaming pass (xmlreader.h) instead of through a DOM.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

const uint32_t kNoNode = 0xFFFFFFFFu;
// The names of text nodes: plain text, and a CDATA section (kept as one, so
// that the XML written of the tree is the one MSXML wrote of the document).
// Comments inside elements are kept for the same reason.
const uint32_t kTextName = 0, kCDataName = 1, kCommentName = 2;

// A growing array whose elements stay where they are: growing it copies
// nothing, and freeing it frees a few large blocks.
template <class T>
class BlockArray
{
public:
    uint32_t Size() const noexcept { return m_size; }
    T& operator[](uint32_t index) noexcept { return m_blocks[index >> kShift][index & kMask]; }
    const T& operator[](uint32_t index) const noexcept { return m_blocks[index >> kShift][index & kMask]; }
    uint32_t Add(const T& value)
    {
        if (m_size == kNoNode) throw std::bad_alloc();
        if ((m_size >> kShift) == m_blocks.size()) m_blocks.push_back(std::make_unique<T[]>(kBlock));
        (*this)[m_size] = value;
        return m_size++;
    }
    BlockArray Copy() const
    {
        BlockArray copy;
        for (const std::unique_ptr<T[]>& block : m_blocks) {
            copy.m_blocks.push_back(std::make_unique<T[]>(kBlock));
            std::copy(block.get(), block.get() + kBlock, copy.m_blocks.back().get());
        }
        copy.m_size = m_size;
        return copy;
    }

private:
    static constexpr uint32_t kShift = 10, kBlock = 1u << kShift, kMask = kBlock - 1;
    std::vector<std::unique_ptr<T[]>> m_blocks;
    uint32_t m_size = 0;
};

// UTF-8 texts in chunks that never move; a text is named by its chunk and
// offset in one number.
class TextPool
{
public:
    uint32_t Add(std::string_view text);
    std::string_view At(uint32_t reference, uint32_t length) const noexcept
    {
        return std::string_view(m_chunks[reference >> kOffsetBits].data.get() + (reference & kOffsetMask), length);
    }
    TextPool Copy() const;

private:
    static constexpr uint32_t kOffsetBits = 20, kOffsetMask = (1u << kOffsetBits) - 1;
    struct Chunk
    {
        std::unique_ptr<char[]> data;
        uint32_t capacity = 0, used = 0;
    };
    std::vector<Chunk> m_chunks;
};

struct StoreNode
{
    uint32_t parent = kNoNode, first = kNoNode, last = kNoNode, next = kNoNode, previous = kNoNode;
    uint32_t name = 0;  // kTextName, kCDataName, kCommentName: a text node
    uint32_t attributes = 0, count = 0; // an element's attribute range; a text's reference and length
};

struct StoreAttribute
{
    uint32_t name = 0, value = 0, length = 0;
};

class XmlStore
{
public:
    XmlStore();

    // Names: 0 to 2 name text nodes; Find answers 0 for a name never used.
    uint32_t Intern(std::wstring_view name);
    uint32_t InternUtf8(std::string_view name);
    uint32_t Find(std::wstring_view name) const;
    const std::wstring& NameOf(uint32_t id) const { return m_names[id]; }

    uint32_t Root() const noexcept { return m_root; }
    const StoreNode& Node(uint32_t id) const noexcept { return m_nodes[id]; }
    bool IsElement(uint32_t id) const noexcept { return m_nodes[id].name > kCommentName; }

    // A new element or text, the last child of `parent` (the root when
    // `parent` is kNoNode and there is none yet).
    uint32_t AddElement(uint32_t parent, uint32_t name);
    uint32_t AddText(uint32_t parent, std::string_view utf8, uint32_t kind = kTextName);
    void Detach(uint32_t id);
    void RemoveChildren(uint32_t id);

    // Attributes in their order; Set keeps a present one in its place and
    // puts a new one last.
    uint32_t AttributeCount(uint32_t element) const noexcept
    {
        return m_nodes[element].name <= kCommentName ? 0 : m_nodes[element].count;
    }
    const StoreAttribute& AttributeAt(uint32_t element, uint32_t i) const noexcept
    {
        return m_attributes[m_nodes[element].attributes + i];
    }
    const StoreAttribute* FindAttribute(uint32_t element, uint32_t name) const noexcept;
    void SetAttribute(uint32_t element, uint32_t name, std::string_view utf8);
    void RemoveAttribute(uint32_t element, uint32_t name);
    std::string_view Value(const StoreAttribute& attribute) const noexcept
    {
        return m_texts.At(attribute.value, attribute.length);
    }
    std::string_view TextOf(uint32_t textNode) const noexcept
    {
        return m_texts.At(m_nodes[textNode].attributes, m_nodes[textNode].count);
    }

    // The node after `at` in document order among the descendants of `top`
    // (of the whole document when `top` is kNoNode), or kNoNode after the
    // last: each node, then its children, then its next sibling.
    uint32_t NextInside(uint32_t top, uint32_t at) const noexcept
    {
        if (m_nodes[at].first != kNoNode) return m_nodes[at].first;
        while (at != top && at != kNoNode && m_nodes[at].next == kNoNode) at = m_nodes[at].parent;
        return at == top || at == kNoNode ? kNoNode : m_nodes[at].next;
    }
    // The texts and CDATA sections inside `element`, joined in document order.
    std::string TextInside(uint32_t element) const;
    // A copy of the subtree at `source` of `from` appended to `parent`.
    uint32_t AppendCopy(uint32_t parent, const XmlStore& from, uint32_t source);
    std::unique_ptr<XmlStore> Copy() const;

    // Edits of the tree's shape since it was made: document order positions
    // are computed again after one.
    unsigned long ShapeEdits() const noexcept { return m_shapeEdits; }
    // The element's position in document order.
    uint32_t OrderOf(uint32_t id) const;

private:
    uint32_t AddNode(uint32_t parent, const StoreNode& node);
    BlockArray<StoreNode> m_nodes;
    BlockArray<StoreAttribute> m_attributes;
    TextPool m_texts;
    std::vector<std::wstring> m_names;
    std::unordered_map<std::wstring, uint32_t> m_nameIds;
    std::unordered_map<std::string, uint32_t> m_utf8NameIds;
    uint32_t m_root = kNoNode;
    unsigned long m_shapeEdits = 0;
    mutable std::vector<uint32_t> m_order;
    mutable unsigned long m_orderAt = ~0ul;
};

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);
