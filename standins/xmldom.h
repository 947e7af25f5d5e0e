// The stand-in services' documents: the project and each request, held in
// a compact element tree of their own (xmlstore.h) read in one streaming
// pass (xmlreader.h), selected with the XPath they use (xpath.h). MSXML 6
// reads what the reader leaves to it (its reason for a fault is the one
// given) and writes the XML texts the workspace shows (Xml), so that both
// stay what they were when the documents were MSXML's.
#pragma once

#include "xmlstore.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Lookup tables a service builds from a loaded document (projectindex.h).
class XmlDocumentIndex
{
public:
    virtual ~XmlDocumentIndex() = default;
};

// What a loaded document keeps beside its tree: a count of the edits made
// through its nodes, which tells its lookup tables whether they still hold.
struct XmlDocumentState
{
    unsigned long edits = 0;
    std::unique_ptr<XmlDocumentIndex> index;
};

// A document's tree and state, shared by its nodes.
struct XmlDocumentData
{
    std::unique_ptr<XmlStore> store = std::make_unique<XmlStore>();
    XmlDocumentState state;
};

class XmlNode
{
public:
    XmlNode(std::shared_ptr<XmlDocumentData> document, uint32_t id) : m_document(std::move(document)), m_id(id) {}

    uint32_t Id() const noexcept { return m_id; }
    const XmlStore& Store() const noexcept { return *m_document->store; }
    bool Is(const XmlNode& other) const { return m_document == other.m_document && m_id == other.m_id; }

    std::wstring Name() const;
    std::optional<std::wstring> Attr(const wchar_t* name) const;
    std::wstring AttrOr(const wchar_t* name, const wchar_t* fallback = L"") const;
    void Set(const wchar_t* name, const std::wstring& value);
    void Set(const wchar_t* name, long value);
    void RemoveAttr(const wchar_t* name);
    std::wstring Text() const;
    void SetText(const std::wstring& text);
    std::wstring Xml() const;

    // Selection relative to this element, in document order.
    std::vector<XmlNode> Select(const std::wstring& xpath) const;
    std::optional<XmlNode> SelectOne(const std::wstring& xpath) const;
    std::vector<XmlNode> Children() const;
    std::optional<XmlNode> Parent() const;

    XmlNode Append(const wchar_t* name);
    XmlNode AppendCopy(const XmlNode& source);
    // Takes the element out of its parent.
    void Detach();

    XmlDocumentState* State() const noexcept { return &m_document->state; }
    // Another element of the same document, by its number in the tree.
    // Tables a document's state holds keep numbers, which this makes into
    // nodes again: nodes hold the document, so a table of nodes would keep
    // itself and its document alive.
    XmlNode Sibling(uint32_t id) const { return XmlNode(m_document, id); }
    // Whether the element is still part of its document (not taken out,
    // alone or with an ancestor).
    bool Attached() const;
    // The first child element named `tag` whose attribute `name` is `value`.
    std::optional<XmlNode> ChildWith(const wchar_t* tag, const wchar_t* name, const std::wstring& value) const;

private:
    XmlStore& Edit() const;
    std::shared_ptr<XmlDocumentData> m_document;
    uint32_t m_id;
};

class XmlDocument
{
public:
    XmlDocument() = default;

    // Loading keeps nothing on failure and answers the parser's reason.
    std::optional<std::wstring> LoadText(const std::wstring& text);
    std::optional<std::wstring> LoadFile(const std::wstring& path);

    bool HasRoot() const;
    XmlNode Root() const;
    std::wstring Xml() const;
    // A deep copy of the whole document.
    XmlDocument Copy() const;
    // The XML of each element an XPath expression selects from the root,
    // one after another, as MSXML selects and writes them.
    std::wstring Query(const std::wstring& xpath) const;

private:
    std::optional<std::wstring> Take(std::unique_ptr<XmlStore> store);
    std::shared_ptr<XmlDocumentData> m_data = std::make_shared<XmlDocumentData>();
};

void DomCheck(HRESULT hr, const wchar_t* operation);
// An XPath literal holding `text` exactly, whatever quotes it contains.
std::wstring XPathLiteral(const std::wstring& text);
