// Writes the member dump of a type library (see typelibrarymembers.h): the
// one member list the reference is written from and the checks compare the
// hand-kept lists with.
// Usage: tqc_memberdump <file.tlb or file.dll> <dump file>; the dump is
// written in UTF-8. Exits 0 and prints "MEMBERS <n>" when it was written.
#include "typelibrarymembers.h"

#include <oleauto.h>

#include <cstdio>
#include <string>

namespace {

class Library
{
public:
    ~Library()
    {
        if (m_library) m_library->Release();
    }
    HRESULT Load(const wchar_t* path) { return LoadTypeLibEx(path, REGKIND_NONE, &m_library); }
    ITypeLib* Get() const { return m_library; }

private:
    ITypeLib* m_library = nullptr;
};

class File
{
public:
    explicit File(const wchar_t* path) : m_file(_wfopen(path, L"wb")) {}
    ~File()
    {
        if (m_file) std::fclose(m_file);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool Write(const std::string& bytes)
    {
        return m_file && std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size();
    }
    bool Close()
    {
        FILE* file = m_file;
        m_file = nullptr;
        return file && std::fclose(file) == 0;
    }

private:
    FILE* m_file;
};

std::string Utf8(const std::wstring& text)
{
    if (text.empty()) return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tqc_memberdump <file.tlb or file.dll> <dump file>\n");
        return 2;
    }
    Library library;
    const HRESULT hr = library.Load(argv[1]);
    if (FAILED(hr)) {
        std::fprintf(stderr, "tqc_memberdump: %ls does not load as a type library (0x%08lx)\n", argv[1],
                     static_cast<unsigned long>(hr));
        return 1;
    }
    TlbLibrary members;
    std::wstring error;
    if (!ReadTypeLibrary(library.Get(), members, error)) {
        std::fprintf(stderr, "tqc_memberdump: %ls: %ls\n", argv[1], error.c_str());
        return 1;
    }
    File file(argv[2]);
    if (!file.Write(Utf8(DumpText(members))) || !file.Close()) {
        std::fprintf(stderr, "tqc_memberdump: cannot write %ls\n", argv[2]);
        return 1;
    }
    std::printf("MEMBERS %u\n", static_cast<unsigned>(AllMembers(members).size()));
    return 0;
}
