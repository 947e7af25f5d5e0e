// The stand-in data services: one handler per service method, found by the
// server ProgID and the method name. A handler reads the request, answers
// from the project (editing it through CProject::Edit) and returns the
// response text; failures raise CStandInFault.
#pragma once

#include "project.h"
#include "request.h"
#include "xmlwriter.h"

#include "../userservices/tqcexplorersvcs/core/servicenames.h"

#include <span>
#include <string>

using ServiceHandler = std::wstring (*)(CProject& project, const CRequest& request);

struct ServiceMethod
{
    const wchar_t* server;
    const wchar_t* method;
    ServiceHandler handler;
};

// The methods of each group (attributeservice.cpp, folderservice.cpp,
// datasheetservice.cpp).
std::span<const ServiceMethod> AttributeMethods();
std::span<const ServiceMethod> FolderMethods();
std::span<const ServiceMethod> DatasheetMethods();

// Runs `method` of `server`: TQSI_E_UNKNOWNSERVER / TQSI_E_UNKNOWNMETHOD for
// names no stand-in serves.
std::wstring RunServiceMethod(CProject& project, const std::wstring& server, const std::wstring& method,
                              const std::optional<std::wstring>& request);

// Lookups shared by the handlers; each raises TQSI_E_NOTFOUND when absent.
XmlNode FindObject(const XmlNode& root, long oid);
XmlNode FindFolder(const XmlNode& root, long oid);
XmlNode FindCaseById(const XmlNode& root, long id);
XmlNode FindCaseByName(const XmlNode& root, const std::wstring& name);
std::wstring IdText(long value);
