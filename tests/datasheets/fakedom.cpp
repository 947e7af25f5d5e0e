#include "fakedom.h"

#include "datasheettest.h"

#include "core/comptr.h"
#include "core/scopedbstr.h"
#include "support/stubdispatch.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Counts documents and elements. The factory is not a FakeObject, so a registered class with
// nothing created from it adds nothing here.
std::atomic<int> g_liveFakes{0};

std::wstring Quote(BSTR text)
{
    // A null BSTR is written as null without quotes and an empty one as a pair of quotes, so a
    // test can tell them apart. The length comes from SysStringLen, which keeps embedded null
    // characters.
    return text ? L"\"" + std::wstring(text, SysStringLen(text)) + L"\"" : L"null";
}

std::wstring Describe(const VARIANT& value)
{
    // Other types show just their number and the payload is not read: a VT_BOOL, whose tag is 11,
    // becomes "VT_11".
    switch (value.vt) {
    case VT_I4: return L"VT_I4 " + std::to_wstring(value.lVal);
    case VT_INT: return L"VT_INT " + std::to_wstring(value.intVal);
    case VT_BSTR: return L"VT_BSTR " + Quote(value.bstrVal);
    default: return L"VT_" + std::to_wstring(value.vt);
    }
}

// The text MSXML writes for an attribute value of this variant.
std::wstring ValueText(const VARIANT& value)
{
    // An unsupported type still produces text, such as "?VT_11", so it stands out in the document
    // instead of vanishing. A null BSTR becomes an empty value here, although its record says
    // null.
    switch (value.vt) {
    case VT_I4: return std::to_wstring(value.lVal);
    case VT_INT: return std::to_wstring(value.intVal);
    case VT_BSTR: return value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : L"";
    default: return L"?" + Describe(value);
    }
}

// Leaves a COM error object on the calling thread, as a failing automation method would. If the
// object cannot be created, the function returns quietly and whatever error the thread already had
// stays.
void LeaveError(const std::wstring& description)
{
    ComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(created.Receive()))) return;
    // The setters take non-const strings but do not write to them, hence the casts.
    created->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    created->SetSource(const_cast<LPOLESTR>(L"FakeDom"));
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.Receive())))) {
        SetErrorInfo(0, info.Get());
    }
}

} // namespace

// Held by shared_ptr in the class, the factory, the documents and the elements, so a document that
// outlives its FakeDomClass can still record.
struct FakeDomClass::State
{
    std::vector<std::wstring> records;
    std::optional<size_t> failStep;
    HRESULT failHr = S_OK;
    std::wstring failDescription;
    std::optional<std::wstring> xml; // else get_xml writes the document built

    // Records the step; answers the injected failure when it is the chosen one.
    HRESULT Step(std::wstring record)
    {
        // The record is added before the comparison, so the failing step is itself in the list and
        // its index is size() - 1. With failStep 2, two steps succeed, the third is recorded and
        // fails, and the fourth succeeds again because the list has grown past the index.
        records.push_back(std::move(record));
        if (failStep && *failStep == records.size() - 1) {
            LeaveError(failDescription);
            return failHr;
        }
        return S_OK;
    }
};

