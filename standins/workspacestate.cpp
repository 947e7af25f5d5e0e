/*
 * Keeps the current project and runs service calls against it, recording each in the log. A
 * project comes from a file, from text, or on first use from the sample beside the module;
 * m_projectFile and m_fromText remember which.
 */
#include "workspacestate.h"

#include "fault.h"
#include "services.h"
#include "standinmodule.h"

std::wstring DefaultProjectFile()
{
    wchar_t path[MAX_PATH * 4];
    if (FAILED(_Module.ModulePath(path, MAX_PATH * 4))) Fault(TQSI_E_BADPROJECT, L"The stand-in library's path is unknown");
    std::wstring folder(path);
    const size_t slash = folder.find_last_of(L"\\/");
    // "C:\Tools\x.dll" becomes "C:\Tools\"; a path without a separator becomes empty, leaving a
    // bare file name.
    folder.erase(slash == std::wstring::npos ? 0 : slash + 1);
    return folder + L"TQSampleProject.xml";
}

CProject& CWorkspaceState::Project()
{
    if (!m_project.Loaded()) {
        const std::wstring file = DefaultProjectFile();
        m_project.LoadFile(file);
        // Stored after loading, so a fault leaves the old name.
        m_projectFile = file;
    }
    return m_project;
}

std::wstring CWorkspaceState::ProjectFile() const
{
    // Must come first: an empty m_projectFile alone means the default file.
    if (m_fromText) return std::wstring();
    return m_projectFile.empty() ? DefaultProjectFile() : m_projectFile;
}

void CWorkspaceState::LoadProjectFile(const std::wstring& path)
{
    m_project.LoadFile(path);
    m_projectFile = path;
    m_fromText = false;
}

void CWorkspaceState::LoadProjectXml(const std::wstring& xml)
{
    m_project.LoadText(xml);
    m_projectFile.clear();
    m_fromText = true;
}

std::wstring CWorkspaceState::Execute(const std::wstring& server, const std::wstring& method,
                                      const std::optional<std::wstring>& request)
{
    // Logged before running, so a call that faults, even while loading the project, still has an
    // entry.
    m_log.push_back({server, method, request, S_OK});
    const size_t entry = m_log.size() - 1;
    try {
        return RunServiceMethod(Project(), server, method, request);
    } catch (const CStandInFault& fault) {
        m_log[entry].result = fault.hr;
        throw;
    } catch (const std::bad_alloc&) {
        m_log[entry].result = E_OUTOFMEMORY;
        throw;
    }
}

const CLoggedCall& CWorkspaceState::LogEntry(long index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_log.size()) {
        Fault(DISP_E_BADINDEX, L"The request log has no entry " + std::to_wstring(index) + L" (it holds " +
                                   std::to_wstring(m_log.size()) + L")");
    }
    return m_log[static_cast<size_t>(index)];
}
