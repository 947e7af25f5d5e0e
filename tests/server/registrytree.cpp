/*
 * Walks a registry key depth first and copies it into a map from relative key path to values, so
 * that two states of the registry can be compared as plain data. ReadInto does the walk and holds
 * a key open through OpenKey while its subkeys are read; ReadTree starts it with an empty relative
 * path, and ReadString looks a value up in the finished tree. A key that cannot be opened adds no
 * entry.
 */
#include "registrytree.h"

#include "support/comtest.h"

#include <vector>

namespace {

class OpenKey
{
public:
    OpenKey(HKEY root, const std::wstring& path)
    {
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS) m_key = nullptr;
    }
    ~OpenKey()
    {
        if (m_key) RegCloseKey(m_key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

void ReadInto(HKEY root, const std::wstring& path, const std::wstring& relative, RegistryTree& tree)
{
    OpenKey key(root, path);
    if (!key.Get()) return;
    // Indexing creates the entry even for a key without values, so an empty key still differs from
    // a missing one.
    RegistryValues& values = tree[relative];
    for (DWORD index = 0;; ++index) {
        wchar_t name[512];
        // In and out: the call replaces the capacity with the length it wrote, so it is set afresh
        // for each value.
        DWORD nameLength = 512;
        DWORD type = 0;
        std::vector<BYTE> data(8192);
        DWORD size = static_cast<DWORD>(data.size());
        if (RegEnumValueW(key.Get(), index, name, &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
            break;
        }
        RegistryValue value{type, {}};
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // The size is in bytes: "ab" stored with its terminator is 6 bytes, so 3 characters,
            // and 2 after trimming, the same text that Sz(L"ab") holds.
            value.data.assign(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
            while (!value.data.empty() && value.data.back() == L'\0') value.data.pop_back();
        } else {
            for (DWORD i = 0; i < size; ++i) value.data += static_cast<wchar_t>(data[i]);
        }
        values[std::wstring(name, nameLength)] = value;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[512];
        DWORD nameLength = 512;
        if (RegEnumKeyExW(key.Get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        const std::wstring child(name, nameLength);
        // From path A, subkey B is opened as A\B but recorded as B, and its own subkey C as B\C.
        ReadInto(root, path.empty() ? child : path + L"\\" + child, relative.empty() ? child : relative + L"\\" + child,
                 tree);
    }
}

} // namespace

RegistryTree ReadTree(HKEY root, const std::wstring& path)
{
    RegistryTree tree;
    ReadInto(root, path, L"", tree);
    return tree;
}

bool KeyExists(HKEY root, const std::wstring& path)
{
    OpenKey key(root, path);
    return key.Get() != nullptr;
}

std::optional<std::wstring> ReadString(HKEY root, const std::wstring& path, const wchar_t* name)
{
    const RegistryTree tree = ReadTree(root, path);
    const auto key = tree.find(L"");
    if (key == tree.end()) return std::nullopt;
    const auto value = key->second.find(name ? name : L"");
    // An expandable string counts as missing here too.
    if (value == key->second.end() || value->second.type != REG_SZ) return std::nullopt;
    return value->second.data;
}

RegistryValue Sz(const std::wstring& text)
{
    return RegistryValue{REG_SZ, text};
}

std::string Describe(const RegistryTree& tree)
{
    std::string text;
    for (const auto& [path, values] : tree) {
        text += "[" + Narrow(path) + "]\n";
        for (const auto& [name, value] : values) {
            text += "  " + (name.empty() ? std::string("@") : Narrow(name)) + " (" + std::to_string(value.type) +
                    ") = " + Narrow(value.data) + "\n";
        }
    }
    return text;
}
