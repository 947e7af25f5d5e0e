// workspace.h: the workspace object the explorer hands to every member,
// created by ProgID. The stand-in workspace's own members (ProjectFile,
// SetDialogPlan, RequestLog) are reached by name through IDispatch, so any
// workspace works; those features are simply absent from one that lacks them.
#pragma once

#include "comsupport.h"

#include <string>

class Workspace
{
public:
    // Creates the workspace; the HRESULT of CLSIDFromProgID or CoCreateInstance.
    HRESULT Create(const std::wstring& progId);
    IDispatch* Get() const { return m_workspace.Get(); }

    // Stand-in features; each answers the HRESULT of the call by name.
    HRESULT SetProjectFile(const std::wstring& path);
    HRESULT SetDialogPlan(const std::wstring& plan);
    HRESULT RequestLog(std::wstring& log);

    // Releases the explorer's reference; answers the count left, which is 0
    // when nothing else (the library included) still holds the workspace.
    ULONG Release() { return m_workspace.Reset(); }

private:
    HRESULT Invoke(const wchar_t* name, WORD flags, VARIANT* argument, VARIANT* result);

    Ref<IDispatch> m_workspace;
};
