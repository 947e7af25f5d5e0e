// errorbox.h: how the explorer shows a failed call to the person.
#pragma once

#include "services.h"

#include <windows.h>

#include <string>

// The text of the error box: the member and its HRESULT, the error
// object's source, then its TQError lines one per line.
std::wstring FailureText(const CallFailure& failure);

// The one-line form for the status bar.
std::wstring FailureSummary(const CallFailure& failure);

// Shows the failure in a modal message box owned by `owner`.
void ShowFailure(HWND owner, const CallFailure& failure);
