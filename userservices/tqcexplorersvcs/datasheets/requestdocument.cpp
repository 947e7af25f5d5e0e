/*
 * Builds an XML request in a free-threaded MSXML document and turns it into the text a service
 * call sends. An envelope comes first and sets the root; elements are then created, filled and
 * appended beneath it, and Serialize reads the finished tree. An element that is created but never
 * appended does not appear in the text. Inside the class, a failed DOM call is reported through
 * the activity given to the constructor, while NewRequestDocument returns a plain HRESULT.
 */
#include "requestdocument.h"

#include "../core/scopedvariant.h"

#include <new>

namespace {

// An empty text where a null one was given: the DOM writes both as an empty
// value, but not every DOM accepts a null BSTR.
const wchar_t* TextOrEmpty(const wchar_t* text) noexcept
{
    return text ? text : L"";
}

ScopedVariant IntVariant(INT value) noexcept
{
    ScopedVariant v;
    VARIANT* var = v.Receive();
    // The type tag has to match the union member written next, because the DOM reads the value by
    // its tag.
    var->vt = VT_INT;
    var->intVal = value;
    return v;
}

} // namespace

// The caller owns the document it receives. The pointer is cleared first, so it is null after a
// failed class lookup.
HRESULT NewRequestDocument(IXMLDOMDocument** document) noexcept
{
    if (!document) return E_POINTER;
    *document = nullptr;
    CLSID clsid;
    // The class is looked up by its ProgID at run time, so a machine where it is not registered
    // gets a failing HRESULT here.
    const HRESULT hr = CLSIDFromProgID(kFreeThreadedDomDocument60, &clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument, reinterpret_cast<void**>(document));
}

CRequestDocument::CRequestDocument(CActivity& activity) : m_activity(activity)
{
    TQ_CHECK(m_activity, NewRequestDocument(m_document.Receive()));
    // Catches a creation that reports success but yields no document; the other methods use
    // m_document without a test.
    if (!m_document) m_activity.FailAt(TQ_HERE, E_NOINTERFACE);
}

// The new element belongs to this document but has no place in its tree until AppendChild or
// SetDocumentElement puts it there.
ComPtr<IXMLDOMElement> CRequestDocument::CreateElement(const wchar_t* name)
{
    ScopedBstr bstrName(name);
    ComPtr<IXMLDOMElement> spElement;
    TQ_CHECK(m_activity, m_document->createElement(bstrName.Get(), spElement.Receive()));
    if (!spElement) m_activity.FailAt(TQ_HERE, E_POINTER);
    return spElement;
}

// Setting a name the element already has replaces the old value.
void CRequestDocument::SetAttribute(IXMLDOMElement* element, const wchar_t* name, const VARIANT& value)
{
    ScopedBstr bstrName(name);
    TQ_CHECK(m_activity, element->setAttribute(bstrName.Get(), value));
}

void CRequestDocument::SetLongAttribute(IXMLDOMElement* element, const wchar_t* name, LONG value)
{
    SetAttribute(element, name, ScopedVariant::Long(value).Get());
}

void CRequestDocument::SetIntAttribute(IXMLDOMElement* element, const wchar_t* name, INT value)
{
    SetAttribute(element, name, IntVariant(value).Get());
}

void CRequestDocument::SetTextAttribute(IXMLDOMElement* element, const wchar_t* name, const wchar_t* value)
{
    SetAttribute(element, name, ScopedVariant::Text(TextOrEmpty(value)).Get());
}

// Replaces whatever the element contained, child elements included, so set the text before
// appending children. Markup characters may be passed as they are; they are escaped on
// serialization.
void CRequestDocument::SetText(IXMLDOMElement* element, const wchar_t* text)
{
    ScopedBstr bstrText(TextOrEmpty(text));
    TQ_CHECK(m_activity, element->put_text(bstrText.Get()));
}

void CRequestDocument::AppendChild(IXMLDOMElement* parent, IXMLDOMElement* child)
{
    // The DOM hands back a counted reference to the appended node; the smart pointer is there to
    // release it.
    ComPtr<IXMLDOMNode> spAppended;
    TQ_CHECK(m_activity, parent->appendChild(child, spAppended.Receive()));
}

void CRequestDocument::SetDocumentElement(IXMLDOMElement* element)
{
    TQ_CHECK(m_activity, m_document->putref_documentElement(element));
}

// The root is set while still without children; elements appended to it later are part of the
// document all the same.
ComPtr<IXMLDOMElement> CRequestDocument::StartEnvelope()
{
    ComPtr<IXMLDOMElement> spMessage = CreateElement(L"XMLMessage");
    SetTextAttribute(spMessage.Get(), L"TargetId", L"App");
    SetTextAttribute(spMessage.Get(), L"Status", L"");
    SetDocumentElement(spMessage.Get());
    return spMessage;
}

// Returns the inner request element, not the root, so callers append their parameters directly to
// the result.
ComPtr<IXMLDOMElement> CRequestDocument::BuildEnvelope(const wchar_t* requestName)
{
    ComPtr<IXMLDOMElement> spMessage = StartEnvelope();
    ComPtr<IXMLDOMElement> spRequest = CreateElement(requestName);
    AppendChild(spMessage.Get(), spRequest.Get());
    return spRequest;
}

ScopedBstr CRequestDocument::Serialize()
{
    ScopedBstr bstrXml;
    TQ_CHECK(m_activity, m_document->get_xml(bstrXml.Receive()));
    return bstrXml;
}
