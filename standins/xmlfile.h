// Reading a project file's text for the DOM's loadXML.
#pragma once

#include "../userservices/tqcexplorersvcs/core/scopedbstr.h"

#include <optional>
#include <string>

// The file's text as UTF-16, its XML declaration (which names a byte
// encoding the text no longer has) blanked out so that lines and positions
// stay those of the file. Nothing when the file cannot be opened, names an
// encoding other than UTF-8 or UTF-16, or does not decode: the parser then
// reads it itself. Raises E_OUTOFMEMORY, naming the file and its size, when
// the file and its document would not fit in the memory the process has.
std::optional<ScopedBstr> ReadXmlFileText(const std::wstring& path);

// Whether a document parsed from `fileBytes` of text fits in the memory the
// process has left, with the room its parsing needs.
bool FitsInMemory(unsigned long long fileBytes);