namespace {

using State = FakeDomClass::State;

#define TQ_UNUSED(name, ...) \
    HRESULT WINAPI name(__VA_ARGS__) override { return E_NOTIMPL; }

// The IXMLDOMNode operations no code under test uses.
#define TQ_UNUSED_NODE \
    TQ_UNUSED(get_nodeValue, VARIANT*) \
    TQ_UNUSED(put_nodeValue, VARIANT) \
    TQ_UNUSED(get_nodeType, DOMNodeType*) \
    TQ_UNUSED(get_parentNode, IXMLDOMNode**) \
    TQ_UNUSED(get_childNodes, IXMLDOMNodeList**) \
    TQ_UNUSED(get_firstChild, IXMLDOMNode**) \
    TQ_UNUSED(get_lastChild, IXMLDOMNode**) \
    TQ_UNUSED(get_previousSibling, IXMLDOMNode**) \
    TQ_UNUSED(get_nextSibling, IXMLDOMNode**) \
    TQ_UNUSED(get_attributes, IXMLDOMNamedNodeMap**) \
    TQ_UNUSED(insertBefore, IXMLDOMNode*, VARIANT, IXMLDOMNode**) \
    TQ_UNUSED(replaceChild, IXMLDOMNode*, IXMLDOMNode*, IXMLDOMNode**) \
    TQ_UNUSED(removeChild, IXMLDOMNode*, IXMLDOMNode**) \
    TQ_UNUSED(hasChildNodes, VARIANT_BOOL*) \
    TQ_UNUSED(get_ownerDocument, IXMLDOMDocument**) \
    TQ_UNUSED(cloneNode, VARIANT_BOOL, IXMLDOMNode**) \
    TQ_UNUSED(get_nodeTypeString, BSTR*) \
    TQ_UNUSED(get_text, BSTR*) \
    TQ_UNUSED(get_specified, VARIANT_BOOL*) \
    TQ_UNUSED(get_definition, IXMLDOMNode**) \
    TQ_UNUSED(get_nodeTypedValue, VARIANT*) \
    TQ_UNUSED(put_nodeTypedValue, VARIANT) \
    TQ_UNUSED(get_dataType, VARIANT*) \
    TQ_UNUSED(put_dataType, BSTR) \
    TQ_UNUSED(transformNode, IXMLDOMNode*, BSTR*) \
    TQ_UNUSED(selectNodes, BSTR, IXMLDOMNodeList**) \
    TQ_UNUSED(selectSingleNode, BSTR, IXMLDOMNode**) \
    TQ_UNUSED(get_parsed, VARIANT_BOOL*) \
    TQ_UNUSED(get_namespaceURI, BSTR*) \
    TQ_UNUSED(get_prefix, BSTR*) \
    TQ_UNUSED(get_baseName, BSTR*) \
    TQ_UNUSED(transformNodeToObject, IXMLDOMNode*, VARIANT)

// Reference counting and the live count shared by the fakes.
class FakeObject
{
public:
    FakeObject() { ++g_liveFakes; }
    // Must be virtual: ReleaseFake deletes through a FakeObject pointer, and the derived members
    // have to be destroyed too.
    virtual ~FakeObject() { --g_liveFakes; }

protected:
    ULONG AddRefFake() { return ++m_refs; }
    ULONG ReleaseFake()
    {
        // The count is copied first because the member no longer exists after the delete.
        const ULONG count = --m_refs;
        if (count == 0) delete this;
        return count;
    }

private:
    ULONG m_refs = 1;
};

class FakeElement final : public StubDispatch<IXMLDOMElement>, public FakeObject
{
public:
    FakeElement(std::shared_ptr<State> state, std::wstring name) : m_state(std::move(state)), m_name(std::move(name))
    {
    }
    const std::wstring& Name() const { return m_name; }

    HRESULT WINAPI QueryInterface(REFIID iid, void** ppv) override
    {
        IXMLDOMElement* const element = this;
        return QueryInterfaceFromTable(
            {{IID_IXMLDOMElement, element}, {IID_IDispatch, element}, {IID_IXMLDOMNode, element}}, iid, ppv);
    }
    ULONG WINAPI AddRef() override { return AddRefFake(); }
    ULONG WINAPI Release() override { return ReleaseFake(); }

    // The element as the canonical form of the request tests writes it.
    std::wstring Xml() const
    {
        std::wstring out = L"<" + m_name;
        for (const auto& [name, value] : m_attributes) {
            out += L" " + name + L"=\"" + CanonicalEscaped(value, true) + L"\"";
        }
        // No text and no children gives the short form, so an element whose text was set to empty
        // looks the same as one never given text.
        if (m_text.empty() && m_children.empty()) return out + L"/>";
        out += L">" + CanonicalEscaped(m_text, false);
        // The static_cast relies on appendChild, which stores nothing but nodes that passed its
        // dynamic_cast. Text is written before the children, as in <a x="1">t<b/></a>.
        for (const auto& child : m_children) out += static_cast<FakeElement*>(child.Get())->Xml();
        return out + L"</" + m_name + L">";
    }

