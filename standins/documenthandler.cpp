/*
 * Notes the document in the workspace's state first and only then looks at the plan, so a refused
 * or failed document is on record too. Without a plan the answer is yes.
 */
#include "documenthandler.h"

#include "dialoghost.h"

STDMETHODIMP CDocumentHandler::HandleDocument(IWorkspace* pWorkspace, LONG lDocumentId, LONG lStatus, LONG lMode,
                                              VARIANT_BOOL* pvbHandled)
{
    return Guard([&] {
        if (!pvbHandled) Fault(E_POINTER, L"No place for the answer");
        std::shared_ptr<CWorkspaceState> state = RequireDialogWorkspace(pWorkspace, kName);
        state->NoteHandled({lDocumentId, lStatus, lMode, pWorkspace != nullptr});
        const std::optional<CDialogPlan>& plan = state->DialogPlan();
        const HandlerAnswer answer = plan ? plan->handler : HandlerAnswer::Accept;
        if (answer == HandlerAnswer::Fail) {
            // Raised before the answer is written, so the caller's pvbHandled is left untouched.
            Fault(TQSI_E_REFUSED, L"DocumentHandler failed document " + std::to_wstring(lDocumentId) + L" as the dialog plan " +
                                      PlanQuoted(*plan) + L" says");
        }
        *pvbHandled = answer == HandlerAnswer::Accept ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}
