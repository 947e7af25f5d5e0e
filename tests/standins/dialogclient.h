// Helpers for tests of the stand-in dialog components and of the members
// that show them: plans, the dialog log, the handled documents, and a scope
// in which no dialog may open a window.
#pragma once

#include "standinclient.h"

#include <string>

HRESULT SetPlan(IStandInWorkspace* workspace, const wchar_t* plan);
std::wstring DialogLogOf(IStandInWorkspace* workspace);
std::wstring HandledOf(IStandInWorkspace* workspace);

// A component of the stand-in library, created by class identifier with all
// class contexts, the way the library creates it.
template <class T>
ComPtr<T> NewComponent(REFCLSID clsid, REFIID iid)
{
    ComPtr<T> component;
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, reinterpret_cast<void**>(component.Receive())));
    return component;
}

// Sets TQSTANDINS_NO_WINDOWS for its life: a dialog without a planned
// answer then fails at once, whatever display there is.
class NoWindowsScope
{
public:
    NoWindowsScope() { SetEnvironmentVariableW(L"TQSTANDINS_NO_WINDOWS", L"1"); }
    ~NoWindowsScope() { SetEnvironmentVariableW(L"TQSTANDINS_NO_WINDOWS", nullptr); }
    NoWindowsScope(const NoWindowsScope&) = delete;
    NoWindowsScope& operator=(const NoWindowsScope&) = delete;
};

// True when this process cannot reach a display, so a window cannot be made.
bool WithoutDisplay();
