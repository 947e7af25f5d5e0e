#include "xmlfile.h"

#include "fault.h"

#include "inputfile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The memory a project takes per byte of its file while it is parsed and
// once loaded: the document alone holds 9 (32-bit) or 18 (64-bit) times the
// file's size, the text as UTF-16 twice as much again, and a process that
// lists and shows a large folder of it peaked at 14.5 and 23.5 times (the
// scale benchmarks, bench/scale); with some room to spare.
const unsigned long long kDocumentBytesPerFileByte = sizeof(void*) == 8 ? 24 : 16;

// The same for the stand-ins' own tree (xmlstore.h): it holds 1.35 to 1.4
// times its file at 10^4 to 10^6 objects in either width (bench/scale,
// standin-memory; up to 1.9 for a file of 0.5 MB), and the explorer that
// lists a million of them peaked at 2.75 (32-bit) and 2.85 (64-bit) times;
// twice the file leaves room for the lookup tables and a folder's answer.
const unsigned long long kModelBytesPerFileByte = 2;

std::wstring Megabytes(unsigned long long bytes)
{
    return std::to_wstring((bytes + 500000) / 1000000) + L" MB";
}

[[noreturn]] void TooLarge(const std::wstring& path, unsigned long long bytes)
{
    Fault(E_OUTOFMEMORY, L"The project file \"" + path + L"\" (" + Megabytes(bytes) +
                             L") is too large for the memory this process has left");
}

bool ReadAll(HANDLE file, std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + done, chunk, &read, nullptr) || read == 0) return false;
        done += read;
    }
    return true;
}

// The encoding named by an XML declaration at `text`, lower case; empty
// when there is none. `end` is where the declaration ends (0 without one).
std::string DeclaredEncoding(const std::string& text, size_t start, size_t& end)
{
    end = 0;
    if (text.compare(start, 6, "<?xml ") != 0 && text.compare(start, 6, "<?xml\t") != 0 &&
        text.compare(start, 6, "<?xml\r") != 0 && text.compare(start, 6, "<?xml\n") != 0) {
        return std::string();
    }
    const size_t close = text.find("?>", start);
    if (close == std::string::npos) return "?";
    end = close + 2;
    const std::string declaration = text.substr(start, end - start);
    const size_t name = declaration.find("encoding");
    if (name == std::string::npos) return std::string();
    const size_t quote = declaration.find_first_of("\"'", name);
    if (quote == std::string::npos) return "?";
    const size_t closing = declaration.find(declaration[quote], quote + 1);
    if (closing == std::string::npos) return "?";
    std::string encoding = declaration.substr(quote + 1, closing - quote - 1);
    for (char& c : encoding) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return encoding;
}

std::optional<ScopedBstr> Utf8Text(const std::string& bytes, size_t start)
{
    size_t declarationEnd = 0;
    const std::string encoding = DeclaredEncoding(bytes, start, declarationEnd);
    if (!encoding.empty() && encoding != "utf-8" && encoding != "utf8") return std::nullopt;
    const int inputLength = static_cast<int>(bytes.size() - start);
    if (inputLength == 0) return std::nullopt;
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + start, inputLength, nullptr, 0);
    if (length <= 0) return std::nullopt;
    ScopedBstr text;
    text.Reset(SysAllocStringLen(nullptr, static_cast<UINT>(length)));
    if (!text.Get()) throw std::bad_alloc();
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + start, inputLength, text.Get(), length);
    // The declaration is ASCII: as many characters as bytes.
    for (size_t i = 0; i < declarationEnd - start && declarationEnd > 0; ++i) text.Get()[i] = L' ';
    return text;
}

std::optional<ScopedBstr> Utf16Text(const std::string& bytes)
{
    // After the byte-order mark, little-endian UTF-16 as a BSTR holds it.
    if ((bytes.size() - 2) % 2 != 0) return std::nullopt;
    const size_t length = (bytes.size() - 2) / 2;
    ScopedBstr text;
    text.Reset(SysAllocStringLen(nullptr, static_cast<UINT>(length)));
    if (!text.Get()) throw std::bad_alloc();
    memcpy(text.Get(), bytes.data() + 2, length * sizeof(wchar_t));
    const std::wstring head(text.Get(), std::min<size_t>(length, 256));
    if (head.compare(0, 5, L"<?xml") == 0) {
        const size_t close = head.find(L"?>");
        if (close == std::wstring::npos) return std::nullopt;
        const std::wstring declaration = head.substr(0, close);
        const size_t name = declaration.find(L"encoding");
        if (name != std::wstring::npos && declaration.find(L"16", name) == std::wstring::npos) return std::nullopt;
        for (size_t i = 0; i < close + 2; ++i) text.Get()[i] = L' ';
    }
    return text;
}

} // namespace

bool ReadableProjectSize(unsigned long long fileBytes, unsigned long long memoryLeft)
{
    // A BSTR holds at most 2^31 bytes: half as many characters.
    return fileBytes < (1ull << 30) && fileBytes <= memoryLeft / kDocumentBytesPerFileByte;
}

bool ProjectModelFits(unsigned long long fileBytes, unsigned long long memoryLeft)
{
    return fileBytes <= memoryLeft / kModelBytesPerFileByte;
}

void CheckProjectFits(const std::wstring& path)
{
    InputFile file(path);
    LARGE_INTEGER size = {};
    if (!file.Open() || !GetFileSizeEx(file.Get(), &size)) return;
    const unsigned long long bytes = static_cast<unsigned long long>(size.QuadPart);
    if (!ProjectModelFits(bytes, MemoryLeft())) TooLarge(path, bytes);
}

unsigned long long MemoryLeft()
{
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof memory;
    if (!GlobalMemoryStatusEx(&memory)) return ~0ull; // unknown: the reading itself finds out
    return std::min(memory.ullAvailVirtual, memory.ullAvailPageFile);
}

std::optional<ScopedBstr> ReadXmlFileText(const std::wstring& path)
{
    InputFile file(path);
    if (!file.Open()) return std::nullopt;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size)) return std::nullopt;
    const unsigned long long bytes = static_cast<unsigned long long>(size.QuadPart);
    if (!ReadableProjectSize(bytes, MemoryLeft())) TooLarge(path, bytes);
    try {
        std::string content(static_cast<size_t>(bytes), '\0');
        if (!ReadAll(file.Get(), content)) return std::nullopt;
        if (content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0xFF &&
            static_cast<unsigned char>(content[1]) == 0xFE) {
            return Utf16Text(content);
        }
        const bool bom = content.size() >= 3 && content.compare(0, 3, "\xEF\xBB\xBF") == 0;
        return Utf8Text(content, bom ? 3 : 0);
    } catch (const std::bad_alloc&) {
        TooLarge(path, bytes);
    }
}
