// Reading registry trees for comparison: every key below a root, with its
// values, as plain data.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>

struct RegistryValue
{
    DWORD type;
    std::wstring data; // the text of REG_SZ values; raw bytes widened otherwise

    bool operator==(const RegistryValue& other) const { return type == other.type && data == other.data; }
};

// Value name ("" for the default value) -> value.
using RegistryValues = std::map<std::wstring, RegistryValue>;
// Key path relative to the tree's root ("" for the root itself) -> its values.
using RegistryTree = std::map<std::wstring, RegistryValues>;

// The tree below root\path; empty when the key does not exist.
RegistryTree ReadTree(HKEY root, const std::wstring& path);
bool KeyExists(HKEY root, const std::wstring& path);
// A string value; nullopt when the key or value is missing.
std::optional<std::wstring> ReadString(HKEY root, const std::wstring& path, const wchar_t* name = nullptr);

// A REG_SZ value for building expected trees.
RegistryValue Sz(const std::wstring& text);

// One line per key and value, for readable failure messages.
std::string Describe(const RegistryTree& tree);
