#include "xmldom.h"

#include "fault.h"
#include "xmlfile.h"

#include "../userservices/tqcexplorersvcs/core/scopedbstr.h"
#include "../userservices/tqcexplorersvcs/core/scopedvariant.h"

namespace {

// Not in the import libraries of the cross toolchain.
const CLSID kClsidDomDocument60 = {0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};
const IID kIidDomDocument2 = {0x2933BF95, 0x7B36, 0x11d2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

std::wstring BstrText(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

ComPtr<IXMLDOMElement> AsElement(IXMLDOMNode* node)
{
    ComPtr<IXMLDOMElement> element;
    if (node) node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element.Receive()));
    return element;
}

std::vector<ComPtr<IXMLDOMElement>> Elements(IXMLDOMNodeList* list)
{
    std::vector<ComPtr<IXMLDOMElement>> found;
    for (;;) {
        ComPtr<IXMLDOMNode> node;
        DomCheck(list->nextNode(node.Receive()), L"nextNode");
        if (!node) break;
        ComPtr<IXMLDOMElement> element = AsElement(node.Get());
        if (element) found.push_back(std::move(element));
    }
    return found;
}

ComPtr<IXMLDOMDocument> OwnerOf(IXMLDOMElement* element)
{
    ComPtr<IXMLDOMDocument> owner;
    DomCheck(element->get_ownerDocument(owner.Receive()), L"ownerDocument");
    return owner;
}

} // namespace

void DomCheck(HRESULT hr, const wchar_t* operation)
{
    if (FAILED(hr)) Fault(hr, std::wstring(L"XML operation ") + operation + L" failed");
}

std::wstring XPathLiteral(const std::wstring& text)
{
    if (text.find(L'\'') == std::wstring::npos) return L"'" + text + L"'";
    if (text.find(L'"') == std::wstring::npos) return L"\"" + text + L"\"";
    std::wstring out = L"concat(";
    size_t start = 0;
    for (;;) {
        const size_t quote = text.find(L'\'', start);
        out += L"'" + text.substr(start, quote - start) + L"'";
        if (quote == std::wstring::npos) break;
        out += L",\"'\",";
        start = quote + 1;
    }
    return out + L")";
}

void XmlNode::Edited() noexcept
{
    if (m_state) ++m_state->edits;
}

std::vector<XmlNode> XmlNode::Wrap(std::vector<ComPtr<IXMLDOMElement>> elements) const
{
    std::vector<XmlNode> nodes;
    nodes.reserve(elements.size());
    for (ComPtr<IXMLDOMElement>& element : elements) nodes.emplace_back(std::move(element), m_state);
    return nodes;
}

bool XmlNode::Attached() const
{
    ComPtr<IXMLDOMNode> node;
    DomCheck(m_element->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(node.Receive())), L"QueryInterface");
    for (;;) {
        ComPtr<IXMLDOMNode> parent;
        DomCheck(node->get_parentNode(parent.Receive()), L"parentNode");
        if (!parent) {
            DOMNodeType type = NODE_INVALID;
            DomCheck(node->get_nodeType(&type), L"nodeType");
            return type == NODE_DOCUMENT;
        }
        node = std::move(parent);
    }
}

std::optional<XmlNode> XmlNode::ChildWith(const wchar_t* tag, const wchar_t* name, const std::wstring& value) const
{
    ComPtr<IXMLDOMNode> child;
    DomCheck(m_element->get_firstChild(child.Receive()), L"firstChild");
    while (child) {
        if (ComPtr<IXMLDOMElement> element = AsElement(child.Get())) {
            XmlNode node(element, m_state);
            if (node.Name() == tag) {
                std::optional<std::wstring> text = node.Attr(name);
                if (text && *text == value) return node;
            }
        }
        ComPtr<IXMLDOMNode> next;
        DomCheck(child->get_nextSibling(next.Receive()), L"nextSibling");
        child = std::move(next);
    }
    return std::nullopt;
}

bool XmlNode::Is(const XmlNode& other) const
{
    ComPtr<IUnknown> a;
    ComPtr<IUnknown> b;
    a.QueryFrom(m_element.Get());
    b.QueryFrom(other.m_element.Get());
    return a.Get() == b.Get();
}

