/*
 * Parses XML bytes by hand, looking one byte ahead, and fills an XmlStore with elements,
 * attributes, texts, CDATA sections and comments in document order. The two functions at the end
 * settle the encoding, wrap the input in a Source and run Reader::Document once. Document reads
 * what precedes the root, passes the root to Element and then checks what follows it. The readers
 * for tags, comments, CDATA, instructions and entities start just after their opening characters
 * and stop just after their closing ones, so each caller must consume exactly that opening first.
 * A false result goes straight up to the caller, and parsing does not resume after it.
 */
#include "xmlreader.h"

#include "inputfile.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// The bytes to read: a file in chunks, or a text converted to UTF-8 once.
class Source
{
public:
    explicit Source(HANDLE file) : m_file(file), m_buffer(1u << 20, '\0') {}
    // Takes m_length from m_buffer, not from the moved-from parameter; this relies on m_buffer
    // being declared before m_length, as members are initialised in declaration order.
    explicit Source(std::string text) : m_buffer(std::move(text)), m_length(m_buffer.size()) {}

    // Answers 0 to 255, or -1 when no byte is left. The cast to unsigned char keeps a byte such as
    // 0xFF from turning into -1 and looking like the end.
    int Peek()
    {
        if (m_at == m_length && !Fill()) return -1;
        return static_cast<unsigned char>(m_buffer[m_at]);
    }
    int Get()
    {
        if (m_at == m_length && !Fill()) return -1;
        return static_cast<unsigned char>(m_buffer[m_at++]);
    }
    // Tells a read error from a true end of file, since Peek and Get answer -1 for both. Document
    // asks once the root is complete; before that, -1 already means refusal.
    bool Failed() const noexcept { return m_failed; }

private:
    bool Fill()
    {
        // A text source has no file, so its one buffer is all there is and running out of it is
        // the end.
        if (m_file == INVALID_HANDLE_VALUE) return false;
        DWORD read = 0;
        if (!ReadFile(m_file, m_buffer.data(), static_cast<DWORD>(m_buffer.size()), &read, nullptr)) m_failed = true;
        // The new chunk overwrites the old one, so nothing may point into the buffer across a Peek
        // or Get. The readers copy what they keep into their own strings.
        m_at = 0;
        m_length = read;
        return read > 0;
    }

    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::string m_buffer;
    size_t m_at = 0, m_length = 0;
    bool m_failed = false;
};

