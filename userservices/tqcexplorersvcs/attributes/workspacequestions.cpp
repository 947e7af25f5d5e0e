// Yes-or-no questions about the workspace, answered by the explorer data
// service with a word.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/scopedbstr.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

namespace {

// Yes only for exactly the word "True", in any letter case, with nothing
// before or after it.
bool IsTrueWord(const ScopedBstr& answer)
{
    static const wchar_t kWord[] = L"true";
    if (answer.Length() != 4) return false;
    for (UINT i = 0; i < 4; ++i) {
        wchar_t c = answer.Get()[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != kWord[i]) return false;
    }
    return true;
}

} // namespace

STDMETHODIMP TQCExplorerServices::GetModifyViewAttrPriviledge(IDispatch* pWorkspace, VARIANT_BOOL* bEnableModify)
{
    return RunMember(L"TQCExplorerServices::GetModifyViewAttrPriviledge", [&](CActivity& activity) {
        activity.CheckPointer(bEnableModify);
        // Every failure below leaves the caller with "no".
        *bEnableModify = VARIANT_FALSE;
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kExplorer, DataMethod::kGetModifyViewAttrPriviledge);
        TQ_CHECK(activity, spCall->Execute(0));
        ScopedBstr bstrAnswer;
        TQ_CHECK(activity, spCall->GetResponseXml(bstrAnswer.Receive()));
        if (IsTrueWord(bstrAnswer)) *bEnableModify = VARIANT_TRUE;
    });
}

STDMETHODIMP TQCExplorerServices::get_DoSubProjectsExist(IDispatch* pWorkspace, VARIANT_BOOL* pvbProjectsExist)
{
    return RunMember(L"TQCExplorerServices::get_DoSubProjectsExist", [&](CActivity& activity) {
        activity.CheckPointer(pvbProjectsExist);
        // Every failure below leaves the caller with "no".
        *pvbProjectsExist = VARIANT_FALSE;
        ComPtr<IDataServiceCall> spCall =
            WriterServiceCall(activity, *this, pWorkspace, DataMethod::kDoSubProjectsExist);
        TQ_CHECK(activity, spCall->Execute(0));
        ScopedBstr bstrAnswer;
        TQ_CHECK(activity, spCall->GetResponseXml(bstrAnswer.Receive()));
        if (IsTrueWord(bstrAnswer)) *pvbProjectsExist = VARIANT_TRUE;
    });
}
