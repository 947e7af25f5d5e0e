// answerrows.cpp: a forward-only reader of the contents answers.
#include "answerrows.h"

#include <cwchar>
#include <cwctype>

namespace {

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// A name runs up to white space, a tag delimiter, a quote or a null. Other characters pass, so
// prefixes with a colon stay part of the name.
bool IsNameChar(wchar_t c)
{
    return !IsSpace(c) && c != L'/' && c != L'>' && c != L'=' && c != L'<' && c != L'"' && c != L'\'' && c != 0;
}

// Code points from 0x10000 up become a UTF-16 surrogate pair. For 0x1F600 the remainder is 0xF600,
// which gives 0xD83D and then 0xDE00.
void AppendCodePoint(std::wstring& out, unsigned long code)
{
    if (code < 0x10000) {
        out += static_cast<wchar_t>(code);
    } else {
        code -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (code >> 10));
        out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    }
}

// Keeps pointers into the caller's string, which must outlive the reader and stay unchanged. m_at
// moves forward and never passes m_end.
class Reader
{
public:
    explicit Reader(const std::wstring& xml) : m_at(xml.c_str()), m_end(xml.c_str() + xml.size()) {}

    struct Attribute
    {
        std::wstring name, value;
    };
    struct Tag
    {
        std::wstring name;
        std::vector<Attribute> attributes;
        bool empty = false; // <name/>
        bool end = false;   // </name>
    };

    // The next start or end tag, skipping text, comments, processing
    // instructions, CDATA sections and a document type; false at the end of
    // the text or at a fault (Failed() then says so).
    bool NextTag(Tag& tag)
    {
        for (;;) {
            while (m_at < m_end && *m_at != L'<') ++m_at;
            if (m_at >= m_end) return false;
            // The order matters: the bare "<!" also matches comments and CDATA sections, so it
            // comes last. Tried earlier, it would end a comment at the first '>' inside it.
            if (Skip(L"<!--", L"-->") || Skip(L"<?", L"?>") || Skip(L"<![CDATA[", L"]]>") || Skip(L"<!", L">")) {
                if (m_failed) return false;
                continue;
            }
            return ReadTag(tag);
        }
    }
    bool Failed() const { return m_failed; }

private:
    // The length is compared first, so the comparison never reads past m_end.
    bool Starts(const wchar_t* text) const
    {
        const size_t length = wcslen(text);
        return static_cast<size_t>(m_end - m_at) >= length && wmemcmp(m_at, text, length) == 0;
    }

    // The result tells whether the opening text was there, not whether the closing one was found.
    // An unterminated section sets m_failed and still returns true, so the caller has to check
    // m_failed.
    bool Skip(const wchar_t* open, const wchar_t* close)
    {
        if (!Starts(open)) return false;
        m_at += wcslen(open);
        const size_t length = wcslen(close);
        while (m_at < m_end && !Starts(close)) ++m_at;
        if (m_at >= m_end) {
            m_failed = true;
        } else {
            m_at += length;
        }
        return true;
    }

    void SkipSpace()
    {
        while (m_at < m_end && IsSpace(*m_at)) ++m_at;
    }

    bool ReadName(std::wstring& name)
    {
        const wchar_t* start = m_at;
        while (m_at < m_end && IsNameChar(*m_at)) ++m_at;
        name.assign(start, m_at);
        return !name.empty();
    }

    bool Fail()
    {
        m_failed = true;
        return false;
    }

    // An attribute value up to its closing quote, entities replaced and
    // white space characters read as spaces, as an XML parser reads them.
    bool ReadValue(std::wstring& value)
    {
        if (m_at >= m_end || (*m_at != L'"' && *m_at != L'\'')) return Fail();
        const wchar_t quote = *m_at++;
        value.clear();
        while (m_at < m_end && *m_at != quote) {
            const wchar_t c = *m_at++;
            if (c == L'<') return Fail();
            if (c == L'&') {
                // Replaced characters go straight into the value, so a line feed written as a
                // character reference stays a line feed, while a literal one becomes a space.
                if (!ReadEntity(value)) return Fail();
            } else if (c == L'\r' && m_at < m_end && *m_at == L'\n') {
                // one line end, one space
            } else {
                value += IsSpace(c) ? L' ' : c;
            }
        }
        if (m_at >= m_end) return Fail();
        ++m_at;
        return true;
    }

    bool ReadEntity(std::wstring& out)
    {
        // m_at stands just after the ampersand. The search gives up after 12 characters, so a
        // stray ampersand does not scan the rest of the answer.
        const wchar_t* semicolon = m_at;
        while (semicolon < m_end && *semicolon != L';' && semicolon - m_at < 12) ++semicolon;
        if (semicolon >= m_end || *semicolon != L';') return false;
        const std::wstring name(m_at, semicolon);
        m_at = semicolon + 1;
        if (name == L"lt") out += L'<';
        else if (name == L"gt") out += L'>';
        else if (name == L"amp") out += L'&';
        else if (name == L"quot") out += L'"';
        else if (name == L"apos") out += L'\'';
        else if (name.size() > 1 && name[0] == L'#') {
            const bool hex = name[1] == L'x';
            wchar_t* stop = nullptr;
            // "#x41" is read from its third character in base 16 and "#65" from its second in base
            // 10; both give 65. Digits must reach the end of the name. Code 0 also covers a
            // reference without digits, and it would end a stored text early.
            const unsigned long code = wcstoul(name.c_str() + (hex ? 2 : 1), &stop, hex ? 16 : 10);
            if (!stop || *stop != 0 || code == 0 || code > 0x10FFFF) return false;
            AppendCodePoint(out, code);
        } else {
            return false;
        }
        return true;
    }

