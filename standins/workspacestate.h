// What one stand-in workspace holds and its call objects share: the project
// and the request log.
#pragma once

#include "dialogplan.h"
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

// What DocumentHandler was handed.
struct CHandledDocument
{
    long documentId;
    long status;
    long mode;
    bool hadWorkspace; // the IWorkspace pointer was not null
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

    // The dialog components: the plan they answer from (none: real windows),
    // one line per dialog shown, and the documents handed on.
    const std::optional<CDialogPlan>& DialogPlan() const noexcept { return m_plan; }
    void SetDialogPlan(std::optional<CDialogPlan> plan) { m_plan = std::move(plan); }
    void NoteDialog(std::wstring line) { m_dialogLog.push_back(std::move(line)); }
    const std::vector<std::wstring>& DialogLog() const noexcept { return m_dialogLog; }
    void NoteHandled(const CHandledDocument& document) { m_handled.push_back(document); }
    const std::vector<CHandledDocument>& Handled() const noexcept { return m_handled; }

private:
    CProject m_project;
    std::wstring m_projectFile; // empty while the project came from text
    bool m_fromText = false;
    std::vector<CLoggedCall> m_log;
    std::optional<CDialogPlan> m_plan;
    std::vector<std::wstring> m_dialogLog;
    std::vector<CHandledDocument> m_handled;
};

// The sample project shipped beside TQStandIns.dll.
std::wstring DefaultProjectFile();
