/*
 * Wraps the workspace's string members in owned BSTRs, so that tests pass and compare plain wide
 * text, and a failed read counts as a test failure.
 */
#include "dialogclient.h"

HRESULT SetPlan(IStandInWorkspace* workspace, const wchar_t* plan)
{
    ScopedBstr text(plan);
    return workspace->SetDialogPlan(text.Get());
}

std::wstring DialogLogOf(IStandInWorkspace* workspace)
{
    ScopedBstr log;
    EXPECT_EQ(S_OK, workspace->get_DialogLog(log.Receive()));
    return FromBstr(log.Get());
}

std::wstring HandledOf(IStandInWorkspace* workspace)
{
    ScopedBstr handled;
    EXPECT_EQ(S_OK, workspace->get_HandledDocuments(handled.Receive()));
    return FromBstr(handled.Get());
}

bool WithoutDisplay()
{
    // With no buffer the call returns the size needed, terminator included, so even an empty
    // variable gives 1 and only a missing one gives 0.
    return GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0 && GetEnvironmentVariableW(L"WAYLAND_DISPLAY", nullptr, 0) == 0;
}
