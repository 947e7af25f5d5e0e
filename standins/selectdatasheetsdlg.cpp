/*
 * Gathers display rows one call at a time, offers them in ShowModal and keeps the chosen row
 * numbers for GetSelection. Both dialogs go through Choose, which takes the answer from the dialog
 * plan or from a window, and then log the outcome on the workspace. Rows have to be added before
 * ShowModal, because the answer is a list of positions in them. They are not cleared afterwards,
 * so a second ShowModal offers them again and replaces the earlier selection.
 */
#include "selectdatasheetsdlg.h"

#include "dialoghost.h"
#include "dialogwindow.h"

namespace {

std::wstring Quoted(BSTR text)
{
    // A null text shows as (none) without quotes, so it stays apart from an empty one, which shows
    // as a pair of quotes.
    return text ? L"\"" + TextOf(text) + L"\"" : std::wstring(L"(none)");
}

std::wstring Offered(const std::vector<std::wstring>& rows)
{
    std::wstring text;
    // The leading space lets callers append the result straight to the dialog name: rows A and B
    // give " 0 A; 1 B".
    for (size_t i = 0; i < rows.size(); ++i) text += (i ? L"; " : L" ") + std::to_wstring(i) + L" " + rows[i];
    return text.empty() ? std::wstring(L" no rows") : text;
}

struct CRowOutcome
{
    bool confirmed = false;
    std::vector<long> rows;
    bool checked = false;
};

// The answer of a datasheet dialog: the plan's when the workspace that set
// the latest plan has one, else the user's through a window.
CRowOutcome Choose(const wchar_t* component, const std::optional<CRowAnswer> CDialogPlan::*entry, const wchar_t* key,
                   CWorkspaceState& state, const CListChoice& window)
{
    CRowOutcome outcome;
    if (const std::optional<CDialogPlan>& plan = state.DialogPlan()) {
        // The member pointer picks which answer of the plan applies, so one function serves both
        // dialogs.
        const std::optional<CRowAnswer>& answer = (*plan).*entry;
        // A set plan is final: if it lacks this answer the call fails instead of falling back to a
        // window.
        if (!answer) Fault(TQSI_E_NOPLAN, L"The dialog plan " + PlanQuoted(*plan) + L" gives no " + key + L" answer for " + component);
        // Rows are checked before cancel is looked at, so a cancelling answer with a row out of
        // range fails too. With 3 rows offered, 0 to 2 pass and 3 does not.
        CheckRows(answer->rows, window.rows.size(), component, PlanQuoted(*plan));
        outcome.confirmed = !answer->cancel;
        if (outcome.confirmed) outcome.rows = answer->rows;
        // This flag belongs to the whole plan, not to one answer, so it is also filled in for the
        // by-type dialog, which ignores it.
        outcome.checked = plan->asBuilt;
        return outcome;
    }
    const CListAnswer answer = ShowListDialog(window, component);
    outcome.confirmed = answer.confirmed;
    outcome.rows = answer.rows;
    outcome.checked = answer.checked;
    return outcome;
}

} // namespace

STDMETHODIMP CSelectDatasheetsDlg::AddTemplateEntry(LONG lObjectId, BSTR bstrTemplateId, BSTR bstrTitle, BSTR bstrName,
                                                    VARIANT_BOOL vbScoped, LONG lType)
{
    return Guard([&] {
        // Templates and documents share m_rows, so a row's number depends on the order of both
        // kinds of call. A scoped entry reads: new "Pump" (template "T1" "Sheet", object 12, type
        // 3, scoped).
        m_rows.push_back(L"new " + Quoted(bstrTitle) + L" (template " + Quoted(bstrTemplateId) + L" " + Quoted(bstrName) +
                         L", object " + std::to_wstring(lObjectId) + L", type " + std::to_wstring(lType) +
                         (vbScoped ? L", scoped)" : L")"));
        return S_OK;
    });
}

