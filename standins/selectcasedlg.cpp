/*
 * Lets a client choose among the project's cases, either from a dialog plan held by the workspace
 * or from a list dialog on screen. LoadCases fills m_cases and has to run before ShowModal, which
 * offers that list and puts the outcome in m_selected for the GetSelected methods to read. Title,
 * option and objects are set beforehand; the option, the objects flag and the object list only go
 * into the line that ShowModal notes in the workspace. Indexes that clients pass in count from 1
 * and are checked by At.
 */
#include "selectcasedlg.h"

#include "dialoghost.h"
#include "dialogwindow.h"
#include "request.h"

#include <algorithm>

const CSelectCaseDlg::CCase& CSelectCaseDlg::At(const std::vector<CCase>& cases, LONG index, const wchar_t* what)
{
    // The test for less than 1 comes before the cast, since a negative index would become a huge
    // size_t. With two cases, 1 and 2 are accepted while 0 and 3 raise DISP_E_BADINDEX.
    if (index < 1 || static_cast<size_t>(index) > cases.size()) {
        Fault(DISP_E_BADINDEX, std::wstring(L"There is no ") + what + L" " + std::to_wstring(index) + L" (cases count from 1; " +
                                   std::to_wstring(cases.size()) + L" there)");
    }
    return cases[static_cast<size_t>(index - 1)];
}

STDMETHODIMP CSelectCaseDlg::SetOption(short nOption)
{
    m_option = nOption;
    return S_OK;
}

STDMETHODIMP CSelectCaseDlg::GetSelectedCount(LONG* plCount)
{
    return Guard([&] {
        Answer<LONG>(plCount, LongCount(m_selected.size(), L"The choice of cases"));
        return S_OK;
    });
}

STDMETHODIMP CSelectCaseDlg::GetSelectedCaseId(LONG lIndex, LONG* plCaseId)
{
    return Guard([&] {
        Answer<LONG>(plCaseId, At(m_selected, lIndex, L"chosen case").id);
        return S_OK;
    });
}

STDMETHODIMP CSelectCaseDlg::GetSelectedCaseName(LONG lIndex, BSTR* pbstrName)
{
    return Guard([&] {
        AnswerText(pbstrName, At(m_selected, lIndex, L"chosen case").name);
        return S_OK;
    });
}

STDMETHODIMP CSelectCaseDlg::GetCaseCount(LONG* plCount)
{
    return Guard([&] {
        Answer<LONG>(plCount, LongCount(m_cases.size(), L"The list of cases"));
        return S_OK;
    });
}

STDMETHODIMP CSelectCaseDlg::GetCaseName(LONG lIndex, BSTR* pbstrName)
{
    return Guard([&] {
        AnswerText(pbstrName, At(m_cases, lIndex, L"case").name);
        return S_OK;
    });
}

STDMETHODIMP CSelectCaseDlg::GetCaseId(LONG lIndex, LONG* plCaseId)
{
    return Guard([&] {
        Answer<LONG>(plCaseId, At(m_cases, lIndex, L"case").id);
        return S_OK;
    });
}

STDMETHODIMP CSelectCaseDlg::SetTitle(BSTR bstrTitle)
{
    return Guard([&] {
        m_title = TextOf(bstrTitle);
        return S_OK;
    });
}

