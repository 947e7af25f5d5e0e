// A thin layer over the MSXML 6 DOM for the stand-in services: elements
// held in scope-bound wrappers, attributes as texts, XPath selection. Any
// failing DOM call raises CStandInFault with its HRESULT.
#pragma once

#include "../userservices/tqcexplorersvcs/core/comptr.h"

#include <windows.h>
#include <msxml2.h>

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

// What a loaded document keeps beside its DOM: a count of the edits made
// through its nodes, which tells its lookup tables whether they still hold.
struct XmlDocumentState
{
    unsigned long edits = 0;
    std::unique_ptr<XmlDocumentIndex> index;
};

class XmlNode
{
public:
    explicit XmlNode(ComPtr<IXMLDOMElement> element, std::shared_ptr<XmlDocumentState> state = nullptr)
        : m_element(std::move(element)), m_state(std::move(state))
    {
    }

    IXMLDOMElement* Get() const noexcept { return m_element.Get(); }
    bool Is(const XmlNode& other) const;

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

    // The state of the loaded document the element belongs to; null for
    // elements of documents that keep none.
    XmlDocumentState* State() const noexcept { return m_state.get(); }
    // Another element of the same document. Tables a document's state holds
    // keep bare elements, which this makes into nodes again: nodes hold the
    // state, so a table of nodes would keep itself and its document alive.
    XmlNode Sibling(ComPtr<IXMLDOMElement> element) const { return XmlNode(std::move(element), m_state); }
    // Whether the element is still part of its document (not taken out,
    // alone or with an ancestor).
    bool Attached() const;
    // The first child element named `tag` whose attribute `name` is `value`.
    std::optional<XmlNode> ChildWith(const wchar_t* tag, const wchar_t* name, const std::wstring& value) const;

private:
    void Edited() noexcept;
    std::vector<XmlNode> Wrap(std::vector<ComPtr<IXMLDOMElement>> elements) const;
    ComPtr<IXMLDOMElement> m_element;
    std::shared_ptr<XmlDocumentState> m_state;
};

class XmlDocument
{
public:
    XmlDocument(); // a new, empty MSXML 6 document with XPath selection

    // Loading keeps nothing on failure and answers the parser's reason.
    std::optional<std::wstring> LoadText(const std::wstring& text);
    std::optional<std::wstring> LoadFile(const std::wstring& path);

    bool HasRoot() const;
    XmlNode Root() const;
    std::wstring Xml() const;
    // A deep copy of the whole document.
    XmlDocument Copy() const;

private:
    std::optional<std::wstring> ParseFailure(VARIANT_BOOL loaded);
    std::optional<std::wstring> LoadBstr(BSTR xml);
    ComPtr<IXMLDOMDocument2> m_document;
    std::shared_ptr<XmlDocumentState> m_state = std::make_shared<XmlDocumentState>();
};

void DomCheck(HRESULT hr, const wchar_t* operation);
// An XPath literal holding `text` exactly, whatever quotes it contains.
std::wstring XPathLiteral(const std::wstring& text);
