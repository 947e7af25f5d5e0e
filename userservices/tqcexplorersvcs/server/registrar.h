// Runs a registry script (the library's "REGISTRY" resource) in register or
// unregister mode, with a replacement map for its %name% places.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class CRegistrar
{
public:
    // Keys are matched without regard to letter case.
    void AddReplacement(const wchar_t* key, const wchar_t* value);

    HRESULT RegisterScript(const char* script, size_t length);
    HRESULT UnregisterScript(const char* script, size_t length);

    // The script text with every %name% place replaced ("%%" gives "%").
    HRESULT Expand(const char* script, size_t length, std::wstring& out) const;

private:
    HRESULT Run(const char* script, size_t length, bool registering);
    std::vector<std::pair<std::wstring, std::wstring>> m_replacements;
};
