// enumerationswindow.h: the open enumerations in their own window
// (GetOpenEnumerations), where options are added (AddOpenEnumerationOption),
// replaced (ModifyOpenEnumerationOption) and their use looked up
// (QueryEnumerationOptionUsage).
#pragma once

#include "services.h"

#include <windows.h>

// Shows the window, modal to `owner`; answers false when the enumerations
// could not be read (the failure is then the services' last one).
bool ShowEnumerationsWindow(HWND owner, ExplorerServices& services);
