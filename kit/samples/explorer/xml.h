// xml.h: reading the members' XML answers with MSXML 6, as an explorer does.
#pragma once

#include "comsupport.h"

#include <msxml2.h>

#include <string>
#include <vector>

class XmlNode
{
public:
    explicit XmlNode(Ref<IXMLDOMNode> node) : m_node(std::move(node)) {}
    std::wstring Name() const;
    // The attribute's value; empty when the element has none.
    std::wstring Attribute(const wchar_t* name) const;
    std::wstring Text() const;
    // The nodes an XPath expression selects, relative to this one.
    std::vector<XmlNode> Select(const wchar_t* xpath) const;
    // The value of the first child element named `tag` whose attribute `name`
    // is `value`; empty when there is none. Reads the children one by one,
    // cheaper than an XPath expression for each of many rows.
    std::wstring ChildValue(const wchar_t* tag, const wchar_t* name, const wchar_t* value, const wchar_t* wanted) const;

private:
    Ref<IXMLDOMNode> m_node;
};

class XmlDocument
{
public:
    // Parses `text`; false when MSXML 6 is missing or the text is not
    // well-formed XML (loadXML answers S_FALSE then, a success code).
    bool Load(const std::wstring& text);
    std::vector<XmlNode> Select(const wchar_t* xpath) const;

private:
    Ref<IXMLDOMDocument> m_document;
};

// `text` escaped for a double-quoted XML attribute value of a request.
std::wstring XmlEscaped(const std::wstring& text);