    HRESULT WINAPI setAttribute(BSTR name, VARIANT value) override
    {
        const std::wstring attribute = name ? std::wstring(name, SysStringLen(name)) : L"";
        const HRESULT hr =
            m_state->Step(L"setAttribute(" + m_name + L", " + Quote(name) + L", " + Describe(value) + L")");
        if (SUCCEEDED(hr)) SetAttributeText(attribute, ValueText(value));
        return hr;
    }
    HRESULT WINAPI put_text(BSTR text) override
    {
        const HRESULT hr = m_state->Step(L"put_text(" + m_name + L", " + Quote(text) + L")");
        if (SUCCEEDED(hr)) {
            m_text = text ? std::wstring(text, SysStringLen(text)) : L"";
            // Setting text replaces the whole content, so an element that needs both must get its
            // text before its children.
            m_children.clear();
        }
        return hr;
    }
    HRESULT WINAPI appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) override
    {
        // Null or a node of another implementation gives a null element here. It is recorded as
        // "?" and not stored, yet the call still succeeds.
        auto* element = dynamic_cast<FakeElement*>(child);
        const HRESULT hr =
            m_state->Step(L"appendChild(" + m_name + L", " + (element ? element->Name() : L"?") + L")");
        if (SUCCEEDED(hr) && element) {
            // Attach takes over a reference without adding one, so the tree's own reference is
            // added first.
            element->AddRef();
            m_children.emplace_back();
            m_children.back().Attach(element);
        }
        // The caller may pass null if it does not want the node back. Otherwise it receives a
        // reference of its own, or null on failure.
        if (appended) {
            *appended = nullptr;
            if (SUCCEEDED(hr) && child) {
                child->AddRef();
                *appended = child;
            }
        }
        return hr;
    }
    // Not a step: reading a name adds no record and so does not shift the indexes FailAt counts
    // by.
    HRESULT WINAPI get_nodeName(BSTR* name) override
    {
        *name = SysAllocString(m_name.c_str());
        return S_OK;
    }
    HRESULT WINAPI get_tagName(BSTR* name) override { return get_nodeName(name); }

    TQ_UNUSED_NODE
    TQ_UNUSED(get_xml, BSTR*)
    TQ_UNUSED(getAttribute, BSTR, VARIANT*)
    TQ_UNUSED(removeAttribute, BSTR)
    TQ_UNUSED(getAttributeNode, BSTR, IXMLDOMAttribute**)
    TQ_UNUSED(setAttributeNode, IXMLDOMAttribute*, IXMLDOMAttribute**)
    TQ_UNUSED(removeAttributeNode, IXMLDOMAttribute*, IXMLDOMAttribute**)
    TQ_UNUSED(getElementsByTagName, BSTR, IXMLDOMNodeList**)
    TQ_UNUSED(normalize)

private:
    // A value set again replaces the old one in its place, as in a document.
    void SetAttributeText(const std::wstring& name, std::wstring value)
    {
        for (auto& attribute : m_attributes) {
            if (attribute.first == name) {
                attribute.second = std::move(value);
                return;
            }
        }
        m_attributes.emplace_back(name, std::move(value));
    }

    std::shared_ptr<State> m_state;
    std::wstring m_name;
    // A vector of pairs keeps the order of first setting for Xml(); a sorted map would lose it.
    std::vector<std::pair<std::wstring, std::wstring>> m_attributes;
    std::wstring m_text;
    std::vector<ComPtr<IXMLDOMElement>> m_children; // each a FakeElement
};

