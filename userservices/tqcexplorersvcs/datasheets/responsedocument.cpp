/*
 * Creates an MSXML 6 document that selects by XPath and reads a service's answer out of it. A text
 * goes through Load, then Root or SelectNodes gives a starting point, NextNode or Item yields
 * nodes, and the attribute functions return VARIANTs for ToInteger, ToIdentifier or ToText to
 * convert. No state is kept here between calls: the caller holds the document and the lists, and a
 * list carries its own NextNode cursor.
 */
#include "responsedocument.h"

#include "runninginstance.h"

#include "../core/comerror.h"

namespace {

// A null interface is used the way the platform's smart pointers use one:
// it raises E_POINTER.
template <class T>
T* Require(T* object)
{
    if (!object) ThrowComError(E_POINTER);
    return object;
}

// Converts into a fresh variant, so the caller's value keeps its type. The text "12" becomes the
// integer 12, while VT_NULL has no integer form and raises.
ScopedVariant ConvertedTo(const VARIANT& value, VARTYPE type)
{
    ScopedVariant converted;
    // The platform declares the source non-const but does not change it.
    ComCheck(VariantChangeType(converted.Receive(), const_cast<VARIANT*>(&value), 0, type));
    return converted;
}

// A copy of the whole text, embedded NULs included; null stays null.
ScopedBstr CopyOf(BSTR text)
{
    ScopedBstr copy;
    // SysAllocStringLen would turn a null source of length 0 into an empty string, so null is kept
    // apart here.
    if (text) {
        copy.Reset(SysAllocStringLen(text, SysStringLen(text)));
        if (!copy.Get()) ThrowComError(E_OUTOFMEMORY);
    }
    return copy;
}

} // namespace

ComPtr<IXMLDOMDocument2> NewResponseDocument(CActivity& activity)
{
    ComPtr<IXMLDOMDocument2> spDocument;
    TQ_CHECK(activity, CreateRunningInstance(kClsidDomDocument60, kIidXmlDomDocument2, spDocument));
    ScopedBstr bstrName(L"SelectionLanguage");
    // setProperty belongs to IXMLDOMDocument2, hence that interface is requested.
    ComCheck(spDocument->setProperty(bstrName.Get(), ScopedVariant::Text(L"XPath").Get()));
    return spDocument;
}

namespace XmlRead {

void Load(IXMLDOMDocument2* document, BSTR text)
{
    VARIANT_BOOL parsed = VARIANT_FALSE;
    // Malformed text gives S_FALSE, a success code, so it does not raise here.
    ComCheck(Require(document)->loadXML(text, &parsed));
}

ComPtr<IXMLDOMElement> Root(IXMLDOMDocument2* document)
{
    ComPtr<IXMLDOMElement> spRoot;
    ComCheck(Require(document)->get_documentElement(spRoot.Receive()));
    return spRoot;
}

ComPtr<IXMLDOMNodeList> SelectNodes(IXMLDOMNode* node, const wchar_t* xpath)
{
    ScopedBstr bstrXPath(xpath);
    ComPtr<IXMLDOMNodeList> spList;
    ComCheck(Require(node)->selectNodes(bstrXPath.Get(), spList.Receive()));
    // An expression that matches nothing still yields a list, of length 0.
    Require(spList.Get());
    return spList;
}

ComPtr<IXMLDOMNode> NextNode(IXMLDOMNodeList* list)
{
    ComPtr<IXMLDOMNode> spNode;
    ComCheck(Require(list)->nextNode(spNode.Receive()));
    return spNode;
}

LONG Length(IXMLDOMNodeList* list)
{
    LONG length = 0;
    ComCheck(Require(list)->get_length(&length));
    return length;
}

ComPtr<IXMLDOMNode> Item(IXMLDOMNodeList* list, LONG position)
{
    ComPtr<IXMLDOMNode> spNode;
    // Positions start at 0; one past the end gives an empty node, not a failure.
    ComCheck(Require(list)->get_item(position, spNode.Receive()));
    return spNode;
}

ScopedVariant ElementAttribute(IXMLDOMNode* node, const wchar_t* name)
{
    ComPtr<IXMLDOMElement> spElement;
    ComCheck(Require(node)->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(spElement.Receive())));
    ScopedBstr bstrName(name);
    ScopedVariant value;
    ComCheck(Require(spElement.Get())->getAttribute(bstrName.Get(), value.Receive()));
    return value;
}

ScopedVariant MappedAttribute(IXMLDOMNode* node, const wchar_t* name)
{
    ComPtr<IXMLDOMNamedNodeMap> spMap;
    ComCheck(Require(node)->get_attributes(spMap.Receive()));
    ScopedBstr bstrName(name);
    ComPtr<IXMLDOMNode> spAttribute;
    ComCheck(Require(spMap.Get())->getNamedItem(bstrName.Get(), spAttribute.Receive()));
    ScopedVariant value;
    ComCheck(Require(spAttribute.Get())->get_nodeValue(value.Receive()));
    return value;
}

INT ToInteger(const VARIANT& value)
{
    if (value.vt == VT_INT) return value.intVal;
    return ConvertedTo(value, VT_INT).Get().intVal;
}

LONG ToIdentifier(const VARIANT& value)
{
    if (value.vt == VT_I4) return value.lVal;
    return ConvertedTo(value, VT_I4).Get().lVal;
}

ScopedBstr ToText(const VARIANT& value)
{
    if (value.vt == VT_BSTR) return CopyOf(value.bstrVal);
    // The copy is made while the converted temporary still exists.
    return CopyOf(ConvertedTo(value, VT_BSTR).Get().bstrVal);
}

} // namespace XmlRead