STDMETHODIMP CSelectDatasheetsDlg::AddDocumentEntry(LONG lStatus, LONG lDocumentId, BSTR bstrTitle, BSTR bstrName,
                                                    BSTR bstrCase, BSTR bstrRevision, VARIANT_BOOL vbScoped, LONG lType)
{
    return Guard([&] {
        m_rows.push_back(L"document " + std::to_wstring(lDocumentId) + L" " + Quoted(bstrName) + L" " + Quoted(bstrTitle) +
                         L" (status " + std::to_wstring(lStatus) + L", case " + Quoted(bstrCase) + L", revision " +
                         Quoted(bstrRevision) + L", type " + std::to_wstring(lType) + (vbScoped ? L", scoped)" : L")"));
        return S_OK;
    });
}

STDMETHODIMP CSelectDatasheetsDlg::ShowModal(IDispatch* pParent, VARIANT_BOOL* pvbConfirmed)
{
    return Guard([&] {
        // Tested first, so that no dialog opens whose answer could not be handed back.
        if (!pvbConfirmed) Fault(E_POINTER, L"No place for the answer");
        // Holding the shared pointer keeps the workspace alive while the modal window runs.
        std::shared_ptr<CWorkspaceState> state = RequireDialogWorkspace(pParent, kName);
        CListChoice window;
        window.title = L"Select datasheets";
        window.prompt = L"Choose the datasheets to open; new ones are created from their templates:";
        window.rows = m_rows;
        window.checkBox = L"Create as-built summary";
        const CRowOutcome outcome = Choose(kName, &CDialogPlan::datasheets, L"Datasheets", *state, window);
        m_selection = outcome.rows;
        // The check box counts only with a confirmed dialog; ticked and then cancelled gives
        // false.
        m_asBuilt = outcome.confirmed && outcome.checked;
        state->NoteDialog(std::wstring(kName) + Offered(m_rows) + L": " +
                          (outcome.confirmed ? L"chose " + RowsText(m_selection) + L", as-built " + (m_asBuilt ? L"yes" : L"no")
                                             : std::wstring(L"cancelled")));
        *pvbConfirmed = outcome.confirmed ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

STDMETHODIMP CSelectDatasheetsDlg::GetSelection(SAFEARRAY** psaRows)
{
    return Guard([&] {
        if (!psaRows) Fault(E_POINTER, L"No place for the answer");
        *psaRows = RowArray(m_selection, VT_I4);
        return S_OK;
    });
}

STDMETHODIMP CSelectDatasheetsDlg::GetCreateAsBuilt(VARIANT_BOOL* pvbAsBuilt)
{
    return Guard([&] {
        Answer<VARIANT_BOOL>(pvbAsBuilt, m_asBuilt ? VARIANT_TRUE : VARIANT_FALSE);
        return S_OK;
    });
}

STDMETHODIMP CSelectDatasheetsByTypeDlg::AddTemplate(BSTR bstrName)
{
    return Guard([&] {
        m_names.push_back(Quoted(bstrName));
        return S_OK;
    });
}

STDMETHODIMP CSelectDatasheetsByTypeDlg::ShowModal(VARIANT_BOOL* pvbConfirmed)
{
    return Guard([&] {
        if (!pvbConfirmed) Fault(E_POINTER, L"No place for the answer");
        // This interface passes no parent, so finding the workspace is left to
        // RequireDialogWorkspace.
        std::shared_ptr<CWorkspaceState> state = RequireDialogWorkspace(nullptr, kName);
        CListChoice window;
        window.title = L"Select datasheet types";
        window.prompt = L"Choose the datasheet templates to list the datasheets of:";
        window.rows = m_names;
        const CRowOutcome outcome = Choose(kName, &CDialogPlan::byType, L"ByType", *state, window);
        m_selection = outcome.rows;
        state->NoteDialog(std::wstring(kName) + Offered(m_names) + L": " +
                          (outcome.confirmed ? L"chose " + RowsText(m_selection) : std::wstring(L"cancelled")));
        *pvbConfirmed = outcome.confirmed ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

// Answers elements of VT_UI4 where the other dialog answers VT_I4. Each call builds a new array,
// which the caller then owns.
STDMETHODIMP CSelectDatasheetsByTypeDlg::GetSelection(SAFEARRAY** psaRows)
{
    return Guard([&] {
        if (!psaRows) Fault(E_POINTER, L"No place for the answer");
        *psaRows = RowArray(m_selection, VT_UI4);
        return S_OK;
    });
}
