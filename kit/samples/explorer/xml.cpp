// xml.cpp: the MSXML 6 document behind XmlDocument and XmlNode.
#include "xml.h"

namespace {

// A null context, a failed selectNodes and an expression that matches nothing all give an empty
// vector, so a caller cannot tell them apart.
std::vector<XmlNode> SelectFrom(IXMLDOMNode* context, const wchar_t* xpath)
{
    std::vector<XmlNode> nodes;
    Bstr expression(xpath);
    Ref<IXMLDOMNodeList> list;
    if (!context || FAILED(context->selectNodes(expression.Get(), list.Out())) || !list) return nodes;
    long count = 0;
    list->get_length(&count);
    for (long i = 0; i < count; ++i) {
        Ref<IXMLDOMNode> node;
        if (SUCCEEDED(list->get_item(i, node.Out())) && node) nodes.emplace_back(std::move(node));
    }
    return nodes;
}

} // namespace

std::wstring XmlNode::Name() const
{
    Bstr name;
    m_node->get_nodeName(name.Out());
    return name.Text();
}

std::wstring XmlNode::Attribute(const wchar_t* name) const
{
    Ref<IXMLDOMElement> element;
    // Other node kinds, such as text nodes, have no element interface and answer with the empty
    // string here.
    if (FAILED(m_node->QueryInterface(IID_IXMLDOMElement, element.OutVoid()))) return std::wstring();
    Bstr attributeName(name);
    Variant value;
    // For a missing attribute getAttribute answers S_FALSE, which SUCCEEDED would let through,
    // hence the comparison with S_OK. The type check keeps V_BSTR away from a variant that holds
    // no string.
    if (element->getAttribute(attributeName.Get(), value.Get()) != S_OK || V_VT(value.Get()) != VT_BSTR) {
        return std::wstring();
    }
    return std::wstring(V_BSTR(value.Get()), SysStringLen(V_BSTR(value.Get())));
}

std::wstring XmlNode::Text() const
{
    Bstr text;
    m_node->get_text(text.Out());
    return text.Text();
}

std::vector<XmlNode> XmlNode::Select(const wchar_t* xpath) const
{
    return SelectFrom(m_node.Get(), xpath);
}

std::wstring XmlNode::ChildValue(const wchar_t* tag, const wchar_t* name, const wchar_t* value, const wchar_t* wanted) const
{
    Ref<IXMLDOMNode> child;
    m_node->get_firstChild(child.Out());
    while (child) {
        // The sibling has to be fetched first, because child is given up to node below.
        Ref<IXMLDOMNode> next;
        child->get_nextSibling(next.Out());
        const XmlNode node(std::move(child));
        // Attribute answers empty for a missing attribute, so an empty value also matches a child
        // that lacks it.
        if (node.Name() == tag && node.Attribute(name) == value) return node.Attribute(wanted);
        child = std::move(next);
    }
    return std::wstring();
}

bool XmlDocument::Load(const std::wstring& text)
{
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument.6.0", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, m_document.OutVoid()))) {
        return false;
    }
    Bstr source(text);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    return m_document->loadXML(source.Get(), &loaded) == S_OK && loaded == VARIANT_TRUE;
}

std::vector<XmlNode> XmlDocument::Select(const wchar_t* xpath) const
{
    Ref<IXMLDOMNode> root;
    // Before a Load there is no document, root stays null and SelectFrom answers an empty vector.
    if (m_document) m_document->QueryInterface(IID_IXMLDOMNode, root.OutVoid());
    return SelectFrom(root.Get(), xpath);
}

std::wstring XmlEscaped(const std::wstring& text)
{
    std::wstring escaped;
    // Each source character is looked at once and the result goes to a separate string, so the
    // ampersand of an entity just written is not escaped again.
    for (const wchar_t c : text) {
        switch (c) {
        case L'&': escaped += L"&amp;"; break;
        case L'<': escaped += L"&lt;"; break;
        case L'>': escaped += L"&gt;"; break;
        case L'"': escaped += L"&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}
