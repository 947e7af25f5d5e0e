/*
 * Writes a synthetic XML project whose size follows the given shape: a fixed head with one case
 * and one unit set, a folder listing every object, an empty folder, then the objects themselves.
 * The text passes through a buffering writer that sends it to disk in large blocks. The list and
 * the objects come from two separate loops that must produce the same OIDs, since the folder
 * refers to objects by number alone.
 */
#include "projectfile.h"

#include <windows.h>

#include <stdio.h>

#include <string>

// Both names are repeated as narrow literals in the XML below and have to be changed together with
// it.
const wchar_t kGeneratedFolderName[] = L"Generated objects";
const wchar_t kEmptyFolderName[] = L"Empty folder";

namespace {

// Buffered writes of UTF-8 text (the generated text is ASCII).
class FileWriter
{
public:
    explicit FileWriter(const std::wstring& path)
        : m_file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~FileWriter()
    {
        Flush();
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool Ok() const { return m_file != INVALID_HANDLE_VALUE && m_ok; }
    // Counts the text still waiting in the buffer as well as the blocks already handed to
    // WriteFile.
    unsigned long long Size() const { return m_size + m_buffer.size(); }
    void Put(const std::string& text)
    {
        m_buffer += text;
        // A block goes out once the buffer exceeds 1,048,576 bytes, so it can be larger than that
        // by up to the last piece added.
        if (m_buffer.size() > (1u << 20)) Flush();
    }

private:
    void Flush()
    {
        if (m_file == INVALID_HANDLE_VALUE || m_buffer.empty()) return;
        DWORD written = 0;
        // `m_ok` stands last so that the write is attempted even after an earlier failure, yet one
        // failed or short write keeps it false from then on.
        m_ok = WriteFile(m_file, m_buffer.data(), static_cast<DWORD>(m_buffer.size()), &written, nullptr) &&
               written == m_buffer.size() && m_ok;
        m_size += m_buffer.size();
        m_buffer.clear();
    }

    HANDLE m_file;
    std::string m_buffer;
    unsigned long long m_size = 0;
    bool m_ok = true;
};

} // namespace

unsigned long long WriteGeneratedProject(const std::wstring& path, const ProjectShape& shape)
{
    FileWriter out(path);
    if (!out.Ok()) return 0;
    // The objects below depend on this head: DesignPressure names the quantity "Pressure", and its
    // value refers to case 1.
    out.Put("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<Project Name=\"Generated project\" ModifyViewAttributes=\"True\">\n"
            "  <Cases>\n    <Case Id=\"1\" Name=\"Design\"/>\n  </Cases>\n"
            "  <UnitSets>\n    <UnitSet Name=\"SI\">\n"
            "      <Quantity Name=\"Pressure\" Default=\"bar\">\n"
            "        <Option Name=\"bar\" Factor=\"1\" Offset=\"0\"/>\n"
            "        <Option Name=\"kPa\" Factor=\"100\" Offset=\"0\"/>\n"
            "      </Quantity>\n    </UnitSet>\n  </UnitSets>\n"
            "  <Folders>\n    <Folder OID=\"100\" Class=\"AreaFolder\" Name=\"Generated objects\">\n");
    // Numbering from 100000 keeps objects clear of the folders' OIDs 100 and 101; three objects
    // get 100000 to 100002.
    const long first = 100000;
    for (long i = 0; i < shape.objects; ++i) out.Put("      <Content OID=\"" + std::to_string(first + i) + "\"/>\n");
    out.Put("    </Folder>\n    <Folder OID=\"101\" Class=\"AreaFolder\" Name=\"Empty folder\"/>\n"
            "  </Folders>\n  <Objects>\n");
    for (long i = 0; i < shape.objects; ++i) {
        const std::string number = std::to_string(first + i);
        std::string object = "    <Object OID=\"" + number + "\" Class=\"Pump\" Name=\"P-" + number +
                             "\" Released=\"True\" Retrieved=\"True\">\n";
        // The first three attributes are fixed and the rest are numbered fillers: a count of 5
        // gives Tag, Description, DesignPressure, Note3 and Note4, and a count of 0 leaves the
        // object without any.
        for (long a = 0; a < shape.attributes; ++a) {
            if (a == 0) {
                object += "      <Attribute Name=\"Tag\" Type=\"Text\" Value=\"P-" + number + "\"/>\n";
            } else if (a == 1) {
                object += "      <Attribute Name=\"Description\" Type=\"Text\" Value=\"Generated pump " + number + "\"/>\n";
            } else if (a == 2) {
                // The pressure cycles from 10 to 16: object 6 gets 16 and object 7 starts again at
                // 10.
                object += "      <Attribute Name=\"DesignPressure\" Type=\"Number\" Quantity=\"Pressure\">"
                          "<Value Case=\"1\">" + std::to_string(10 + i % 7) + "</Value></Attribute>\n";
            } else {
                object += "      <Attribute Name=\"Note" + std::to_string(a) + "\" Type=\"Text\" Value=\"note " +
                          std::to_string(a) + " of " + number + "\"/>\n";
            }
        }
        out.Put(object + "    </Object>\n");
    }
    out.Put("  </Objects>\n</Project>\n");
    const unsigned long long size = out.Size();
    return out.Ok() ? size : 0;
}
