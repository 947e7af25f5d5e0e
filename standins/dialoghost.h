// Where the dialog components find their workspace. The case dialog and
// DocumentHandler are handed the caller's workspace; the two datasheet
// dialogs are handed none. Each component answers from (and records in) the
// stand-in workspace it was handed, else the one that set the latest dialog
// plan, else the one created last in this process.
#pragma once

#include "workspacestate.h"

#include <windows.h>
#include <unknwn.h>

#include <memory>

// A stand-in workspace's own state, for the components of this library
// only (in-process, never marshalled, not in any type library).
struct IStandInState : public IUnknown
{
    virtual std::shared_ptr<CWorkspaceState> State() noexcept = 0;
};
extern const IID IID_IStandInState;

void NoteWorkspaceCreated(const std::shared_ptr<CWorkspaceState>& state);
// `planned` false when the workspace cleared its plan.
void NoteDialogPlan(const std::shared_ptr<CWorkspaceState>& state, bool planned);

// Null when no stand-in workspace lives.
std::shared_ptr<CWorkspaceState> DialogWorkspace(IUnknown* given) noexcept;
// As DialogWorkspace, but raises TQSI_E_NOWORKSPACE when there is none.
std::shared_ptr<CWorkspaceState> RequireDialogWorkspace(IUnknown* given, const wchar_t* component);
