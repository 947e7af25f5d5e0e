/*
 * Builds one XML document by appending to m_text, with m_open holding the names of the elements
 * not yet ended. A start tag stays open for attributes until content, a child, CloseStartTag or
 * EndElement closes it. Calls out of order, invalid names and unwritable characters raise
 * TQSI_E_BADREQUEST. Raw XML is appended without inspection.
 */
#include "xmlwriter.h"

#include "fault.h"

#include <algorithm>
#include <cwchar>

namespace {

// A broad test: each code unit from 0xC0 up counts, surrogates included, so names with characters
// beyond U+FFFF pass.
bool IsNameStart(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c == L':' || c >= 0xC0;
}

bool IsNameChar(wchar_t c)
{
    return IsNameStart(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.' || c == 0xB7;
}

bool IsXmlChar(wchar_t c)
{
    // Surrogate halves pass, so a character beyond U+FFFF is copied as its two units.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

std::wstring Escape(const std::wstring& value, bool attribute)
{
    std::wstring out;
    out.reserve(value.size());
    for (wchar_t c : value) {
        if (!IsXmlChar(c)) {
            wchar_t code[16];
            swprintf(code, 16, L"U+%04X", static_cast<unsigned>(c));
            Fault(TQSI_E_BADREQUEST, std::wstring(L"The character ") + code + L" cannot be written in XML");
        }
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += attribute ? L"&quot;" : L"\""; break;
        // A parser turns a raw tab or line break in an attribute into a space; a character
        // reference survives.
        case L'\t': out += attribute ? L"&#9;" : L"\t"; break;
        case L'\n': out += attribute ? L"&#10;" : L"\n"; break;
        // Escaped in text too, because parsers normalize raw carriage returns to line feeds.
        case L'\r': out += L"&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

void CheckName(const std::wstring& name, const wchar_t* what)
{
    if (!IsXmlName(name)) Fault(TQSI_E_BADREQUEST, std::wstring(L"\"") + name + L"\" is not a valid " + what + L" name");
}

} // namespace

bool IsXmlName(const std::wstring& name)
{
    if (name.empty() || !IsNameStart(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(), IsNameChar);
}

std::wstring EscapeAttribute(const std::wstring& value)
{
    return Escape(value, true);
}

std::wstring EscapeText(const std::wstring& value)
{
    return Escape(value, false);
}

void CXmlWriter::EndOpenStartTag()
{
    if (!m_startTagOpen) return;
    m_text += L'>';
    m_startTagOpen = false;
    // Duplicates are checked within one start tag, so the next element begins with an empty list.
    m_attributes.clear();
}

void CXmlWriter::BeginContent(const wchar_t* operation)
{
    if (m_open.empty()) {
        Fault(TQSI_E_BADREQUEST, std::wstring(operation) + L" needs an open element");
    }
    EndOpenStartTag();
}

void CXmlWriter::StartElement(const std::wstring& name)
{
    CheckName(name, L"element");
    if (m_rootClosed) Fault(TQSI_E_BADREQUEST, L"A request has one root element; \"" + name + L"\" would be a second");
    EndOpenStartTag();
    m_text += L'<';
    m_text += name;
    m_open.push_back(name);
    m_startTagOpen = true;
}

void CXmlWriter::AddAttribute(const std::wstring& name, const std::wstring& value)
{
    CheckName(name, L"attribute");
    if (!m_startTagOpen) {
        Fault(TQSI_E_BADREQUEST, L"Attribute \"" + name + L"\" comes after the start tag was closed");
    }
    if (std::find(m_attributes.begin(), m_attributes.end(), name) != m_attributes.end()) {
        Fault(TQSI_E_BADREQUEST, L"Attribute \"" + name + L"\" is given twice");
    }
    // Escaping may fault, so it is done before the writer's state changes.
    const std::wstring escaped = EscapeAttribute(value);
    m_attributes.push_back(name);
    m_text += L' ';
    m_text += name;
    m_text += L"=\"";
    m_text += escaped;
    m_text += L'"';
}

void CXmlWriter::Attribute(const std::wstring& name, long value)
{
    AddAttribute(name, std::to_wstring(value));
}

void CXmlWriter::CloseStartTag()
{
    if (!m_startTagOpen) Fault(TQSI_E_BADREQUEST, L"CloseStartTag without an open start tag");
    EndOpenStartTag();
}

void CXmlWriter::AddText(const std::wstring& text)
{
    const std::wstring escaped = EscapeText(text);
    BeginContent(L"AddText");
    m_text += escaped;
}

void CXmlWriter::AddRawXml(const std::wstring& xml)
{
    BeginContent(L"AddRawXml");
    // Nothing is escaped or checked, so the caller must supply balanced markup.
    m_text += xml;
}

// Writes a complete element, such as <Id>a&amp;b</Id> for "a&b". It never enters m_open, so it
// needs no EndElement.
void CXmlWriter::AddValueElement(const std::wstring& name, const std::wstring& value)
{
    CheckName(name, L"element");
    const std::wstring escaped = EscapeText(value);
    BeginContent(L"AddValueElement");
    m_text += L'<' + name + L'>' + escaped + L"</" + name + L'>';
}

void CXmlWriter::EndElement(const std::wstring& name)
{
    if (m_open.empty()) Fault(TQSI_E_BADREQUEST, L"EndElement \"" + name + L"\" without an open element");
    if (m_open.back() != name) {
        Fault(TQSI_E_BADREQUEST, L"EndElement \"" + name + L"\" does not match the open element \"" + m_open.back() + L"\"");
    }
    // An element without content becomes <A/>. After AddText, even with empty text, the start tag
    // is closed and the result is <A></A>.
    if (m_startTagOpen) {
        m_text += L"/>";
        m_startTagOpen = false;
        m_attributes.clear();
    } else {
        m_text += L"</" + name + L'>';
    }
    m_open.pop_back();
    // Ending the outermost element finishes the document; StartElement then refuses a second root.
    if (m_open.empty()) m_rootClosed = true;
}
