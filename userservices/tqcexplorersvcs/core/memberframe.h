// The frame every working member runs in: open the activity, run the steps,
// catch every exception once at the end, return the activity's result.
#pragma once

#include "activity.h"
#include "mingwruntime.h"

#include <comdef.h>

// Runs `steps(activity)` and ends it with the three handlers; no exception
// leaves this function.
template <class Steps>
void RunProtected(CActivity& activity, Steps&& steps) noexcept
{
    try {
        steps(activity);
    } catch (TQComException& exception) {
        activity.OnTQComException(TQ_HERE, exception);
    } catch (const _com_error& error) {
        activity.OnComError(TQ_HERE, error);
    } catch (...) {
        activity.OnOtherException(TQ_HERE);
    }
}

// Before anything can throw on this thread: the runtime's state for throwing
// exists, or the member fails for want of memory (and leaves no error object
// of an earlier call on the thread to be taken for its own).
inline bool ReadyToThrow() noexcept
{
    if (PrepareThreadForExceptions()) return true;
    SetErrorInfo(0, nullptr);
    return false;
}

// A whole member: the activity named `name` at trace level 1 around `steps`.
template <class Steps>
HRESULT RunMember(const wchar_t* name, Steps&& steps) noexcept
{
    if (!ReadyToThrow()) return E_OUTOFMEMORY;
    CActivity activity;
    activity.Begin(name, 1);
    RunProtected(activity, steps);
    return activity.Result();
}
