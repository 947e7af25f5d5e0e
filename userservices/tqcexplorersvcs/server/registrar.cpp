#include "registrar.h"

#include "../core/checkedsize.h"

#include <cwctype>
#include <memory>

namespace {

enum class TokenKind { Word, Quoted, OpenBrace, CloseBrace, Equals, End };

struct Token
{
    TokenKind kind;
    std::wstring text;
};

// Splits the expanded text into tokens, one for each call of Next. At the end of the text it keeps
// answering End, so reading further does no harm.
class CScriptLexer
{
public:
    explicit CScriptLexer(const std::wstring& text) : m_text(text) {}

    // False when the text cannot be read (an unterminated quote).
    bool Next(Token& token)
    {
        while (m_pos < m_text.size() && iswspace(m_text[m_pos])) ++m_pos;
        token.text.clear();
        if (m_pos >= m_text.size()) {
            token.kind = TokenKind::End;
            return true;
        }
        if (m_text[m_pos] == L'\'') {
            // The kind is kept apart from the text, so a quoted '{' or '=' is plain text to the
            // parser and never structure.
            token.kind = TokenKind::Quoted;
            for (++m_pos; m_pos < m_text.size(); ++m_pos) {
                if (m_text[m_pos] != L'\'') {
                    token.text += m_text[m_pos];
                } else if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == L'\'') {
                    // Two quotes in a row stand for one inside the text: 'it''s' reads as it's.
                    token.text += L'\'';
                    ++m_pos;
                } else {
                    ++m_pos;
                    return true;
                }
            }
            return false;
        }
        // Tokens are separated by white space, so a replaced identifier in
        // braces stays one word.
        while (m_pos < m_text.size() && !iswspace(m_text[m_pos])) token.text += m_text[m_pos++];
        // A brace or equals sign is structure only when it stands alone between white space. HKCR{
        // without a space is one word and is then refused as an unknown root.
        token.kind = token.text == L"{"   ? TokenKind::OpenBrace
                     : token.text == L"}" ? TokenKind::CloseBrace
                     : token.text == L"=" ? TokenKind::Equals
                                          : TokenKind::Word;
        return true;
    }

private:
    // Only a reference is kept, so the text must outlive the lexer; Run holds both in the same
    // scope.
    const std::wstring& m_text;
    size_t m_pos = 0;
};

bool EqualsNoCase(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (towlower(a[i]) != towlower(b[i])) return false;
    }
    // Both texts must end together: val against value leaves the loop at index 3 with u still
    // unread, so they differ.
    return i == a.size() && !b[i];
}

// The one answer for an unreadable token, a syntax error, an unclosed percent sign and an unknown
// replacement name.
const HRESULT kBadScript = HRESULT_FROM_WIN32(ERROR_BADKEY);

// Owns one opened key and closes it on every way out. Receive does not close a key already held,
// so each object is filled once.
class CRegistryKey
{
public:
    CRegistryKey() = default;
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;
    ~CRegistryKey() { if (m_key) RegCloseKey(m_key); }
    HKEY Get() const { return m_key; }
    HKEY* Receive() { return &m_key; }

private:
    HKEY m_key = nullptr;
};

// The tree of one script, parsed before anything is written.
struct ScriptNode
{
    // ForceRemove clears the key with everything below it before registering, and removes it the
    // same way when unregistering. NoRemove matters only for unregistering: the key stays, but its
    // children are still processed.
    enum Flag { Plain, ForceRemove, NoRemove } flag = Plain;
    bool isValue = false; // "val name = ..."
    std::wstring name;
    // Tells a key given an empty default value, as in Name = s '', from a key whose script sets no
    // default value.
    bool hasData = false;
    std::wstring data;
    std::vector<std::unique_ptr<ScriptNode>> children;
};

// Reads the script into a tree; `m_token` is always the next unread token.
class CScriptParser
{
public:
    explicit CScriptParser(CScriptLexer& lexer) : m_lexer(lexer) {}

