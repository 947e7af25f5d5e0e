// What one stand-in workspace holds and its call objects share: the project
// and the request log.
#pragma once

#include "project.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

struct CLoggedCall
{
    std::wstring server;
    std::wstring method;
    std::optional<std::wstring> request; // none when no request was set
    HRESULT result = S_OK;
};

class CWorkspaceState
{
public:
    // The project, the sample project beside the DLL being loaded on first use.
    CProject& Project();
    std::wstring ProjectFile() const;
    void LoadProjectFile(const std::wstring& path);
    void LoadProjectXml(const std::wstring& xml);

    // Runs one service call and logs it, failed or not.
    std::wstring Execute(const std::wstring& server, const std::wstring& method,
                         const std::optional<std::wstring>& request);

    const std::vector<CLoggedCall>& Log() const noexcept { return m_log; }
    const CLoggedCall& LogEntry(long index) const;
    void ClearLog() noexcept { m_log.clear(); }

private:
    CProject m_project;
    std::wstring m_projectFile; // empty while the project came from text
    bool m_fromText = false;
    std::vector<CLoggedCall> m_log;
};

// The sample project shipped beside TQStandIns.dll.
std::wstring DefaultProjectFile();
