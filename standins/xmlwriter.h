// Writes one well-formed XML element tree piece by piece: the writer of the
// stand-in call objects (requests) and of the stand-in services (responses).
// Attribute values and text are escaped; an open start tag is closed by the
// next element, text or end tag; an element without content is written as
// an empty-element tag. Misuse (an unbalanced end tag, an attribute after
// content, a bad name, a second root) raises CStandInFault with
// TQSI_E_BADREQUEST and leaves the text as it was.
#pragma once

#include <string>
#include <vector>

class CXmlWriter
{
public:
    void StartElement(const std::wstring& name);
    void AddAttribute(const std::wstring& name, const std::wstring& value);
    void CloseStartTag();
    void AddText(const std::wstring& text);
    // An XML fragment, appended unchanged as content of the open element.
    void AddRawXml(const std::wstring& xml);
    void AddValueElement(const std::wstring& name, const std::wstring& value);
    void EndElement(const std::wstring& name);

    // Shorthands for the services' responses.
    void Attribute(const std::wstring& name, long value);
    void EmptyElement(const std::wstring& name) { StartElement(name); EndElement(name); }

    bool Started() const noexcept { return !m_text.empty(); }
    // True once the root element is closed.
    bool Complete() const noexcept { return m_rootClosed; }
    // The innermost open element, or an empty text.
    std::wstring OpenElement() const { return m_open.empty() ? std::wstring() : m_open.back(); }
    const std::wstring& Text() const noexcept { return m_text; }

private:
    void BeginContent(const wchar_t* operation);
    void EndOpenStartTag();

    std::wstring m_text;
    std::vector<std::wstring> m_open;
    std::vector<std::wstring> m_attributes; // names on the open start tag
    bool m_startTagOpen = false;
    bool m_rootClosed = false;
};

bool IsXmlName(const std::wstring& name);
// Replaces & < > " and the line characters by entities; refuses characters
// that XML cannot hold (raises TQSI_E_BADREQUEST).
std::wstring EscapeAttribute(const std::wstring& value);
std::wstring EscapeText(const std::wstring& value);
