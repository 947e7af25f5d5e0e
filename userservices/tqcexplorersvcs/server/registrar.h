// Registration support: runs a registry script (the library's "REGISTRY"
// resource) in register or unregister mode, with a replacement map for its
// %name% places; and reads the type library a registry entry names.
#pragma once

#include "../core/comptr.h"

#include <windows.h>
#include <oaidl.h>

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

    // Unregistration leaves the keys that the 32-bit and the 64-bit registry
    // views share (under HKEY_CLASSES_ROOT everything but CLSID: the ProgIDs)
    // for a build of the other width that still serves the class.
    void KeepSharedKeys() noexcept { m_keepSharedKeys = true; }

    // The script text with every %name% place replaced ("%%" gives "%").
    HRESULT Expand(const char* script, size_t length, std::wstring& out) const;

private:
    HRESULT Run(const char* script, size_t length, bool registering);
    std::vector<std::pair<std::wstring, std::wstring>> m_replacements;
    bool m_keepSharedKeys = false;
};

// Reading the type library in a file that a registry entry names, telling a
// file that is not there, or holds no type library, from one that cannot be
// read at the moment (locked by another program, access denied, no memory).
enum class TypeLibraryFile {
    Loaded,        // `library` holds the file's type library
    Missing,       // no such file
    NoTypeLibrary, // the file holds none
    Unreadable,    // the file is there but could not be read: `failure` says why
};

// Loads the type library in `path` as data only (nothing of the file runs).
TypeLibraryFile LoadTypeLibraryFile(const wchar_t* path, ComPtr<ITypeLib>& library, HRESULT& failure) noexcept;
