#include "importpatch.h"

namespace {

// Writes one import slot, which the loader leaves read-only.
void WriteSlot(const void** slot, const void* value)
{
    DWORD previous = 0;
    if (!VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &previous)) return;
    *slot = value;
    VirtualProtect(slot, sizeof(*slot), previous, &previous);
}

} // namespace

ImportPatch::ImportPatch(HMODULE module, const wchar_t* exporter, const char* function, const void* replacement)
{
    const HMODULE exporting = GetModuleHandleW(exporter);
    if (!module || !exporting) return;
    m_original = reinterpret_cast<const void*>(GetProcAddress(exporting, function));
    if (!m_original) return;
    // The import slots hold the resolved addresses: find them by value, in
    // every import descriptor, whichever library name the import went through.
    BYTE* const base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress) return;
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name; ++descriptor) {
        for (auto* slot = reinterpret_cast<const void**>(base + descriptor->FirstThunk); *slot; ++slot) {
            if (*slot != m_original || m_count == kMaxSlots) continue;
            WriteSlot(slot, replacement);
            m_slots[m_count++] = slot;
        }
    }
}

ImportPatch::~ImportPatch()
{
    for (int i = 0; i < m_count; ++i) WriteSlot(m_slots[i], m_original);
}
