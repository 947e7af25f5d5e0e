// The XPath the stand-in services select with, evaluated on an XmlStore:
// location paths of child, descendant(-or-self), self, parent and ancestor
// steps ("/", "//", ".", "..", "*", names), predicates of and, or, not(),
// = and != between paths, attributes, literals, concat() and numbers (a
// number alone is a position), unions with "|". Results are elements in
// document order, as MSXML answers them. An expression outside this raises
// a fault naming it.
#pragma once

#include "xmlstore.h"

#include <string>
#include <vector>

std::vector<uint32_t> SelectElements(const XmlStore& store, uint32_t context, const std::wstring& expression);