std::wstring XmlNode::Name() const
{
    ScopedBstr name;
    DomCheck(m_element->get_tagName(name.Receive()), L"tagName");
    return BstrText(name.Get());
}

std::optional<std::wstring> XmlNode::Attr(const wchar_t* name) const
{
    ScopedVariant value;
    ScopedBstr attributeName(name);
    DomCheck(m_element->getAttribute(attributeName.Get(), value.Receive()), L"getAttribute");
    if (value.Get().vt != VT_BSTR) return std::nullopt;
    return BstrText(value.Get().bstrVal);
}

std::wstring XmlNode::AttrOr(const wchar_t* name, const wchar_t* fallback) const
{
    std::optional<std::wstring> value = Attr(name);
    return value ? *value : std::wstring(fallback);
}

void XmlNode::Set(const wchar_t* name, const std::wstring& value)
{
    ScopedBstr attributeName(name);
    ScopedVariant text = ScopedVariant::Text(value.c_str());
    DomCheck(m_element->setAttribute(attributeName.Get(), text.Get()), L"setAttribute");
    Edited();
}

void XmlNode::Set(const wchar_t* name, long value)
{
    Set(name, std::to_wstring(value));
}

void XmlNode::RemoveAttr(const wchar_t* name)
{
    ScopedBstr attributeName(name);
    DomCheck(m_element->removeAttribute(attributeName.Get()), L"removeAttribute");
    Edited();
}

std::wstring XmlNode::Text() const
{
    ScopedBstr text;
    DomCheck(m_element->get_text(text.Receive()), L"text");
    return BstrText(text.Get());
}

void XmlNode::SetText(const std::wstring& text)
{
    ScopedBstr value(text.c_str());
    DomCheck(m_element->put_text(value.Get()), L"put_text");
    Edited();
}

std::wstring XmlNode::Xml() const
{
    ScopedBstr xml;
    DomCheck(m_element->get_xml(xml.Receive()), L"xml");
    return BstrText(xml.Get());
}

std::vector<XmlNode> XmlNode::Select(const std::wstring& xpath) const
{
    ScopedBstr expression(xpath.c_str());
    ComPtr<IXMLDOMNodeList> list;
    DomCheck(m_element->selectNodes(expression.Get(), list.Receive()), L"selectNodes");
    return Wrap(Elements(list.Get()));
}

