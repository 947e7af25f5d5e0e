// Requests built as MSXML 6 documents and sent as their serialized text.
// Every DOM step's HRESULT goes to the activity, so the first failing step
// ends the member and a half-built request is never sent.
#pragma once

#include "msxmlplatform.h"

#include "../core/activity.h"
#include "../core/comptr.h"
#include "../core/scopedbstr.h"

// A new free-threaded MSXML 6 document, created by its ProgID with all class
// contexts. The HRESULT of the ProgID lookup when that fails, else that of
// the creation. No property is set.
HRESULT NewRequestDocument(IXMLDOMDocument** document) noexcept;

class CRequestDocument
{
public:
    // Creates the document with NewRequestDocument, checked.
    explicit CRequestDocument(CActivity& activity);
    CRequestDocument(const CRequestDocument&) = delete;
    CRequestDocument& operator=(const CRequestDocument&) = delete;

    ComPtr<IXMLDOMElement> CreateElement(const wchar_t* name);
    void SetAttribute(IXMLDOMElement* element, const wchar_t* name, const VARIANT& value);
    // VT_I4: signed decimal.
    void SetLongAttribute(IXMLDOMElement* element, const wchar_t* name, LONG value);
    // VT_INT: signed decimal.
    void SetIntAttribute(IXMLDOMElement* element, const wchar_t* name, INT value);
    // VT_BSTR: a fresh copy up to the first NUL; a null text gives an empty value.
    void SetTextAttribute(IXMLDOMElement* element, const wchar_t* name, const wchar_t* value);
    // The element's text, up to the first NUL, escaped by the DOM; null is empty.
    void SetText(IXMLDOMElement* element, const wchar_t* text);
    void AppendChild(IXMLDOMElement* parent, IXMLDOMElement* child);
    void SetDocumentElement(IXMLDOMElement* element);

    // The envelope's root: XMLMessage with TargetId "App" and an empty
    // Status, made the document element.
    ComPtr<IXMLDOMElement> StartEnvelope();
    // The envelope with the request element `requestName` as its only child;
    // returns the request element.
    ComPtr<IXMLDOMElement> BuildEnvelope(const wchar_t* requestName);

    // The document's serialized text, as the DOM writes it.
    ScopedBstr Serialize();

private:
    CActivity& m_activity;
    ComPtr<IXMLDOMDocument> m_document;
};
