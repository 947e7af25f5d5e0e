// The frame every working member runs in: open the activity, run the steps,
// catch every exception once at the end, return the activity's result.
#pragma once

#include "activity.h"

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

// A whole member: the activity named `name` at trace level 1 around `steps`.
template <class Steps>
HRESULT RunMember(const wchar_t* name, Steps&& steps) noexcept
{
    CActivity activity;
    activity.Begin(name, 1);
    RunProtected(activity, steps);
    return activity.Result();
}
