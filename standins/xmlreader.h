// Reads XML text into an XmlStore in one forward pass, as MSXML 6 reads it
// for the stand-ins: blank texts between elements left out, line ends and
// attribute white space normalised, comments and processing instructions
// skipped. It takes what the project and request formats use and refuses
// the rest (another encoding, a document type, a name beyond ASCII, any
// fault): the caller then hands the text to MSXML, whose verdict and
// reason stand.
#pragma once

#include "xmlstore.h"

#include <string>

// A UTF-8 file (with or without a byte order mark or declaration), read in
// chunks. False when it must go to MSXML; `store` then holds no root.
bool ReadXmlFile(const std::wstring& path, XmlStore& store);
// A text, UTF-16 as a BSTR holds it.
bool ReadXmlText(const std::wstring& text, XmlStore& store);
