// Closing datasheets in the service, as the creation worker runs it: the
// worker ignores the close's outcome, except when the library itself ran out
// of memory on the way.
#pragma once

#include <windows.h>
#include <oaidl.h>

// The work of CloseDatasheets under its own activity, with its outcome.
// `exhausted` tells whether the library ran out of memory itself (its own
// allocations, or the platform's on its behalf); a component that answers
// E_OUTOFMEMORY does not set it.
HRESULT CloseDatasheetsNotingExhaustion(IDispatch* pWorkspace, SAFEARRAY** documentIds, SAFEARRAY** statuses,
                                        BSTR* response, bool& exhausted) noexcept;
