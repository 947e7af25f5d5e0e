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

// Whether a project file of `fileBytes` can be read as text: below the 2^30
// bytes whose UTF-16 text a BSTR still holds, and small enough that its
// document, with the room its parsing needs, fits in `memoryLeft` bytes.
bool ReadableProjectSize(unsigned long long fileBytes, unsigned long long memoryLeft);

// Raises E_OUTOFMEMORY, naming the file and its size, when the stand-ins'
// own tree of the project (xmlstore.h) would not fit in the memory the
// process has left; nothing when the file cannot be opened (the reading
// then says why).
void CheckProjectFits(const std::wstring& path);
bool ProjectModelFits(unsigned long long fileBytes, unsigned long long memoryLeft);

// The memory the process has left: what it can still address and what the
// machine can still back, whichever is less.
unsigned long long MemoryLeft();
