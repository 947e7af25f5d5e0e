// The project's elements by identifier: objects, folders, documents and
// datasheet documents, and the identifiers filed in folders or pipes. Built
// once per loaded document, on its first lookup, in one pass over the
// project. Edits made through the document's nodes are counted (xmldom.h):
// after one, an element found is checked to be still in place, and a
// lookup that finds nothing builds the tables again, so answers stay those
// of a search of the whole project: the first element in document order
// whose identifier attribute holds the text exactly.
#pragma once

#include "xmldom.h"

#include <optional>
#include <string>

std::optional<XmlNode> IndexedObject(const XmlNode& root, const std::wstring& id);    // Objects/*[@OID]
std::optional<XmlNode> IndexedFolder(const XmlNode& root, const std::wstring& id);    // Folders//Folder[@OID]
std::optional<XmlNode> IndexedDocument(const XmlNode& root, const std::wstring& id);  // Documents/Document[@OID]
std::optional<XmlNode> IndexedDatasheet(const XmlNode& root, const std::wstring& id); // Datasheets/Document[@DocumentId]
// An object or a document, whichever of the two comes first in the project.
std::optional<XmlNode> IndexedObjectOrDocument(const XmlNode& root, const std::wstring& id);
// Whether a folder's content entry or a pipe's part names the identifier.
bool IndexedIsFiled(const XmlNode& root, const std::wstring& id);
// The largest OID or DocumentId of any element of the project, read the
// first time it is asked for: identifiers made later come from NextOid,
// which keeps the one it gave last.
long IndexedHighestId(const XmlNode& root);