// The end marker -1 is not blank, nor is it a name character below, so loops that skip or collect
// while these hold also stop at the end of the input.
bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Letters are ASCII only: a name starting with a byte of 0x80 or more is refused. The colon counts
// as a name character, so a prefixed name is kept whole, prefix included.
bool IsNameStart(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool IsNameChar(int c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Expects a code that IsXmlChar has accepted. For example 0xE9 takes two bytes: 0xE9 >> 6 is 3,
// giving C3, and the low six bits are 0x29, giving A9.
void AppendUtf8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The ranges leave out most control characters, the surrogates D800 to DFFF, and FFFE and FFFF.
// They hold for raw characters and for numeric references alike.
bool IsXmlChar(unsigned long code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

class Reader
{
public:
    Reader(Source& source, XmlStore& store) : m_in(source), m_store(store) {}

    bool Document()
    {
        if (m_in.Peek() == 0xEF) {
            if (m_in.Get() != 0xEF || m_in.Get() != 0xBB || m_in.Get() != 0xBF) return false;
        }
        // Stays true until one comment or instruction has been read, so that an XML declaration
        // coming after either is refused.
        bool first = true;
        for (;;) {
            SkipBlanks();
            const int c = m_in.Get();
            if (c == -1) return false; // no root
            if (c != '<') return false;
            // Only peeked, because for the root this byte is the first letter of its name, which
            // StartTag must still read. After the root an element is refused anyway, so the loop
            // there uses Get.
            const int next = m_in.Peek();
            if (next == '?') {
                m_in.Get();
                if (!Instruction(first)) return false;
            } else if (next == '!') {
                m_in.Get();
                if (!Comment()) return false;
            } else {
                if (!Element()) return false;
                break;
            }
            first = false;
        }
        // After the root: blanks, comments and instructions only.
        for (;;) {
            SkipBlanks();
            const int c = m_in.Get();
            if (c == -1) return !m_in.Failed();
            if (c != '<') return false;
            const int next = m_in.Get();
            if (next == '?') {
                if (!Instruction(false)) return false;
            } else if (next == '!') {
                if (!Comment()) return false;
            } else {
                return false;
            }
        }
    }

private:
    void SkipBlanks()
    {
        while (IsBlank(m_in.Peek())) m_in.Get();
    }

    // After "<?": the declaration (first thing only, UTF-8 or no encoding
    // named) or an instruction, skipped.
    bool Instruction(bool first)
    {
        std::string name;
        if (!Name(name)) return false;
        std::string body;
        for (;;) {
            const int c = m_in.Get();
            if (c == -1) return false;
            if (c == '?' && m_in.Peek() == '>') {
                m_in.Get();
                break;
            }
            body += static_cast<char>(c);
        }
        // Setting bit 0x20 lowers ASCII letters, so "XML" or "Xml" also gets here and is refused
        // by the exact comparison that follows.
        if (name.size() == 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l') {
            if (!first || name != "xml") return false;
            const size_t encoding = body.find("encoding");
            if (encoding == std::string::npos) return true;
            const size_t quote = body.find_first_of("\"'", encoding);
            if (quote == std::string::npos) return false;
            const size_t close = body.find(body[quote], quote + 1);
            if (close == std::string::npos) return false;
            std::string value = body.substr(quote + 1, close - quote - 1);
            // Makes the comparison independent of case, so "UTF-8" and "utf-8" both pass.
            for (char& c : value) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            return value == "utf-8" || value == "utf8";
        }
        return true;
    }

    // After "<!": a comment; anything else (a document type, a CDATA
    // section outside the root) is left to MSXML.
    bool Comment(std::string* kept = nullptr)
    {
        if (m_in.Get() != '-' || m_in.Get() != '-') return false;
        int dashes = 0;
        std::string text;
        for (;;) {
            const int c = m_in.Get();
            if (c == -1) return false;
            // Tested before the refusal of "--", since the closing ">" is the one character
            // allowed after two dashes. The count starts after the opening, so "<!-->" does not
            // close itself.
            if (c == '>' && dashes >= 2) {
                // The two dashes of the closing mark were collected before it was recognised, so
                // they are cut off here.
                if (kept) *kept = text.substr(0, text.size() - 2);
                return true;
            }
            if (dashes >= 2) return false; // "--" inside a comment
            dashes = c == '-' ? dashes + 1 : 0;
            if (kept) {
                if (c == '\r') {
                    if (m_in.Peek() == '\n') m_in.Get();
                    text += '\n';
                } else if (!Char(c, text)) {
                    return false;
                }
            }
        }
    }

    // Entered after "<![" with `text` empty. Brackets are collected as they come and two are
    // removed at the end: "a]]]>" counts three, and cutting two leaves "a]".
    bool CData(std::string& text)
    {
        for (const char expected : std::string("CDATA[")) {
            if (m_in.Get() != expected) return false;
        }
        int brackets = 0;
        for (;;) {
            const int c = m_in.Get();
            if (c == -1) return false;
            if (c == '>' && brackets >= 2) {
                text.resize(text.size() - 2);
                return true;
            }
            brackets = c == ']' ? brackets + 1 : 0;
            if (!Char(c, text)) return false;
        }
    }

    // Leaves the first byte after the name unread for the caller, which decides whether a blank,
    // "=", ">" or "/" may stand there.
    bool Name(std::string& name)
    {
        name.clear();
        if (!IsNameStart(m_in.Peek())) return false;
        while (IsNameChar(m_in.Peek())) name += static_cast<char>(m_in.Get());
        return true;
    }

    // One character `c` of text or value (its first byte), checked and kept.
    bool Char(int c, std::string& out)
    {
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            out += static_cast<char>(c);
            return true;
        }
        int more = 0;
        unsigned long code = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            code = static_cast<unsigned long>(c & 0x1F);
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            code = static_cast<unsigned long>(c & 0x0F);
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            code = static_cast<unsigned long>(c & 0x07);
        } else {
            return false;
        }
        for (int i = 0; i < more; ++i) {
            const int next = m_in.Get();
            // This also catches an input that ends inside a character: -1 & 0xC0 is 0xC0, not
            // 0x80.
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | static_cast<unsigned long>(next & 0x3F);
        }
        // The least code that needs each number of following bytes, indexed by `more`. It refuses
        // overlong forms: C0 80 decodes to 0, which is below 0x80.
        static const unsigned long kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[more] || !IsXmlChar(code)) return false;
        AppendUtf8(out, code);
        return true;
    }

    // After "&".
    bool Entity(std::string& out)
    {
        std::string name;
        for (;;) {
            const int c = m_in.Get();
            if (c == ';') break;
            // Bounds how far a stray "&" is followed: a name may reach 11 characters, enough for
            // "#x10FFFF" with a few leading zeros.
            if (c == -1 || name.size() > 10) return false;
            name += static_cast<char>(c);
        }
        if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "amp") out += '&';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            if (name.size() == (hex ? 2u : 1u)) return false;
            unsigned long code = 0;
            for (size_t i = hex ? 2 : 1; i < name.size(); ++i) {
                const char d = name[i];
                int digit = -1;
                if (d >= '0' && d <= '9') digit = d - '0';
                else if (hex && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
                // Checking `code` before it grows keeps the arithmetic within 32 bits: the largest
                // value let through, 0x10FFFF, becomes at most 0x10FFFFF. IsXmlChar then refuses
                // what is still too large.
                if (digit < 0 || code > 0x10FFFF) return false;
                code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
            }
            if (!IsXmlChar(code)) return false;
            AppendUtf8(out, code);
        } else {
            return false;
        }
        return true;
    }

    // White space typed in the value becomes a space, and CR LF becomes a single one. A reference
    // such as "&#10;" goes through Entity instead and keeps its line feed.
    bool AttributeValue(std::string& value)
    {
        value.clear();
        const int quote = m_in.Get();
        if (quote != '"' && quote != '\'') return false;
        for (;;) {
            const int c = m_in.Get();
            if (c == quote) return true;
            if (c == -1 || c == '<') return false;
            if (c == '&') {
                if (!Entity(value)) return false;
            } else if (c == '\r') {
                if (m_in.Peek() == '\n') m_in.Get();
                value += ' ';
            } else if (c == '\n' || c == '\t') {
                value += ' ';
            } else if (!Char(c, value)) {
                return false;
            }
        }
    }

    // After "<": the start tag; its attributes set. `empty` when it ends with "/>".
    bool StartTag(uint32_t parent, uint32_t& element, bool& empty)
    {
        if (!Name(m_name)) return false;
        // The element enters the store before its attributes are read, because they are set on its
        // number. Interning the name now also frees m_name for the attribute names.
        element = m_store.AddElement(parent, m_store.InternUtf8(m_name));
        for (;;) {
            const bool blank = IsBlank(m_in.Peek());
            SkipBlanks();
            const int c = m_in.Get();
            if (c == '>') {
                empty = false;
                return true;
            }
            if (c == '/') {
                empty = true;
                return m_in.Get() == '>';
            }
            // Attributes must be separated by white space: a="1"b="2" is refused at the b.
            if (!blank || !IsNameStart(c)) return false;
            m_name.assign(1, static_cast<char>(c));
            while (IsNameChar(m_in.Peek())) m_name += static_cast<char>(m_in.Get());
            SkipBlanks();
            if (m_in.Get() != '=') return false;
            SkipBlanks();
            if (!AttributeValue(m_value)) return false;
            // Names are compared by their interned numbers, so a repeated attribute is found
            // before SetAttribute is reached.
            const uint32_t name = m_store.InternUtf8(m_name);
            if (m_store.FindAttribute(element, name)) return false; // doubled
            m_store.SetAttribute(element, name, m_value);
        }
    }

    // Drops a run made only of white space, but stores any other run whole: " x " keeps its outer
    // blanks. It always leaves `text` empty, which the CDATA and comment readers rely on as they
    // append to the same string.
    void FlushText(uint32_t element, std::string& text)
    {
        bool blank = true;
        for (const char c : text) {
            if (!IsBlank(c)) {
                blank = false;
                break;
            }
        }
        if (!blank) m_store.AddText(element, text);
        text.clear();
    }

    // After the root's "<": the root and everything in it, without recursion.
    bool Element()
    {
        uint32_t root = kNoNode;
        bool empty = false;
        if (!StartTag(kNoNode, root, empty)) return false;
        if (empty) return true;
        // The stack of open elements, innermost last. Nesting depth costs vector entries rather
        // than call stack, and the root is finished when the stack is empty.
        std::vector<uint32_t> open{root};
        std::string text;
        while (!open.empty()) {
            const int c = m_in.Get();
            if (c == -1) return false;
            if (c == '&') {
                if (!Entity(text)) return false;
                continue;
            }
            if (c == '\r') {
                if (m_in.Peek() == '\n') m_in.Get();
                text += '\n';
                continue;
            }
            if (c != '<') {
                // A raw "]]>" is not allowed in character data. Written as "]]&gt;" it passes,
                // since Entity appends the ">" without coming here.
                if (c == '>' && text.size() >= 2 && text.compare(text.size() - 2, 2, "]]") == 0) return false;
                if (!Char(c, text)) return false;
                continue;
            }
            const int next = m_in.Peek();
            if (next == '/') {
                m_in.Get();
                // Must come before the pop, so that the pending text goes to the element being
                // closed and not to its parent.
                FlushText(open.back(), text);
                if (!Name(m_name) || m_store.NameOf(m_store.Node(open.back()).name) != Utf16(m_name)) return false;
                SkipBlanks();
                if (m_in.Get() != '>') return false;
                open.pop_back();
            } else if (next == '!') {
                m_in.Get();
                if (m_in.Peek() == '[') {
                    m_in.Get();
                    FlushText(open.back(), text);
                    if (!CData(text)) return false;
                    // Added directly instead of through FlushText, so a CDATA section of blanks is
                    // kept; comments are stored the same way, even empty ones.
                    m_store.AddText(open.back(), text, kCDataName);
                    text.clear();
                } else {
                    FlushText(open.back(), text);
                    if (!Comment(&text)) return false;
                    m_store.AddText(open.back(), text, kCommentName);
                    text.clear();
                }
            } else if (next == '?') {
                m_in.Get();
                // The pending text is not flushed here, so the text on both sides of an
                // instruction becomes one run.
                if (!Instruction(false)) return false;
            } else {
                FlushText(open.back(), text);
                uint32_t child = kNoNode;
                if (!StartTag(open.back(), child, empty)) return false;
                // An element written as "<b/>" has no end tag to wait for, so it never goes on the
                // stack and the text after it belongs to its parent.
                if (!empty) open.push_back(child);
            }
        }
        return true;
    }

    Source& m_in;
    XmlStore& m_store;
    // Scratch strings overwritten by each tag and attribute; a name must be interned or compared
    // before the next one is read.
    std::string m_name, m_value;
};

} // namespace

