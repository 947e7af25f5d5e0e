// TQCSelectCaseDlg: offers the cases of the workspace's project and lets
// the user choose; cases count from 1. Answers from the workspace's dialog
// plan when one is set, else shows a list window.
#pragma once

#include "standincomponent.h"

#include <string>
#include <vector>

// Carries the declarations and state of a dialog component built on the shared component frame,
// which supplies creation, QueryInterface and error reporting. The object keeps its settings, two
// case lists and the added object ids as members between calls, so what one method stores is there
// for the next. The two lists are separate vectors of the same record.
class CSelectCaseDlg
    : public CStandInComponent<CSelectCaseDlg, ITQCSelectCaseDlg, &IID_ITQCSelectCaseDlg, &CLSID_TQCSelectCaseDlg>
{
public:
    // The frame reads both constants through its parameter T: kName goes into the registry script
    // as NAME, kSource becomes the source of error objects.
    static constexpr const wchar_t* kName = L"TQCSelectCaseDlg";
    static constexpr const wchar_t* kSource = L"TQStandIns.TQCSelectCaseDlg";

    STDMETHOD(SetOption)(short nOption) override;
    STDMETHOD(GetSelectedCount)(LONG* plCount) override;
    STDMETHOD(GetSelectedCaseId)(LONG lIndex, LONG* plCaseId) override;
    STDMETHOD(GetSelectedCaseName)(LONG lIndex, BSTR* pbstrName) override;
    STDMETHOD(GetCaseCount)(LONG* plCount) override;
    STDMETHOD(GetCaseName)(LONG lIndex, BSTR* pbstrName) override;
    STDMETHOD(GetCaseId)(LONG lIndex, LONG* plCaseId) override;
    STDMETHOD(SetTitle)(BSTR bstrTitle) override;
    STDMETHOD(SetHasObjects)(VARIANT_BOOL vbHasObjects) override;
    STDMETHOD(ShowModal)(IDispatch* pWorkspace, LONG lParent, VARIANT_BOOL* pvbConfirmed) override;
    STDMETHOD(LoadCases)(IDispatch* pWorkspace) override;
    STDMETHOD(AddObject)(LONG lOID) override;

private:
    struct CCase
    {
        long id;
        std::wstring name;
    };
    // Static and handed its list, so the same lookup can serve m_cases and m_selected.
    static const CCase& At(const std::vector<CCase>& cases, LONG index, const wchar_t* what);
    std::vector<CCase> Planned(const CCaseAnswer& answer, const CDialogPlan& plan) const;
    std::wstring Describe() const;

    short m_option = 0;
    std::wstring m_title;
    bool m_hasObjects = false;
    std::vector<long> m_objects;
    std::vector<CCase> m_cases;
    std::vector<CCase> m_selected;
};
