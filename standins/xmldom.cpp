/*
 * Keeps XML documents in a node store and lets callers search, read and edit them through small
 * handles, each made of a shared document and a node number. Loading tries the library's own
 * reader first and falls back on MSXML, which also writes the XML shown to callers; between the
 * two, trees travel as text. Names and values are wide strings for callers and values are UTF-8 in
 * the store. Changes go through Edit(), which counts them. A load puts new data behind the
 * document, so handles taken earlier still refer to the old tree.
 */
#include "xmldom.h"

#include "fault.h"
#include "xmlfile.h"
#include "xmlreader.h"
#include "xpath.h"

#include "../userservices/tqcexplorersvcs/core/comptr.h"
#include "../userservices/tqcexplorersvcs/core/scopedbstr.h"
#include "../userservices/tqcexplorersvcs/core/scopedvariant.h"

#include <msxml2.h>

namespace {

// Not in the import libraries of the cross toolchain.
const CLSID kClsidDomDocument60 = {0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};
const IID kIidDomDocument2 = {0x2933BF95, 0x7B36, 0x11d2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

std::wstring BstrText(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// An MSXML 6 document, for what the stand-ins leave to MSXML: the texts
// their reader does not take, and the XML the workspace shows.
class MsxmlDocument
{
public:
    // COM must be initialized on the calling thread. Loading is set to synchronous because
    // ParseFailure looks at the tree right after the load call returns.
    MsxmlDocument()
    {
        DomCheck(CoCreateInstance(kClsidDomDocument60, nullptr, CLSCTX_INPROC_SERVER, kIidDomDocument2,
                                  reinterpret_cast<void**>(m_document.Receive())),
                 L"create (MSXML 6 DOMDocument60)");
        DomCheck(m_document->put_async(VARIANT_FALSE), L"put_async");
        ScopedBstr language(L"SelectionLanguage");
        ScopedVariant xpath = ScopedVariant::Text(L"XPath");
        DomCheck(m_document->setProperty(language.Get(), xpath.Get()), L"setProperty");
    }

    // Returns the reason when the XML is refused and nothing when it was read. Malformed text
    // makes loadXML answer S_FALSE, which passes DomCheck; only a failed operation raises a fault.
    std::optional<std::wstring> LoadBstr(BSTR xml)
    {
        VARIANT_BOOL loaded = VARIANT_FALSE;
        DomCheck(m_document->loadXML(xml, &loaded), L"loadXML");
        return ParseFailure(loaded);
    }

    std::optional<std::wstring> LoadFile(const std::wstring& path)
    {
        // The file's text handed to loadXML is several times faster than the
        // parser reading the file itself; files it cannot decode here (another
        // encoding, bytes that are not UTF-8) go to the parser as they are.
        std::optional<ScopedBstr> text = ReadXmlFileText(path);
        if (text) return LoadBstr(text->Get());
        ScopedVariant source = ScopedVariant::Text(path.c_str());
        VARIANT_BOOL loaded = VARIANT_FALSE;
        DomCheck(m_document->load(source.Get(), &loaded), L"load");
        return ParseFailure(loaded);
    }

    ComPtr<IXMLDOMElement> Root() const
    {
        ComPtr<IXMLDOMElement> root;
        DomCheck(m_document->get_documentElement(root.Receive()), L"documentElement");
        // MSXML reports a document without a root as success with a null pointer, so the HRESULT
        // alone is not enough.
        if (!root) Fault(TQSI_E_BADPROJECT, L"The document has no root element");
        return root;
    }

    std::wstring RootXml() const
    {
        ScopedBstr xml;
        DomCheck(Root()->get_xml(xml.Receive()), L"xml");
        return BstrText(xml.Get());
    }

    // Relative paths start at the root element. The XML of the matching elements is joined with
    // nothing between, so several matches do not form one well-formed document, and no match gives
    // empty text.
    std::wstring Query(const std::wstring& xpath) const
    {
        ScopedBstr expression(xpath.c_str());
        ComPtr<IXMLDOMNodeList> list;
        DomCheck(Root()->selectNodes(expression.Get(), list.Receive()), L"selectNodes");
        std::wstring xml;
        for (;;) {
            ComPtr<IXMLDOMNode> node;
            DomCheck(list->nextNode(node.Receive()), L"nextNode");
            if (!node) break;
            ComPtr<IXMLDOMElement> element;
            // The result is not checked because failure is expected for attributes and text nodes:
            // the pointer stays null and the node is passed over.
            node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element.Receive()));
            if (!element) continue;
            ScopedBstr text;
            DomCheck(element->get_xml(text.Receive()), L"xml");
            xml += BstrText(text.Get());
        }
        return xml;
    }

private:
    bool HasRoot() const
    {
        ComPtr<IXMLDOMElement> root;
        return SUCCEEDED(m_document->get_documentElement(root.Receive())) && root;
    }

    std::optional<std::wstring> ParseFailure(VARIANT_BOOL loaded)
    {
        // Both are required, so a load reported as good still fails when it left no root element.
        if (loaded == VARIANT_TRUE && HasRoot()) return std::nullopt;
        std::wstring reason;
        ComPtr<IXMLDOMParseError> error;
        if (SUCCEEDED(m_document->get_parseError(error.Receive())) && error) {
            ScopedBstr text;
            if (SUCCEEDED(error->get_reason(text.Receive()))) reason = BstrText(text.Get());
            // The reason can end in a line break, which would separate it from the position
            // appended below.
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

    ComPtr<IXMLDOMDocument2> m_document;
};

// A parser turns literal tabs and line breaks in attributes into spaces, and carriage returns in
// text into line feeds, so these are written as character references to survive the second
// reading. Escaping the greater-than sign keeps the end mark of a CDATA section from appearing in
// plain text.
void Escape(std::wstring& out, std::string_view utf8, bool attribute)
{
    for (const wchar_t c : Utf16(utf8)) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += attribute ? L"&quot;" : L"\""; break;
        case L'\r': out += L"&#13;"; break;
        case L'\n': out += attribute ? L"&#10;" : L"\n"; break;
        case L'\t': out += attribute ? L"&#9;" : L"\t"; break;
        default: out += c;
        }
    }
}

// The subtree as plain XML text, for MSXML to read and write out its way.
void Serialize(const XmlStore& store, uint32_t id, std::wstring& out)
{
    const StoreNode& node = store.Node(id);
    // Text, CDATA sections and comments sit in the same node table as elements and are told apart
    // by reserved name numbers. They must be handled before the element code, which would write
    // those numbers as tag names.
    if (node.name == kTextName) {
        Escape(out, store.TextOf(id), false);
        return;
    }
    if (node.name == kCDataName) {
        out += L"<![CDATA[" + Utf16(store.TextOf(id)) + L"]]>";
        return;
    }
    if (node.name == kCommentName) {
        out += L"<!--" + Utf16(store.TextOf(id)) + L"-->";
        return;
    }
    out += L'<';
    out += store.NameOf(node.name);
    for (uint32_t i = 0; i < node.count; ++i) {
        const StoreAttribute& attribute = store.AttributeAt(id, i);
        out += L' ';
        out += store.NameOf(attribute.name);
        out += L"=\"";
        Escape(out, store.Value(attribute), true);
        out += L'"';
    }
    if (node.first == kNoNode) {
        out += L"/>";
        return;
    }
    out += L'>';
    // Siblings are walked in a loop and only nesting recurses, so stack use grows with the depth
    // of the tree and not with its width.
    for (uint32_t child = node.first; child != kNoNode; child = store.Node(child).next) Serialize(store, child, out);
    out += L"</";
    out += store.NameOf(node.name);
    out += L'>';
}

MsxmlDocument AsMsxml(const XmlStore& store, uint32_t id)
{
    std::wstring text;
    Serialize(store, id, text);
    MsxmlDocument document;
    ScopedBstr xml(text.c_str());
    // The store can hold what XML does not allow. A value with the character U+0001, for example,
    // passes through Escape unchanged and is refused here.
    if (std::optional<std::wstring> failure = document.LoadBstr(xml.Get())) {
        Fault(TQSI_E_BADPROJECT, L"The project could not be written as XML: " + *failure);
    }
    return document;
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

} // namespace

void DomCheck(HRESULT hr, const wchar_t* operation)
{
    // The original HRESULT is kept for the caller. Success codes such as S_FALSE pass, so callers
    // that care must look at the output as well.
    if (FAILED(hr)) Fault(hr, std::wstring(L"XML operation ") + operation + L" failed");
}

// XPath 1.0 has no escape inside a literal, so the quote character is chosen to suit the text.
// Text with both kinds is split at its apostrophes: a'b"c becomes concat('a',"'",'b"c'). That
// branch has at least one apostrophe, which gives concat the two arguments it needs.
std::wstring XPathLiteral(const std::wstring& text)
{
    if (text.find(L'\'') == std::wstring::npos) return L"'" + text + L"'";
    if (text.find(L'"') == std::wstring::npos) return L"\"" + text + L"\"";
    std::wstring out = L"concat(";
    size_t start = 0;
    for (;;) {
        const size_t quote = text.find(L'\'', start);
        // After the last apostrophe quote is npos; the count is then larger than what is left, and
        // substr stops at the end of the text.
        out += L"'" + text.substr(start, quote - start) + L"'";
        if (quote == std::wstring::npos) break;
        out += L",\"'\",";
        start = quote + 1;
    }
    return out + L")";
}

XmlStore& XmlNode::Edit() const
{
    // Counted before the change and whatever comes of it: removing an attribute that is not there
    // still counts as an edit. The method is const because the shared document changes, not the
    // handle.
    ++m_document->state.edits;
    return *m_document->store;
}

bool XmlNode::Attached() const
{
    const XmlStore& store = Store();
    // Climbs to the topmost ancestor. A node in a detached part ends at the top of that part,
    // which is not the document's root.
    uint32_t at = m_id;
    while (store.Node(at).parent != kNoNode) at = store.Node(at).parent;
    return at == store.Root();
}

std::optional<XmlNode> XmlNode::ChildWith(const wchar_t* tag, const wchar_t* name, const std::wstring& value) const
{
    const XmlStore& store = Store();
    const uint32_t tagId = store.Find(tag), nameId = store.Find(name);
    // Find answers 0 for a name this document does not know, so no child can match and the scan is
    // skipped.
    if (tagId == 0 || nameId == 0) return std::nullopt;
    // Converted once, so that the loop compares stored bytes directly. The match is on exact text:
    // 05 does not match 5. The first matching child wins.
    const std::string wanted = Utf8(value);
    for (uint32_t child = store.Node(m_id).first; child != kNoNode; child = store.Node(child).next) {
        if (store.Node(child).name != tagId) continue;
        const StoreAttribute* attribute = store.FindAttribute(child, nameId);
        if (attribute && store.Value(*attribute) == wanted) return Sibling(child);
    }
    return std::nullopt;
}

std::wstring XmlNode::Name() const
{
    return Store().NameOf(Store().Node(m_id).name);
}

std::optional<std::wstring> XmlNode::Attr(const wchar_t* name) const
{
    // An unknown name goes on as 0, which relies on FindAttribute matching nothing for it.
    const StoreAttribute* attribute = Store().FindAttribute(m_id, Store().Find(name));
    if (!attribute) return std::nullopt;
    return Utf16(Store().Value(*attribute));
}

// The fallback stands in for an absent attribute only; one that is present but empty gives empty
// text.
std::wstring XmlNode::AttrOr(const wchar_t* name, const wchar_t* fallback) const
{
    std::optional<std::wstring> value = Attr(name);
    return value ? *value : std::wstring(fallback);
}

void XmlNode::Set(const wchar_t* name, const std::wstring& value)
{
    XmlStore& store = Edit();
    // Intern adds a name the document has not used yet, while the reading methods use Find and
    // leave the name table alone.
    store.SetAttribute(m_id, store.Intern(name), Utf8(value));
}

void XmlNode::Set(const wchar_t* name, long value)
{
    Set(name, std::to_wstring(value));
}

void XmlNode::RemoveAttr(const wchar_t* name)
{
    XmlStore& store = Edit();
    const uint32_t id = store.Find(name);
    if (id != 0) store.RemoveAttribute(m_id, id);
}

std::wstring XmlNode::Text() const
{
    // All the text inside, without the white space at its ends, as MSXML
    // gives an element's text.
    const std::string text = Store().TextInside(m_id);
    std::wstring wide = Utf16(text);
    // Only the four XML blanks are trimmed, so a no-break space stays. In text that is all blank,
    // start runs up to end and the result is empty.
    size_t start = 0, end = wide.size();
    while (start < end && IsBlank(wide[start])) ++start;
    while (end > start && IsBlank(wide[end - 1])) --end;
    return wide.substr(start, end - start);
}

void XmlNode::SetText(const std::wstring& text)
{
    XmlStore& store = Edit();
    // Child elements go too, not just the old text. Empty text adds no node, so the element is
    // left without children.
    store.RemoveChildren(m_id);
    if (!text.empty()) store.AddText(m_id, Utf8(text));
}

std::wstring XmlNode::Xml() const
{
    // The subtree is written out, parsed by MSXML and written again, which gives MSXML's form of
    // the XML but costs far more than reading a value.
    return AsMsxml(Store(), m_id).RootXml();
}

std::vector<XmlNode> XmlNode::Select(const std::wstring& xpath) const
{
    std::vector<XmlNode> nodes;
    // The matches are collected before the caller sees them, so later edits neither lengthen nor
    // shorten the returned list.
    const std::vector<uint32_t> found = SelectElements(Store(), m_id, xpath);
    nodes.reserve(found.size());
    for (const uint32_t id : found) nodes.emplace_back(m_document, id);
    return nodes;
}

std::optional<XmlNode> XmlNode::SelectOne(const std::wstring& xpath) const
{
    // The whole path is evaluated even though only its first match is used.
    const std::vector<uint32_t> found = SelectElements(Store(), m_id, xpath);
    if (found.empty()) return std::nullopt;
    return Sibling(found.front());
}

std::vector<XmlNode> XmlNode::Children() const
{
    std::vector<XmlNode> nodes;
    const XmlStore& store = Store();
    for (uint32_t child = store.Node(m_id).first; child != kNoNode; child = store.Node(child).next) {
        // Text, CDATA sections and comments are passed over.
        if (store.IsElement(child)) nodes.emplace_back(m_document, child);
    }
    return nodes;
}

std::optional<XmlNode> XmlNode::Parent() const
{
    const uint32_t parent = Store().Node(m_id).parent;
    // The root and the top of a detached part both have no parent.
    if (parent == kNoNode) return std::nullopt;
    return Sibling(parent);
}

XmlNode XmlNode::Append(const wchar_t* name)
{
    XmlStore& store = Edit();
    return Sibling(store.AddElement(m_id, store.Intern(name)));
}

XmlNode XmlNode::AppendCopy(const XmlNode& source)
{
    XmlStore& store = Edit();
    // Node numbers mean something only within their own store, so the source's store goes along
    // with its number, and the source may belong to another document.
    return Sibling(store.AppendCopy(m_id, source.Store(), source.m_id));
}

void XmlNode::Detach()
{
    Edit().Detach(m_id);
}

std::optional<std::wstring> XmlDocument::Take(std::unique_ptr<XmlStore> store)
{
    // A new data block replaces the old one, so the edit count starts afresh with the tree. The
    // empty result means success, which lets the loaders return this call directly.
    auto data = std::make_shared<XmlDocumentData>();
    data->store = std::move(store);
    m_data = std::move(data);
    return std::nullopt;
}

std::optional<std::wstring> XmlDocument::LoadText(const std::wstring& text)
{
    auto store = std::make_unique<XmlStore>();
    if (ReadXmlText(text, *store)) return Take(std::move(store));
    // Left to MSXML: its reason for refusing, or the tree of what it read.
    MsxmlDocument document;
    ScopedBstr xml(text.c_str());
    if (std::optional<std::wstring> failure = document.LoadBstr(xml.Get())) return failure;
    // The first reader may have left nodes behind before it gave up, so its store is not reused.
    store = std::make_unique<XmlStore>();
    // The second attempt reads MSXML's own output from the root element down, without the
    // declaration, document type or comments around it. A failure returns before Take, so the
    // document loaded earlier stays in place.
    if (!ReadXmlText(document.RootXml(), *store)) return std::wstring(L"the text's elements could not be read");
    return Take(std::move(store));
}

std::optional<std::wstring> XmlDocument::LoadFile(const std::wstring& path)
{
    auto store = std::make_unique<XmlStore>();
    if (ReadXmlFile(path, *store)) return Take(std::move(store));
    MsxmlDocument document;
    // MSXML gets the path and not decoded text, so that it can work out encodings the first reader
    // does not take.
    if (std::optional<std::wstring> failure = document.LoadFile(path)) return failure;
    store = std::make_unique<XmlStore>();
    if (!ReadXmlText(document.RootXml(), *store)) return std::wstring(L"the file's elements could not be read");
    return Take(std::move(store));
}

bool XmlDocument::HasRoot() const
{
    return m_data->store->Root() != kNoNode;
}

XmlNode XmlDocument::Root() const
{
    if (!HasRoot()) Fault(TQSI_E_BADPROJECT, L"The document has no root element");
    return XmlNode(m_data, m_data->store->Root());
}

std::wstring XmlDocument::Xml() const
{
    return Root().Xml();
}

XmlDocument XmlDocument::Copy() const
{
    XmlDocument copy;
    // Only the tree is copied, so the edit count is not carried over and changes to either
    // document do not show in the other.
    copy.m_data->store = m_data->store->Copy();
    return copy;
}

std::wstring XmlDocument::Query(const std::wstring& xpath) const
{
    // Root() faults first when the document is empty. MSXML evaluates the path on a fresh parse of
    // the whole tree, so each query costs a full write and read, unlike Select, which searches the
    // store directly.
    return AsMsxml(*m_data->store, Root().Id()).Query(xpath);
}
