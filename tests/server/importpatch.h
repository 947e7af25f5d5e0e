// Replaces one imported function of a loaded library for a scope: the
// library's calls of it then reach a test's stand-in, which lets tests make
// a platform call fail inside the built library. Only that library's import
// slots change; everything else keeps calling the real function.
#pragma once

#include <windows.h>

class ImportPatch
{
public:
    // `function` of system library `exporter`, as `module` imports it.
    ImportPatch(HMODULE module, const wchar_t* exporter, const char* function, const void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    // The number of import slots replaced (0: the library does not import it).
    int Slots() const { return m_count; }
    // The real function, for a stand-in that passes calls on.
    const void* Original() const { return m_original; }

private:
    static const int kMaxSlots = 4;
    const void** m_slots[kMaxSlots] = {};
    int m_count = 0;
    const void* m_original = nullptr;
};

// The real function behind a patch, as the stand-in's own type.
template <class Function>
Function OriginalOf(const ImportPatch& patch)
{
    return reinterpret_cast<Function>(const_cast<void*>(patch.Original()));
}
