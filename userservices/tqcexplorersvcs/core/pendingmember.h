// Members whose subsystem is not built yet answer E_NOTIMPL through the
// member frame, with an error object that says so.
#pragma once

#include "memberframe.h"

inline HRESULT PendingMember(const wchar_t* activityName) noexcept
{
    return RunMember(activityName, [&](CActivity& activity) {
        activity.Fail(E_NOTIMPL, L"%ls is not available in this build", activityName);
    });
}
