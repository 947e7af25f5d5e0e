// The case choice and the document hand-on of the datasheet creation worker.
// Both run under an activity without a name and catch nothing: their
// failures reach the worker, whose activity wraps them.
#include "runninginstance.h"

#include "../core/activity.h"
#include "../core/comerror.h"
#include "../tqcexplorerservices.h"

bool TQCExplorerServices::ChooseCase(IDispatch* pWorkspace, const std::vector<LONG>& arrSelectedOids,
                                     std::vector<LONG>& arrCaseIds, std::vector<ScopedBstr>& arrCaseNames)
{
    CActivity activity;
    ComPtr<ITQCSelectCaseDlg> spDlg;
    activity.Check(CreateRunningInstance(CLSID_TQCSelectCaseDlg, IID_ITQCSelectCaseDlg, spDlg));
    if (!spDlg) activity.FailWithCurrent(L"Failed to create Select Case Dialog - TQCSelectCaseDlg");

    // Only a hint for the dialog: a refusal changes nothing, and its error
    // object must not be taken for a later call's.
    if (FAILED(spDlg->SetHasObjects(arrSelectedOids.empty() ? VARIANT_FALSE : VARIANT_TRUE))) SetErrorInfo(0, nullptr);
    for (LONG oid : arrSelectedOids) {
        if (oid > 0) ComCheck(spDlg->AddObject(oid));
    }
    // Any other success code: no case can be offered.
    if (ComCheck(spDlg->LoadCases(pWorkspace)) != S_OK) return false;

    LONG count = 0;
    ComCheck(spDlg->GetCaseCount(&count));
    if (count == 0) return false;
    if (count == 1) {
        LONG caseId = 0;
        ComCheck(spDlg->GetCaseId(1, &caseId));
        ScopedBstr caseName;
        ComCheck(spDlg->GetCaseName(1, caseName.Receive()));
        arrCaseIds.push_back(caseId);
        arrCaseNames.push_back(static_cast<ScopedBstr&&>(caseName));
        return true;
    }

    ScopedBstr bstrTitle(L"Select case");
    ComCheck(spDlg->SetTitle(bstrTitle.Get()));
    ComCheck(spDlg->SetOption(0));
    VARIANT_BOOL confirmed = VARIANT_FALSE;
    // lParent is the owner window, carried in a long by the dialog's
    // interface. 0 means no owner: no handle or pointer is squeezed into the
    // 32 bits, so the call is the same in both widths.
    ComCheck(spDlg->ShowModal(pWorkspace, 0, &confirmed));
    if (confirmed == VARIANT_FALSE) return false;

    const size_t casesBefore = arrCaseIds.size();
    for (LONG i = 1;; ++i) {
        LONG selected = 0;
        ComCheck(spDlg->GetSelectedCount(&selected));
        if (i > selected) break;
        LONG caseId = 0;
        ComCheck(spDlg->GetSelectedCaseId(i, &caseId));
        ScopedBstr caseName;
        ComCheck(spDlg->GetSelectedCaseName(i, caseName.Receive()));
        arrCaseIds.push_back(caseId);
        arrCaseNames.push_back(static_cast<ScopedBstr&&>(caseName));
    }
    // Confirmed without a case: as good as cancelled.
    return arrCaseIds.size() > casesBefore;
}

bool TQCExplorerServices::HandleDocument(IDispatch* pWorkspace, LONG documentId, LONG status, LONG mode)
{
    CActivity activity;
    ComPtr<IDocumentHandler> spHandler;
    TQ_CHECK(activity, CreateRunningInstance(CLSID_DocumentHandler, IID_IDocumentHandler, spHandler));

    // The component takes the workspace as it is; without IWorkspace it gets null.
    ComPtr<IWorkspace> spWsp;
    spWsp.QueryFrom(pWorkspace);
    VARIANT_BOOL handled = VARIANT_FALSE;
    ComCheck(spHandler->HandleDocument(spWsp.Get(), documentId, status, mode, &handled));
    return handled == VARIANT_TRUE;
}
