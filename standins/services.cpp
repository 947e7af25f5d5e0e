/*
 * Routes a call to its handler by server and method name through the method tables of three
 * service groups, and gives those handlers shared searches. The searches turn a missing object,
 * folder or case into TQSI_E_NOTFOUND, so callers get a node without testing for one. Objects and
 * folders come from the index, cases from an XPath search.
 */
#include "services.h"

#include "fault.h"
#include "projectindex.h"

namespace {

bool SameName(const wchar_t* a, const std::wstring& b)
{
    return b == a;
}

} // namespace

std::wstring RunServiceMethod(CProject& project, const std::wstring& server, const std::wstring& method,
                              const std::optional<std::wstring>& request)
{
    bool serverKnown = false;
    for (auto group : {AttributeMethods(), FolderMethods(), DatasheetMethods()}) {
        for (const ServiceMethod& entry : group) {
            // A matching server does not end the search when the method differs, so one server's
            // methods may be spread over several groups.
            if (!SameName(entry.server, server)) continue;
            serverKnown = true;
            if (SameName(entry.method, method)) return entry.handler(project, CRequest(method, request));
        }
    }
    // Separates a server found in no table from a known server without this method.
    if (!serverKnown) Fault(TQSI_E_UNKNOWNSERVER, L"No data service \"" + server + L"\" runs in this workspace");
    Fault(TQSI_E_UNKNOWNMETHOD, L"The data service " + server + L" has no method \"" + method + L"\"");
}

std::wstring IdText(long value)
{
    return std::to_wstring(value);
}

XmlNode FindObject(const XmlNode& root, long oid)
{
    // The number is compared as text: 7 finds OID "7" but not "007".
    std::optional<XmlNode> found = IndexedObject(root, IdText(oid));
    if (!found) Fault(TQSI_E_NOTFOUND, L"There is no object " + IdText(oid));
    return *found;
}

XmlNode FindFolder(const XmlNode& root, long oid)
{
    std::optional<XmlNode> found = IndexedFolder(root, IdText(oid));
    if (!found) Fault(TQSI_E_NOTFOUND, L"There is no folder " + IdText(oid));
    return *found;
}

XmlNode FindCaseById(const XmlNode& root, long id)
{
    std::optional<XmlNode> found = root.SelectOne(L"Cases/Case[@Id=" + XPathLiteral(IdText(id)) + L"]");
    if (!found) Fault(TQSI_E_NOTFOUND, L"There is no case " + IdText(id));
    return *found;
}

// Takes the text as a name alone; ResolveCase is the one that also tries it as an identifier.
XmlNode FindCaseByName(const XmlNode& root, const std::wstring& name)
{
    std::optional<XmlNode> found = root.SelectOne(L"Cases/Case[@Name=" + XPathLiteral(name) + L"]");
    if (!found) Fault(TQSI_E_NOTFOUND, L"There is no case \"" + name + L"\"");
    return *found;
}