    // The whole script: one or more "ROOT { ... }" blocks.
    HRESULT ParseScript(std::vector<std::pair<HKEY, std::vector<std::unique_ptr<ScriptNode>>>>& roots)
    {
        if (!Read()) return kBadScript;
        while (m_token.kind != TokenKind::End) {
            const HKEY rootKey = m_token.kind == TokenKind::Word ? RootKey(m_token.text) : nullptr;
            // The reads depend on their order: after the last one, m_token is the first token
            // inside the braces, where ParseBlock expects to start.
            if (!rootKey || !Read() || m_token.kind != TokenKind::OpenBrace || !Read()) return kBadScript;
            roots.emplace_back(rootKey, std::vector<std::unique_ptr<ScriptNode>>());
            HRESULT hr = ParseBlock(roots.back().second);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }

private:
    bool Read() { return m_lexer.Next(m_token); }

    static HKEY RootKey(const std::wstring& name)
    {
        if (EqualsNoCase(name, L"HKCR") || EqualsNoCase(name, L"HKEY_CLASSES_ROOT")) return HKEY_CLASSES_ROOT;
        if (EqualsNoCase(name, L"HKLM") || EqualsNoCase(name, L"HKEY_LOCAL_MACHINE")) return HKEY_LOCAL_MACHINE;
        if (EqualsNoCase(name, L"HKCU") || EqualsNoCase(name, L"HKEY_CURRENT_USER")) return HKEY_CURRENT_USER;
        // An unknown root gives null, which ParseScript turns into a script error.
        return nullptr;
    }

    // The nodes up to and including the closing brace.
    HRESULT ParseBlock(std::vector<std::unique_ptr<ScriptNode>>& nodes)
    {
        for (;;) {
            // Reads past the brace, so the caller continues with the token after the block: a
            // sibling node, the outer closing brace, the next root or the end.
            if (m_token.kind == TokenKind::CloseBrace) return Read() ? S_OK : kBadScript;
            if (m_token.kind == TokenKind::End) return kBadScript;
            auto node = std::make_unique<ScriptNode>();
            HRESULT hr = ParseNode(*node);
            if (FAILED(hr)) return hr;
            nodes.push_back(std::move(node));
        }
    }

    HRESULT ParseNode(ScriptNode& node)
    {
        // Keywords count only when unquoted, so a key named val or NoRemove has to be quoted in
        // the script. At most one keyword is taken for each node.
        if (m_token.kind == TokenKind::Word) {
            if (EqualsNoCase(m_token.text, L"ForceRemove")) {
                node.flag = ScriptNode::ForceRemove;
                if (!Read()) return kBadScript;
            } else if (EqualsNoCase(m_token.text, L"NoRemove")) {
                node.flag = ScriptNode::NoRemove;
                if (!Read()) return kBadScript;
            } else if (EqualsNoCase(m_token.text, L"val")) {
                node.isValue = true;
                if (!Read()) return kBadScript;
            }
        }
        if (m_token.kind != TokenKind::Word && m_token.kind != TokenKind::Quoted) return kBadScript;
        node.name = m_token.text;
        if (!Read()) return kBadScript;

        // For val ThreadingModel = s 'Apartment' the node gets the name ThreadingModel and the
        // data Apartment. On a key, the same form sets its default value.
        if (m_token.kind == TokenKind::Equals) {
            // Only string values ("s") are used by our scripts.
            if (!Read() || m_token.kind != TokenKind::Word || !EqualsNoCase(m_token.text, L"s")) return kBadScript;
            if (!Read() || m_token.kind != TokenKind::Quoted) return kBadScript;
            node.hasData = true;
            node.data = m_token.text;
            if (!Read()) return kBadScript;
        } else if (node.isValue) {
            // A named value must state its data, even though removal uses only the name.
            return kBadScript;
        }
        // A brace after a named value is left unread; ParseBlock then takes it for the start of a
        // node, and ParseNode refuses it.
        if (m_token.kind == TokenKind::OpenBrace && !node.isValue) {
            if (!Read()) return kBadScript;
            return ParseBlock(node.children);
        }
        return S_OK;
    }

    CScriptLexer& m_lexer;
    Token m_token;
};

HRESULT FromWin32(LONG error)
{
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

// Missing keys and values are not a failure when removing.
HRESULT IgnoringMissing(LONG error)
{
    return error == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(error);
}

// The value's byte size, terminating zero included, is a DWORD: a text too
// long for it fails as out of memory (Run answers E_OUTOFMEMORY) instead of
// being stored cut. A string's size times its character size never
// overflows size_t.
HRESULT SetString(HKEY key, const wchar_t* name, const std::wstring& data)
{
    // With two-byte characters, abc gives (3 + 1) * 2 = 8 bytes.
    const DWORD bytes = CheckedSize<DWORD>((data.size() + 1) * sizeof(wchar_t));
    return FromWin32(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes));
}

HRESULT RegisterNodes(HKEY parent, const std::vector<std::unique_ptr<ScriptNode>>& nodes);
HRESULT UnregisterNodes(HKEY parent, const std::vector<std::unique_ptr<ScriptNode>>& nodes);

HRESULT RegisterNode(HKEY parent, const ScriptNode& node)
{
    // A value belongs to the key its block describes, which the caller holds open as parent.
    if (node.isValue) return SetString(parent, node.name.c_str(), node.data);
    if (node.flag == ScriptNode::ForceRemove) {
        // The old tree goes first, so entries of an earlier registration that the script no longer
        // lists do not survive.
        HRESULT hr = IgnoringMissing(RegDeleteTreeW(parent, node.name.c_str()));
        if (FAILED(hr)) return hr;
    }
    CRegistryKey key;
    HRESULT hr = FromWin32(RegCreateKeyExW(parent, node.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_READ | KEY_WRITE, nullptr, key.Receive(), nullptr));
    if (FAILED(hr)) return hr;
    if (node.hasData) {
        // A null name addresses the key's default value.
        hr = SetString(key.Get(), nullptr, node.data);
        if (FAILED(hr)) return hr;
    }
    return RegisterNodes(key.Get(), node.children);
}

HRESULT RegisterNodes(HKEY parent, const std::vector<std::unique_ptr<ScriptNode>>& nodes)
{
    for (const auto& node : nodes) {
        HRESULT hr = RegisterNode(parent, *node);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Removes what the script lists; a key goes only once nothing is left in it.
HRESULT UnregisterNode(HKEY parent, const ScriptNode& node)
{
    if (node.isValue) return IgnoringMissing(RegDeleteValueW(parent, node.name.c_str()));
    // The whole tree goes, including entries the script does not list, so the node's children need
    // no visit.
    if (node.flag == ScriptNode::ForceRemove) return IgnoringMissing(RegDeleteTreeW(parent, node.name.c_str()));
    {
        // This scope closes the key before RegDeleteKeyW below; with a handle still open the key
        // would only be marked for deletion and linger until the handle closed.
        CRegistryKey key;
        const LONG error = RegOpenKeyExW(parent, node.name.c_str(), 0, KEY_READ | KEY_WRITE, key.Receive());
        if (error == ERROR_FILE_NOT_FOUND) return S_OK;
        if (error != ERROR_SUCCESS) return FromWin32(error);
        // Children go first, because RegDeleteKeyW refuses a key that still has subkeys.
        HRESULT hr = UnregisterNodes(key.Get(), node.children);
        if (FAILED(hr)) return hr;
        // Leaving here also keeps the default value of a NoRemove key, even when the script sets
        // one.
        if (node.flag == ScriptNode::NoRemove) return S_OK;
        if (node.hasData) {
            hr = IgnoringMissing(RegDeleteValueW(key.Get(), nullptr));
            if (FAILED(hr)) return hr;
        }
        DWORD subkeys = 0;
        DWORD values = 0;
        hr = FromWin32(RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                        nullptr, nullptr, nullptr, nullptr));
        if (FAILED(hr)) return hr;
        // One subkey or value added by someone else keeps this key. Its parent then counts it as a
        // subkey and stays too, and so on upwards.
        if (subkeys || values) return S_OK;
    }
    return IgnoringMissing(RegDeleteKeyW(parent, node.name.c_str()));
}

HRESULT UnregisterNodes(HKEY parent, const std::vector<std::unique_ptr<ScriptNode>>& nodes)
{
    for (const auto& node : nodes) {
        HRESULT hr = UnregisterNode(parent, *node);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

} // namespace

void CRegistrar::AddReplacement(const wchar_t* key, const wchar_t* value)
{
    m_replacements.emplace_back(key, value);
}

HRESULT CRegistrar::Expand(const char* script, size_t length, std::wstring& out) const
{
    out.clear();
    for (size_t i = 0; i < length; ++i) {
        const char c = script[i];
        if (c != '%') {
            // Each byte becomes the character of the same number, with no code page applied; the
            // unsigned step keeps bytes from 0x80 up from turning negative.
            out += static_cast<wchar_t>(static_cast<unsigned char>(c));
            continue;
        }
        size_t close = i + 1;
        while (close < length && script[close] != '%') ++close;
        if (close >= length) return kBadScript;
        // Two percent signs in a row stand for a literal one: 100%% becomes 100%.
        if (close == i + 1) {
            out += L'%';
        } else {
            std::wstring name;
            for (size_t j = i + 1; j < close; ++j) name += static_cast<wchar_t>(static_cast<unsigned char>(script[j]));
            const std::wstring* value = nullptr;
            for (const auto& replacement : m_replacements) {
                // Names match without regard to case, and the first one added wins over a later
                // duplicate.
                if (EqualsNoCase(name, replacement.first.c_str())) {
                    value = &replacement.second;
                    break;
                }
            }
            if (!value) return kBadScript;
            // The inserted text is not scanned again, so a percent sign in a module path stays as
            // it is.
            out += *value;
        }
        // Moves to the closing percent sign; the loop's own step then passes it.
        i = close;
    }
    return S_OK;
}

HRESULT CRegistrar::Run(const char* script, size_t length, bool registering)
{
    try {
        std::wstring text;
        HRESULT hr = Expand(script, length, text);
        if (FAILED(hr)) return hr;

        CScriptLexer lexer(text);
        CScriptParser parser(lexer);
        std::vector<std::pair<HKEY, std::vector<std::unique_ptr<ScriptNode>>>> roots;
        hr = parser.ParseScript(roots);
        if (FAILED(hr)) return hr;
        for (auto& root : roots) {
            if (!registering && m_keepSharedKeys && root.first == HKEY_CLASSES_ROOT) {
                // Only top-level nodes are filtered: the CLSID branch is still removed as
                // scripted, while every other key under this root, such as a ProgID, is left
                // alone.
                std::erase_if(root.second, [](const auto& node) { return !EqualsNoCase(node->name, L"CLSID"); });
            }
            hr = registering ? RegisterNodes(root.first, root.second) : UnregisterNodes(root.first, root.second);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        // Callers get a result code instead of an exception; open keys and the parsed tree are
        // released as the stack unwinds.
        return E_OUTOFMEMORY;
    }
}

HRESULT CRegistrar::RegisterScript(const char* script, size_t length)
{
    return Run(script, length, true);
}

HRESULT CRegistrar::UnregisterScript(const char* script, size_t length)
{
    return Run(script, length, false);
}

namespace {

// An open file, closed when it goes out of scope.
class FileHandle
{
public:
    explicit FileHandle(HANDLE handle) noexcept : m_handle(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    bool Open() const noexcept { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// Codes that say that a path names no file at all.
bool NamesNoFile(DWORD error) noexcept
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

} // namespace

TypeLibraryFile LoadTypeLibraryFile(const wchar_t* path, ComPtr<ITypeLib>& library, HRESULT& failure) noexcept
{
    library.Reset();
    failure = S_OK;
    // Opened first, for reading and letting others only read, and held open
    // while the type library is loaded: the open tells a missing file from
    // one that cannot be read, and while it is held nobody can lock the file
    // against the loader.
    const FileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Open()) {
        const DWORD error = GetLastError();
        if (!NamesNoFile(error)) {
            failure = error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
            return TypeLibraryFile::Unreadable;
        }
        // The loader also takes a resource number after the file's name
        // ("...\library.dll\2"), which names no file of its own.
        if (SUCCEEDED(LoadTypeLibEx(path, REGKIND_NONE, library.Receive())) && library) return TypeLibraryFile::Loaded;
        library.Reset();
        return TypeLibraryFile::Missing;
    }
    const HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, library.Receive());
    if (SUCCEEDED(hr) && library) return TypeLibraryFile::Loaded;
    library.Reset();
    if (hr == E_OUTOFMEMORY) {
        failure = hr;
        return TypeLibraryFile::Unreadable;
    }
    return TypeLibraryFile::NoTypeLibrary;
}