class FakeDocument final : public StubDispatch<IXMLDOMDocument2>, public FakeObject
{
public:
    explicit FakeDocument(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    HRESULT WINAPI QueryInterface(REFIID iid, void** ppv) override
    {
        IXMLDOMDocument2* const document = this;
        return QueryInterfaceFromTable({{kIidXmlDomDocument2, document},
                                        {IID_IDispatch, document},
                                        {IID_IXMLDOMNode, document},
                                        {IID_IXMLDOMDocument, document}},
                                       iid, ppv);
    }
    ULONG WINAPI AddRef() override { return AddRefFake(); }
    ULONG WINAPI Release() override { return ReleaseFake(); }

    HRESULT WINAPI createElement(BSTR name, IXMLDOMElement** element) override
    {
        *element = nullptr;
        const HRESULT hr = m_state->Step(L"createElement(" + Quote(name) + L")");
        // The new element's first reference goes to the caller. The document keeps no link to it
        // until it is made the root or appended below it.
        if (SUCCEEDED(hr)) *element = new FakeElement(m_state, name ? name : L"");
        return hr;
    }
    HRESULT WINAPI putref_documentElement(IXMLDOMElement* element) override
    {
        auto* fake = dynamic_cast<FakeElement*>(element);
        const HRESULT hr = m_state->Step(L"putref_documentElement(" + (fake ? fake->Name() : L"?") + L")");
        // A foreign element is stored as well, but get_xml cannot cast it and then writes empty
        // text.
        if (SUCCEEDED(hr)) m_root = element;
        return hr;
    }
    HRESULT WINAPI get_xml(BSTR* xml) override
    {
        *xml = nullptr;
        const HRESULT hr = m_state->Step(L"get_xml");
        if (FAILED(hr)) return hr;
        const auto* root = dynamic_cast<FakeElement*>(m_root.Get());
        // The fixed text wins over the built tree, and a document without a root gives an empty
        // string, not a null one.
        const std::wstring text = m_state->xml ? *m_state->xml : root ? root->Xml() : L"";
        *xml = SysAllocString(text.c_str());
        return hr;
    }
    HRESULT WINAPI setProperty(BSTR name, VARIANT value) override
    {
        // The property is recorded but not kept, so it has no effect on later calls.
        return m_state->Step(L"setProperty(" + Quote(name) + L", " + Describe(value) + L")");
    }
    HRESULT WINAPI get_nodeName(BSTR* name) override
    {
        *name = SysAllocString(L"#document");
        return S_OK;
    }

    TQ_UNUSED_NODE
    TQ_UNUSED(appendChild, IXMLDOMNode*, IXMLDOMNode**)
    TQ_UNUSED(put_text, BSTR)
    TQ_UNUSED(get_doctype, IXMLDOMDocumentType**)
    TQ_UNUSED(get_implementation, IXMLDOMImplementation**)
    TQ_UNUSED(get_documentElement, IXMLDOMElement**)
    TQ_UNUSED(createDocumentFragment, IXMLDOMDocumentFragment**)
    TQ_UNUSED(createTextNode, BSTR, IXMLDOMText**)
    TQ_UNUSED(createComment, BSTR, IXMLDOMComment**)
    TQ_UNUSED(createCDATASection, BSTR, IXMLDOMCDATASection**)
    TQ_UNUSED(createProcessingInstruction, BSTR, BSTR, IXMLDOMProcessingInstruction**)
    TQ_UNUSED(createAttribute, BSTR, IXMLDOMAttribute**)
    TQ_UNUSED(createEntityReference, BSTR, IXMLDOMEntityReference**)
    TQ_UNUSED(getElementsByTagName, BSTR, IXMLDOMNodeList**)
    TQ_UNUSED(createNode, VARIANT, BSTR, BSTR, IXMLDOMNode**)
    TQ_UNUSED(nodeFromID, BSTR, IXMLDOMNode**)
    TQ_UNUSED(load, VARIANT, VARIANT_BOOL*)
    TQ_UNUSED(get_readyState, long*)
    TQ_UNUSED(get_parseError, IXMLDOMParseError**)
    TQ_UNUSED(get_url, BSTR*)
    TQ_UNUSED(get_async, VARIANT_BOOL*)
    TQ_UNUSED(put_async, VARIANT_BOOL)
    TQ_UNUSED(abort)
    TQ_UNUSED(loadXML, BSTR, VARIANT_BOOL*)
    TQ_UNUSED(save, VARIANT)
    TQ_UNUSED(get_validateOnParse, VARIANT_BOOL*)
    TQ_UNUSED(put_validateOnParse, VARIANT_BOOL)
    TQ_UNUSED(get_resolveExternals, VARIANT_BOOL*)
    TQ_UNUSED(put_resolveExternals, VARIANT_BOOL)
    TQ_UNUSED(get_preserveWhiteSpace, VARIANT_BOOL*)
    TQ_UNUSED(put_preserveWhiteSpace, VARIANT_BOOL)
    TQ_UNUSED(put_onreadystatechange, VARIANT)
    TQ_UNUSED(put_ondataavailable, VARIANT)
    TQ_UNUSED(put_ontransformnode, VARIANT)
    TQ_UNUSED(get_namespaces, IXMLDOMSchemaCollection**)
    TQ_UNUSED(get_schemas, VARIANT*)
    TQ_UNUSED(putref_schemas, VARIANT)
    TQ_UNUSED(validate, IXMLDOMParseError**)
    TQ_UNUSED(getProperty, BSTR, VARIANT*)

private:
    std::shared_ptr<State> m_state;
    ComPtr<IXMLDOMElement> m_root;
};

class FakeDomFactory final : public IClassFactory
{
public:
    explicit FakeDomFactory(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    HRESULT WINAPI QueryInterface(REFIID iid, void** ppv) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return ++m_refs; }
    ULONG WINAPI Release() override
    {
        const ULONG count = --m_refs;
        if (count == 0) delete this;
        return count;
    }
    HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        // Refused before the step, so an aggregation attempt leaves no record.
        if (outer) return CLASS_E_NOAGGREGATION;
        const HRESULT hr = m_state->Step(L"CreateInstance");
        if (FAILED(hr)) return hr;
        auto* document = new FakeDocument(m_state);
        const HRESULT qi = document->QueryInterface(iid, ppv);
        // Drops the creator's reference. If QueryInterface succeeded, the count goes 1, 2, 1 and
        // the caller owns the document; if it failed, the count goes from 1 to 0 and the document
        // is deleted.
        document->Release();
        return qi;
    }
    HRESULT WINAPI LockServer(BOOL) override { return S_OK; }

private:
    std::shared_ptr<State> m_state;
    ULONG m_refs = 1;
};