bool ReadXmlFile(const std::wstring& path, XmlStore& store)
{
    InputFile file(path);
    if (file.Get() == INVALID_HANDLE_VALUE) return false;
    // UTF-16 files (a byte order mark FF FE or FE FF) go to MSXML.
    unsigned char head[2] = {};
    DWORD read = 0;
    if (!ReadFile(file.Get(), head, 2, &read, nullptr)) return false;
    if (read == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) return false;
    // Goes back over the bytes read for the check, which Document needs to see. An empty file
    // passes the check and is refused there for having no root.
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    Source source(file.Get());
    return Reader(source, store).Document();
}

bool ReadXmlText(const std::wstring& text, XmlStore& store)
{
    // A declaration naming an encoding other than UTF-16 does not fit a
    // UTF-16 text: MSXML refuses it, and so does the reader (it reads the
    // text as UTF-8 and wants UTF-8 or nothing named; "UTF-16" is accepted).
    std::string utf8 = Utf8(text);
    if (utf8.compare(0, 5, "<?xml") == 0) {
        const size_t close = utf8.find("?>");
        if (close == std::string::npos) return false;
        const std::string declaration = utf8.substr(0, close);
        const size_t name = declaration.find("encoding");
        if (name != std::string::npos) {
            if (declaration.find("16", name) == std::string::npos) return false;
            // Blanked because Instruction would refuse any encoding but UTF-8; Document then skips
            // the spaces. A declaration that names no encoding is left for Instruction to read.
            utf8.replace(0, close + 2, close + 2, ' ');
        }
    }
    Source source(std::move(utf8));
    return Reader(source, store).Document();
}
