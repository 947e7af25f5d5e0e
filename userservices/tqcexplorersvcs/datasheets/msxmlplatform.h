// MSXML 6 from C++. The SDK header declares the DOM interfaces; the class
// identifier of DOMDocument60 and the interface identifier of
// IXMLDOMDocument2 are not in every SDK's libraries, so we carry them.
#pragma once

#include <windows.h>
#include <msxml2.h>

extern const CLSID kClsidDomDocument60;  // {88d96a05-f192-11d4-a65f-0040963251e5}
extern const IID kIidXmlDomDocument2;    // {2933BF95-7B36-11d2-B20E-00C04F983E60}

// The ProgID of the free-threaded MSXML 6 document that request documents use.
inline constexpr wchar_t kFreeThreadedDomDocument60[] = L"Msxml2.FreeThreadedDOMDocument.6.0";