std::optional<XmlNode> XmlNode::SelectOne(const std::wstring& xpath) const
{
    std::vector<XmlNode> found = Select(xpath);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<XmlNode> XmlNode::Children() const
{
    return Select(L"*");
}

std::optional<XmlNode> XmlNode::Parent() const
{
    ComPtr<IXMLDOMNode> parent;
    DomCheck(m_element->get_parentNode(parent.Receive()), L"parentNode");
    ComPtr<IXMLDOMElement> element = AsElement(parent.Get());
    if (!element) return std::nullopt;
    return XmlNode(element, m_state);
}

XmlNode XmlNode::Append(const wchar_t* name)
{
    ComPtr<IXMLDOMDocument> owner = OwnerOf(m_element.Get());
    ScopedBstr tag(name);
    ComPtr<IXMLDOMElement> created;
    DomCheck(owner->createElement(tag.Get(), created.Receive()), L"createElement");
    ComPtr<IXMLDOMNode> added;
    DomCheck(m_element->appendChild(created.Get(), added.Receive()), L"appendChild");
    Edited();
    return XmlNode(created, m_state);
}

XmlNode XmlNode::AppendCopy(const XmlNode& source)
{
    ComPtr<IXMLDOMNode> copy;
    DomCheck(source.m_element->cloneNode(VARIANT_TRUE, copy.Receive()), L"cloneNode");
    ComPtr<IXMLDOMNode> added;
    DomCheck(m_element->appendChild(copy.Get(), added.Receive()), L"appendChild");
    Edited();
    return XmlNode(AsElement(added.Get()), m_state);
}

void XmlNode::Detach()
{
    ComPtr<IXMLDOMNode> parent;
    DomCheck(m_element->get_parentNode(parent.Receive()), L"parentNode");
    if (!parent) return;
    ComPtr<IXMLDOMNode> removed;
    DomCheck(parent->removeChild(m_element.Get(), removed.Receive()), L"removeChild");
    Edited();
}

XmlDocument::XmlDocument()
{
    DomCheck(CoCreateInstance(kClsidDomDocument60, nullptr, CLSCTX_INPROC_SERVER, kIidDomDocument2,
                              reinterpret_cast<void**>(m_document.Receive())),
             L"create (MSXML 6 DOMDocument60)");
    DomCheck(m_document->put_async(VARIANT_FALSE), L"put_async");
    ScopedBstr language(L"SelectionLanguage");
    ScopedVariant xpath = ScopedVariant::Text(L"XPath");
    DomCheck(m_document->setProperty(language.Get(), xpath.Get()), L"setProperty");
}

std::optional<std::wstring> XmlDocument::ParseFailure(VARIANT_BOOL loaded)
{
    if (loaded == VARIANT_TRUE && HasRoot()) return std::nullopt;
    std::wstring reason;
    ComPtr<IXMLDOMParseError> error;
    if (SUCCEEDED(m_document->get_parseError(error.Receive())) && error) {
        ScopedBstr text;
        if (SUCCEEDED(error->get_reason(text.Receive()))) reason = BstrText(text.Get());
        while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' ')) {
            reason.pop_back();
        }
        LONG line = 0;
        LONG position = 0;
        if (SUCCEEDED(error->get_line(&line)) && SUCCEEDED(error->get_linepos(&position)) && line > 0) {
            reason += L" (line " + std::to_wstring(line) + L", position " + std::to_wstring(position) + L")";
        }
    }
    if (reason.empty() || reason[0] == L' ') reason = L"not well-formed XML" + reason;
    return reason;
}

std::optional<std::wstring> XmlDocument::LoadText(const std::wstring& text)
{
    ScopedBstr xml(text.c_str());
    return LoadBstr(xml.Get());
}

std::optional<std::wstring> XmlDocument::LoadBstr(BSTR xml)
{
    m_state = std::make_shared<XmlDocumentState>();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    DomCheck(m_document->loadXML(xml, &loaded), L"loadXML");
    return ParseFailure(loaded);
}

std::optional<std::wstring> XmlDocument::LoadFile(const std::wstring& path)
{
    // The file's text handed to loadXML is several times faster than the
    // parser reading the file itself; files it cannot decode here (another
    // encoding, bytes that are not UTF-8) go to the parser as they are.
    std::optional<ScopedBstr> text = ReadXmlFileText(path);
    if (text) return LoadBstr(text->Get());
    m_state = std::make_shared<XmlDocumentState>();
    ScopedVariant source = ScopedVariant::Text(path.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    DomCheck(m_document->load(source.Get(), &loaded), L"load");
    return ParseFailure(loaded);
}

bool XmlDocument::HasRoot() const
{
    ComPtr<IXMLDOMElement> root;
    return SUCCEEDED(m_document->get_documentElement(root.Receive())) && root;
}

XmlNode XmlDocument::Root() const
{
    ComPtr<IXMLDOMElement> root;
    DomCheck(m_document->get_documentElement(root.Receive()), L"documentElement");
    if (!root) Fault(TQSI_E_BADPROJECT, L"The document has no root element");
    return XmlNode(root, m_state);
}

std::wstring XmlDocument::Xml() const
{
    ScopedBstr xml;
    DomCheck(m_document->get_xml(xml.Receive()), L"xml");
    return BstrText(xml.Get());
}

XmlDocument XmlDocument::Copy() const
{
    XmlDocument copy;
    // The root element alone: an XML declaration naming a byte encoding
    // would not fit the UTF-16 text that loadXML reads.
    std::optional<std::wstring> failure = copy.LoadText(Root().Xml());
    if (failure) Fault(TQSI_E_BADPROJECT, L"The project could not be copied: " + *failure);
    return copy;
}