#undef TQ_UNUSED
#undef TQ_UNUSED_NODE

} // namespace

CLSID FreeThreadedDomClsid()
{
    CLSID clsid = {};
    // A failed lookup is reported without leaving the function, since ASSERT_EQ cannot be used in
    // one that returns a value.
    EXPECT_EQ(S_OK, CLSIDFromProgID(kFreeThreadedDomDocument60, &clsid));
    return clsid;
}

int LiveFakeDomObjects()
{
    return g_liveFakes;
}

FakeDomClass::FakeDomClass(REFCLSID clsid) : m_state(std::make_shared<State>())
{
    ComPtr<IClassFactory> factory;
    factory.Attach(new FakeDomFactory(m_state));
    // COM takes its own reference to the factory, so the local one may go at the end of the scope.
    // REGCLS_MULTIPLEUSE lets one registration serve repeated creations.
    EXPECT_EQ(S_OK, CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie));
}

FakeDomClass::~FakeDomClass()
{
    // A zero cookie means registration did not succeed and there is nothing to revoke.
    if (m_cookie) CoRevokeClassObject(m_cookie);
}

// Indexes count from the first step of this object's life, so 0 is normally the first
// CreateInstance. Call it before that step is reached; a later call replaces the earlier choice.
void FakeDomClass::FailAt(size_t step, HRESULT hr, std::wstring description)
{
    m_state->failStep = step;
    m_state->failHr = hr;
    m_state->failDescription = std::move(description);
}

void FakeDomClass::SetXml(std::wstring xml)
{
    m_state->xml = std::move(xml);
}

const std::vector<std::wstring>& FakeDomClass::Records() const
{
    // Refers to the live list, which grows with further steps; copy it to keep a snapshot.
    return m_state->records;
}
