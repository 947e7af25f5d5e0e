// The project behind the stand-in workspace: one document (xmldom.h) holding
// folders, objects, documents, units, cases, enumerations and datasheets.
// Every edit runs on a copy that replaces the project only when the whole
// edit succeeded, so a failing request leaves the project as it was.
#pragma once

#include "xmldom.h"

#include <memory>
#include <string>

class CProject
{
public:
    // Both raise TQSI_E_BADPROJECT with the reason and keep the current
    // project when the file is missing, not XML or not a project.
    void LoadFile(const std::wstring& path);
    void LoadText(const std::wstring& xml);

    bool Loaded() const noexcept { return m_document != nullptr; }
    XmlNode Root() const;
    std::wstring Xml() const;
    // The XML of each element `xpath` selects from the root, one after another.
    std::wstring Query(const std::wstring& xpath) const;

    template <class EditBody>
    auto Edit(EditBody body)
    {
        auto copy = std::make_unique<XmlDocument>(m_document->Copy());
        XmlNode root = copy->Root();
        auto result = body(root);
        m_document = std::move(copy);
        return result;
    }

private:
    void Take(std::unique_ptr<XmlDocument> loaded, const std::wstring& origin);
    std::unique_ptr<XmlDocument> m_document;
};

// A new identifier: one more than the largest object, folder or document
// identifier in the project and than the last one handed out. The project
// remembers that one (attribute LastOid of its root), so an identifier freed
// by a deletion is never given to another object, whichever service made it.
long NextOid(XmlNode& root);
