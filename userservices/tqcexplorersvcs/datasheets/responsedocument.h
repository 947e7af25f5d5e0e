// Reading the XML a data service answers with MSXML 6 and XPath. Apart from
// the creation, which goes to the activity, every call here goes through the
// error-raising wrappers: a failing MSXML call, a null node or a failed
// conversion raises the platform's COM error (_com_error) with its HRESULT,
// which the member frame handles.
#pragma once

#include "msxmlplatform.h"

#include "../core/activity.h"
#include "../core/comptr.h"
#include "../core/scopedbstr.h"
#include "../core/scopedvariant.h"

// A new DOMDocument60 (apartment kind) by class identifier, created running
// (see CreateRunningInstance), with "SelectionLanguage" set to "XPath".
ComPtr<IXMLDOMDocument2> NewResponseDocument(CActivity& activity);

namespace XmlRead {

// Parses `text`. The DOM's verdict is not looked at: a text that is not
// well-formed, or an empty one, leaves the document without a root.
void Load(IXMLDOMDocument2* document, BSTR text);
// The document element, empty when the document has none.
ComPtr<IXMLDOMElement> Root(IXMLDOMDocument2* document);
// The nodes the XPath expression selects from `node`, in document order.
ComPtr<IXMLDOMNodeList> SelectNodes(IXMLDOMNode* node, const wchar_t* xpath);
// The list's next node, empty at its end.
ComPtr<IXMLDOMNode> NextNode(IXMLDOMNodeList* list);
LONG Length(IXMLDOMNodeList* list);
ComPtr<IXMLDOMNode> Item(IXMLDOMNodeList* list, LONG position);

// Element form: the attribute's value, VT_NULL when it is absent.
ScopedVariant ElementAttribute(IXMLDOMNode* node, const wchar_t* name);
// Map form: the value of the attribute node found by name in the node's
// attribute map; an absent attribute raises E_POINTER.
ScopedVariant MappedAttribute(IXMLDOMNode* node, const wchar_t* name);

// VT_INT unchanged, anything else converted to VT_INT.
INT ToInteger(const VARIANT& value);
// VT_I4 unchanged, anything else converted to VT_I4.
LONG ToIdentifier(const VARIANT& value);
// VT_BSTR unchanged (copied), anything else converted to VT_BSTR.
ScopedBstr ToText(const VARIANT& value);

} // namespace XmlRead
