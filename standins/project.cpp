/*
 * Holds one project as an XML document and hands out its root, text, query results and new
 * identifiers. Both loaders parse into a fresh document and pass it to Take, which replaces the
 * held one only after checking the root element. A failed load therefore leaves the earlier
 * project in place. Reading before a successful load raises TQSI_E_BADPROJECT.
 */
#include "project.h"

#include "fault.h"
#include "projectindex.h"
#include "request.h"
#include "xmlfile.h"

#include <algorithm>

void CProject::Take(std::unique_ptr<XmlDocument> loaded, const std::wstring& origin)
{
    XmlNode root = loaded->Root();
    if (root.Name() != L"Project") {
        Fault(TQSI_E_BADPROJECT, origin + L" is not a project: its root element is \"" + root.Name() +
                                     L"\", not \"Project\"");
    }
    m_document = std::move(loaded);
}

void CProject::LoadFile(const std::wstring& path)
{
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Fault(TQSI_E_BADPROJECT, L"The project file \"" + path + L"\" does not exist");
    }
    CheckProjectFits(path);
    auto loaded = std::make_unique<XmlDocument>();
    if (std::optional<std::wstring> failure = loaded->LoadFile(path)) {
        Fault(TQSI_E_BADPROJECT, L"The project file \"" + path + L"\" could not be read: " + *failure);
    }
    Take(std::move(loaded), L"The file \"" + path + L"\"");
}

void CProject::LoadText(const std::wstring& xml)
{
    auto loaded = std::make_unique<XmlDocument>();
    if (std::optional<std::wstring> failure = loaded->LoadText(xml)) {
        Fault(TQSI_E_BADPROJECT, L"The project text could not be read: " + *failure);
    }
    Take(std::move(loaded), L"The text");
}

XmlNode CProject::Root() const
{
    if (!m_document) Fault(TQSI_E_BADPROJECT, L"No project is loaded");
    return m_document->Root();
}

std::wstring CProject::Xml() const
{
    return Root().Xml();
}

std::wstring CProject::Query(const std::wstring& xpath) const
{
    // Called for its check alone: it raises when no document is held, before the pointer is used.
    Root();
    return m_document->Query(xpath);
}

// Goes one above both the stored LastOid and the highest identifier in use: 40 and 57 give 58.
// Storing it keeps the number of a deleted item from being given out again.
long NextOid(XmlNode& root)
{
    long highest = 0;
    ParseLong(root.AttrOr(L"LastOid"), highest);
    highest = std::max(highest, IndexedHighestId(root));
    root.Set(L"LastOid", highest + 1);
    return highest + 1;
}