    bool ReadTag(Tag& tag)
    {
        ++m_at; // '<'
        // The caller passes the same Tag again and again, so what the previous tag left is reset
        // here.
        tag.attributes.clear();
        tag.empty = false;
        tag.end = m_at < m_end && *m_at == L'/';
        if (tag.end) ++m_at;
        if (!ReadName(tag.name)) return Fail();
        for (;;) {
            SkipSpace();
            if (m_at >= m_end) return Fail();
            if (*m_at == L'>') {
                ++m_at;
                return true;
            }
            if (tag.end) return Fail();
            if (*m_at == L'/') {
                if (m_at + 1 >= m_end || m_at[1] != L'>') return Fail();
                m_at += 2;
                tag.empty = true;
                return true;
            }
            Attribute attribute;
            if (!ReadName(attribute.name)) return Fail();
            SkipSpace();
            if (m_at >= m_end || *m_at != L'=') return Fail();
            ++m_at;
            SkipSpace();
            // ReadValue has already set m_failed when it returns false.
            if (!ReadValue(attribute.value)) return false;
            tag.attributes.push_back(std::move(attribute));
        }
    }

    const wchar_t* m_at;
    const wchar_t* m_end;
    bool m_failed = false;
};

// Null means the attribute is absent, which differs from an empty value. The pointer leads into
// the tag and holds until the next NextTag call refills it.
const std::wstring* Find(const Reader::Tag& tag, const wchar_t* name)
{
    for (const Reader::Attribute& attribute : tag.attributes) {
        if (attribute.name == name) return &attribute.value;
    }
    return nullptr;
}

// Returns an offset because a growing text may move in memory. A missing attribute is kept as an
// empty text, so the field still has a valid offset. After "Pump" at 0, the next text starts at 5.
unsigned Keep(AnswerRows& out, const std::wstring* text)
{
    const unsigned offset = static_cast<unsigned>(out.text.size());
    if (text) out.text += *text;
    out.text += L'\0';
    return offset;
}

} // namespace

bool ReadAnswerRows(const std::wstring& xml, const wchar_t* rootTag, const wchar_t* rowTag, AnswerRows& out)
{
    out = AnswerRows();
    // Room for the texts: a row's texts are a fraction of its answer.
    out.text.reserve(xml.size() / 3);
    Reader reader(xml);
    Reader::Tag tag;
    // Names of the elements now open. Its size is the depth of the next start tag: 0 for the root,
    // 1 for a row, 2 for a child of a row.
    std::vector<std::wstring> open;
    bool rootSeen = false, rowOpen = false, described = false;
    const std::wstring empty;
    while (reader.NextTag(tag)) {
        if (tag.end) {
            // The comma expression empties the result before returning false, so no partial rows
            // reach the caller.
            if (open.empty() || open.back() != tag.name) return (out = AnswerRows(), false);
            open.pop_back();
            if (open.size() == 1 && rowOpen) rowOpen = false;
            continue;
        }
        if (open.empty()) {
            if (rootSeen || tag.name != rootTag) return (out = AnswerRows(), false);
            rootSeen = true;
        } else if (open.size() == 1 && tag.name == rowTag) {
            AnswerRow row;
            const std::wstring* oid = Find(tag, L"OID");
            row.id = oid ? wcstol(oid->c_str(), nullptr, 10) : 0;
            row.name = Keep(out, Find(tag, L"Name"));
            row.objectClass = Keep(out, Find(tag, L"Class"));
            const std::wstring* pipe = Find(tag, L"IsPipe");
            row.isPipe = pipe && *pipe == L"True";
            row.isDocument = tag.name == L"Document";
            row.folderId = Keep(out, Find(tag, L"FolderOID"));
            // Must stay the last text kept for the row, because a description found later takes
            // its place.
            row.description = Keep(out, &empty);
            out.rows.push_back(row);
            // A self-closing row has no children. Left open, it would claim the attributes inside
            // the next sibling element.
            rowOpen = !tag.empty;
            described = false;
        } else if (open.size() == 2 && rowOpen && !described && tag.name == L"Attribute") {
            const std::wstring* name = Find(tag, L"Name");
            if (name && *name == L"Description") {
                described = true;
                AnswerRow& row = out.rows.back();
                // With the empty text at offset 30, the block shrinks from 31 to 30 characters and
                // the value is written from 30. A second replacement would cut off the first one's
                // terminator, which described prevents.
                out.text.pop_back(); // the empty description is the last text kept
                row.description = Keep(out, Find(tag, L"Value"));
            }
        }
        if (!tag.empty) open.push_back(tag.name);
    }
    // NextTag also returns false at a fault, and an answer cut off between tags shows only as
    // elements still open.
    if (reader.Failed() || !rootSeen || !open.empty()) return (out = AnswerRows(), false);
    // A document without a description is described by its folder.
    for (AnswerRow& row : out.rows) {
        if (*out.At(row.description) == 0 && *out.At(row.folderId) != 0) {
            // Built as a separate string first, since Keep may move the block that At points into.
            // The condition looks at the two texts, not at isDocument.
            const std::wstring description = L"in folder " + std::wstring(out.At(row.folderId));
            row.description = Keep(out, &description);
        }
    }
    // Gives back what the reserve overestimated; the offsets stay valid.
    out.text.shrink_to_fit();
    return true;
}
