#include "dialoghost.h"

#include "fault.h"

#include "../userservices/tqcexplorersvcs/core/comptr.h"

#include <mutex>

// {95DD204E-B517-4146-A146-FC0972ED793A}
const IID IID_IStandInState = {0x95dd204e, 0xb517, 0x4146, {0xa1, 0x46, 0xfc, 0x09, 0x72, 0xed, 0x79, 0x3a}};

namespace {

struct CHostRecord
{
    std::mutex lock;
    std::weak_ptr<CWorkspaceState> planned;
    std::weak_ptr<CWorkspaceState> latest;
};

CHostRecord& Host()
{
    static CHostRecord record;
    return record;
}

} // namespace

void NoteWorkspaceCreated(const std::shared_ptr<CWorkspaceState>& state)
{
    std::lock_guard<std::mutex> guard(Host().lock);
    Host().latest = state;
}

void NoteDialogPlan(const std::shared_ptr<CWorkspaceState>& state, bool planned)
{
    std::lock_guard<std::mutex> guard(Host().lock);
    if (planned) {
        Host().planned = state;
    } else if (Host().planned.lock() == state) {
        // Only the workspace on record may clear it: when A drops its plan after B has set one, B
        // stays.
        Host().planned.reset();
    }
}

std::shared_ptr<CWorkspaceState> DialogWorkspace(IUnknown* given) noexcept
{
    if (given) {
        ComPtr<IStandInState> own;
        if (SUCCEEDED(given->QueryInterface(IID_IStandInState, reinterpret_cast<void**>(own.Receive()))) && own) {
            return own->State();
        }
    }
    std::lock_guard<std::mutex> guard(Host().lock);
    // lock() gives null once that workspace is gone, and the one created last then answers.
    if (std::shared_ptr<CWorkspaceState> planned = Host().planned.lock()) return planned;
    return Host().latest.lock();
}

std::shared_ptr<CWorkspaceState> RequireDialogWorkspace(IUnknown* given, const wchar_t* component)
{
    std::shared_ptr<CWorkspaceState> state = DialogWorkspace(given);
    if (!state) {
        Fault(TQSI_E_NOWORKSPACE, std::wstring(component) +
                                      L" answers from a stand-in workspace (TQStandIns.Workspace), and none was handed "
                                      L"over or is alive in this process");
    }
    return state;
}
