/*
 * Turns the text of a request into an XML tree and attribute text into typed values. Root and
 * Envelope go through Parsed, which loads the text on first use and keeps the document, and then
 * check the element names. ParseLong and ParseDouble report failure through their result and write
 * the output only on success, while RequireLong, RequireText, ReadBool and ParseIdList raise
 * TQSI_E_BADREQUEST.
 */
#include "request.h"

#include "fault.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

XmlNode CRequest::Parsed() const
{
    if (!m_document) {
        if (!m_text || m_text->empty()) Fault(TQSI_E_BADREQUEST, m_method + L" needs a request, and none was sent");
        auto document = std::make_shared<XmlDocument>();
        if (std::optional<std::wstring> failure = document->LoadText(*m_text)) {
            Fault(TQSI_E_BADREQUEST, L"The request of " + m_method + L" is not well-formed XML: " + *failure);
        }
        // Kept only after a successful load, so malformed text is refused again on a later call
        // instead of leaving a half-filled document behind.
        m_document = document;
    }
    return m_document->Root();
}

XmlNode CRequest::Root(const wchar_t* name) const
{
    XmlNode root = Parsed();
    if (root.Name() != name) {
        Fault(TQSI_E_BADREQUEST, m_method + L" expects a \"" + name + L"\" element, not \"" + root.Name() + L"\"");
    }
    return root;
}

XmlNode CRequest::Envelope(const wchar_t* name) const
{
    XmlNode root = Root(L"XMLMessage");
    std::vector<XmlNode> children = root.Children();
    if (children.size() != 1 || children[0].Name() != name) {
        Fault(TQSI_E_BADREQUEST, m_method + L" expects one \"" + name + L"\" element inside \"XMLMessage\"");
    }
    return children[0];
}

bool ParseLong(const std::wstring& text, long& value)
{
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // reject a good number.
    errno = 0;
    // Parsed in the wider type because long has 32 bits on Windows: 2147483648 converts here and
    // then fails the LONG_MAX test instead of being cut off.
    const long long parsed = wcstoll(start, &end, 10);
    if (end == start || errno == ERANGE || parsed < LONG_MIN || parsed > LONG_MAX) return false;
    while (*end && iswspace(*end)) ++end;
    if (*end) return false;
    value = static_cast<long>(parsed);
    return true;
}

bool ParseDouble(const std::wstring& text, double& value)
{
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    const double parsed = wcstod(start, &end);
    // wcstod reports overflow as an infinity and accepts the words inf and nan, all of which are
    // turned away here. Empty text ends where it started and fails too.
    if (end == start || !std::isfinite(parsed)) return false;
    while (*end && iswspace(*end)) ++end;
    if (*end) return false;
    value = parsed;
    return true;
}

std::wstring FormatNumber(double value)
{
    wchar_t text[32];
    // Keeps six significant digits: 0.30000000000000004 becomes 0.3, and 1234567 becomes
    // 1.23457e+06.
    swprintf(text, 32, L"%.6g", value);
    return text;
}

long RequireLong(const XmlNode& element, const wchar_t* name)
{
    std::optional<std::wstring> text = element.Attr(name);
    if (!text) Fault(TQSI_E_BADREQUEST, L"\"" + element.Name() + L"\" has no \"" + name + L"\" attribute");
    long value = 0;
    if (!ParseLong(*text, value)) {
        Fault(TQSI_E_BADREQUEST, L"\"" + element.Name() + L"\" attribute \"" + name + L"\" is not a number: \"" +
                                     *text + L"\"");
    }
    return value;
}

std::wstring RequireText(const XmlNode& element, const wchar_t* name)
{
    std::optional<std::wstring> text = element.Attr(name);
    // Only absence is refused; an attribute that is present but empty is returned as empty text.
    if (!text) Fault(TQSI_E_BADREQUEST, L"\"" + element.Name() + L"\" has no \"" + name + L"\" attribute");
    return *text;
}

std::wstring OptionalText(const XmlNode& element, const wchar_t* name)
{
    return element.AttrOr(name);
}

bool TextIsTrue(const std::wstring& text)
{
    // -1 is the numeric value of VARIANT_TRUE, so a COM boolean written as a number is understood.
    return _wcsicmp(text.c_str(), L"true") == 0 || text == L"1" || text == L"-1";
}

bool ReadBool(const XmlNode& element, const wchar_t* name, bool fallback)
{
    std::optional<std::wstring> text = element.Attr(name);
    // An empty attribute counts as absent. Text that is neither true nor false, such as "yes",
    // raises an error rather than taking the fallback.
    if (!text || text->empty()) return fallback;
    if (TextIsTrue(*text)) return true;
    if (_wcsicmp(text->c_str(), L"false") == 0 || *text == L"0") return false;
    Fault(TQSI_E_BADREQUEST, L"\"" + element.Name() + L"\" attribute \"" + name + L"\" is not a yes-or-no value: \"" +
                                 *text + L"\"");
}

// Splits at commas and semicolons only, so blanks inside a name survive: " North Sea ; ,B" gives
// "North Sea" and "B". Leading blanks are skipped while current is empty, flush trims trailing
// ones, and empty pieces are dropped.
std::vector<std::wstring> SplitNames(const std::wstring& text)
{
    std::vector<std::wstring> names;
    std::wstring current;
    auto flush = [&] {
        while (!current.empty() && iswspace(current.back())) current.pop_back();
        if (!current.empty()) names.push_back(current);
        current.clear();
    };
    for (wchar_t c : text) {
        if (c == L',' || c == L';') {
            flush();
        } else if (!current.empty() || !iswspace(c)) {
            current += c;
        }
    }
    // The last name has no separator after it, so it is still in current.
    flush();
    return names;
}

// Turns separators into blanks and reads word by word: "3, 4;5" gives 3, 4 and 5 in that order,
// with duplicates kept. Empty text gives an empty list, and one malformed word refuses the whole
// list.
std::vector<long> ParseIdList(const std::wstring& text, const wchar_t* what)
{
    std::vector<long> ids;
    std::wstring spaced = text;
    for (wchar_t& c : spaced) {
        if (c == L',' || c == L';') c = L' ';
    }
    const wchar_t* p = spaced.c_str();
    while (*p) {
        while (*p && iswspace(*p)) ++p;
        if (!*p) break;
        const wchar_t* start = p;
        while (*p && !iswspace(*p)) ++p;
        long value = 0;
        const std::wstring word(start, p);
        if (!ParseLong(word, value)) Fault(TQSI_E_BADREQUEST, std::wstring(what) + L" holds \"" + word + L"\", not an identifier");
        ids.push_back(value);
    }
    return ids;
}
