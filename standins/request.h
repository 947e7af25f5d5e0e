// A request as a stand-in service reads it: the text the call object sent,
// parsed on demand, and readers for its attributes that raise
// TQSI_E_BADREQUEST when a value is missing or malformed.
#pragma once

#include "xmldom.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRequest
{
public:
    CRequest(std::wstring method, std::optional<std::wstring> text)
        : m_method(std::move(method)), m_text(std::move(text)) {}

    const std::wstring& Method() const noexcept { return m_method; }
    const std::optional<std::wstring>& Text() const noexcept { return m_text; }

    // The request's root element, which must be named `name`.
    XmlNode Root(const wchar_t* name) const;
    // The root element of a request whose element name the client chooses.
    XmlNode AnyRoot() const { return Parsed(); }
    // The request element `name` inside an XMLMessage envelope.
    XmlNode Envelope(const wchar_t* name) const;

private:
    XmlNode Parsed() const;
    std::wstring m_method;
    std::optional<std::wstring> m_text;
    mutable std::shared_ptr<XmlDocument> m_document;
};

// Signed decimal, optional surrounding blanks, within 32 bits.
bool ParseLong(const std::wstring& text, long& value);
bool ParseDouble(const std::wstring& text, double& value);
std::wstring FormatNumber(double value);

long RequireLong(const XmlNode& element, const wchar_t* name);
std::wstring RequireText(const XmlNode& element, const wchar_t* name);
// A text attribute that may be absent (empty then).
std::wstring OptionalText(const XmlNode& element, const wchar_t* name);
// true/false, 1/0/-1, True/False in any case; `fallback` when absent.
bool ReadBool(const XmlNode& element, const wchar_t* name, bool fallback);
bool TextIsTrue(const std::wstring& text);
// Identifiers separated by blanks, commas or semicolons.
std::vector<long> ParseIdList(const std::wstring& text, const wchar_t* what);
std::vector<std::wstring> SplitNames(const std::wstring& text);