STDMETHODIMP CSelectCaseDlg::SetHasObjects(VARIANT_BOOL vbHasObjects)
{
    // Anything but VARIANT_FALSE counts as yes, so a client that passes 1 instead of -1 is
    // understood.
    m_hasObjects = vbHasObjects != VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CSelectCaseDlg::AddObject(LONG lOID)
{
    return Guard([&] {
        // Identifiers are kept in call order, duplicates included, and are not looked up in the
        // project.
        m_objects.push_back(lOID);
        return S_OK;
    });
}

// The cases of the project, or of them only those the plan offers. S_FALSE
// when that leaves none: no case can be offered.
STDMETHODIMP CSelectCaseDlg::LoadCases(IDispatch* pWorkspace)
{
    return Guard([&] {
        std::shared_ptr<CWorkspaceState> state = RequireDialogWorkspace(pWorkspace, kName);
        const std::optional<CDialogPlan>& plan = state->DialogPlan();
        // Collected apart from m_cases, so an error while reading the project leaves the former
        // list and choice as they were.
        std::vector<CCase> cases;
        for (const XmlNode& node : state->Project().Root().Select(L"Cases/Case")) {
            long id = 0;
            if (!ParseLong(node.AttrOr(L"Id"), id)) continue;
            // A plan that names no offered cases leaves the list whole. With cases 1, 2 and 3 in
            // the project and 3, 1 and 9 offered, the result is 1 and 3, in project order.
            if (plan && plan->offeredCases &&
                std::find(plan->offeredCases->begin(), plan->offeredCases->end(), id) == plan->offeredCases->end()) {
                continue;
            }
            cases.push_back({id, node.AttrOr(L"Name")});
        }
        m_cases = std::move(cases);
        // The former choice was made from the former list, so it must not outlive it.
        m_selected.clear();
        // S_FALSE is still a success code, so clients that only test for failure have to compare
        // against it to notice the empty list.
        return m_cases.empty() ? S_FALSE : S_OK;
    });
}

// Turns the plan's words into cases from m_cases, in the plan's order. The first word without a
// match refuses the whole answer, so a plan cannot choose a case that LoadCases filtered out.
std::vector<CSelectCaseDlg::CCase> CSelectCaseDlg::Planned(const CCaseAnswer& answer, const CDialogPlan& plan) const
{
    std::vector<CCase> chosen;
    for (const std::wstring& wanted : answer.cases) {
        long id = 0;
        // A word that parses as a number is compared with identifiers only: "2" picks the case
        // with identifier 2, even if another case is named "2".
        const bool byId = ParseLong(wanted, id);
        auto found = std::find_if(m_cases.begin(), m_cases.end(),
                                  [&](const CCase& offered) { return byId ? offered.id == id : offered.name == wanted; });
        if (found == m_cases.end()) {
            Fault(TQSI_E_BADPLAN, L"The dialog plan " + PlanQuoted(plan) + L" chooses the case \"" + wanted + L"\", which " +
                                      kName + L" does not offer (" + Describe() + L")");
        }
        chosen.push_back(*found);
    }
    return chosen;
}

std::wstring CSelectCaseDlg::Describe() const
{
    std::wstring text = L"cases";
    if (m_cases.empty()) text += L" none";
    for (const CCase& offered : m_cases) text += L" " + std::to_wstring(offered.id) + L" \"" + offered.name + L"\"";
    return text;
}

STDMETHODIMP CSelectCaseDlg::ShowModal(IDispatch* pWorkspace, LONG lParent, VARIANT_BOOL* pvbConfirmed)
{
    return Guard([&] {
        // Tested before anything is shown, so the user is not asked for an answer that cannot be
        // returned.
        if (!pvbConfirmed) Fault(E_POINTER, L"No place for the answer");
        std::shared_ptr<CWorkspaceState> state = RequireDialogWorkspace(pWorkspace, kName);
        // The line records the settings and the offer first and the outcome last, for example:
        // "Title" option 1, has objects yes, objects 12 15, cases 1 "Base" 2 "Peak": chose 2
        // "Peak", preceded by kName.
        std::wstring line = std::wstring(kName) + L" \"" + m_title + L"\" option " + std::to_wstring(m_option) +
                           L", has objects " + (m_hasObjects ? L"yes" : L"no") + L", objects";
        if (m_objects.empty()) line += L" none";
        for (long oid : m_objects) line += L" " + std::to_wstring(oid);
        line += L", " + Describe() + L": ";

        std::vector<CCase> chosen;
        bool confirmed = false;
        if (const std::optional<CDialogPlan>& plan = state->DialogPlan()) {
            // Once a plan is present, a missing case answer is an error; it does not fall back to
            // the dialog on screen, which would wait for a user.
            if (!plan->caseChoice) {
                Fault(TQSI_E_NOPLAN, L"The dialog plan " + PlanQuoted(*plan) + L" gives no Case answer for " + kName);
            }
            confirmed = !plan->caseChoice->cancel;
            if (confirmed) chosen = Planned(*plan->caseChoice, *plan);
        } else {
            CListChoice choice;
            choice.title = m_title.empty() ? std::wstring(L"Select case") : m_title;
            choice.prompt = L"Choose the case to create the datasheet in:";
            // Rows are added in the order of m_cases, one for each case, because the answer comes
            // back as row numbers that index m_cases directly, counting from 0.
            for (const CCase& offered : m_cases) choice.rows.push_back(offered.name + L"  (" + std::to_wstring(offered.id) + L")");
            // The interface carries the owner window in a long. Window handles
            // have 32 significant bits in both widths and are widened by sign
            // extension, as LongToHandle does, so nothing is lost on 64 bits;
            // 0 is no owner.
            choice.owner = reinterpret_cast<HWND>(static_cast<LONG_PTR>(lParent));
            const CListAnswer answer = ShowListDialog(choice, kName);
            confirmed = answer.confirmed;
            for (long row : answer.rows) chosen.push_back(m_cases[static_cast<size_t>(row)]);
        }

        // Reached only once the plan or the dialog has given a usable answer, so an error above
        // keeps the former choice. Cancelling empties it.
        m_selected = confirmed ? chosen : std::vector<CCase>();
        if (confirmed) {
            line += L"chose";
            // Confirming without a case and cancelling both leave m_selected empty; the noted line
            // and the returned flag tell them apart.
            if (m_selected.empty()) line += L" none";
            for (const CCase& one : m_selected) line += L" " + std::to_wstring(one.id) + L" \"" + one.name + L"\"";
        } else {
            line += L"cancelled";
        }
        state->NoteDialog(line);
        *pvbConfirmed = confirmed ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}
