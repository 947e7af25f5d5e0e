// The two datasheet choice dialogs. SelectDatasheetsDlg offers an object's
// existing documents and the templates it has none for yet, with an
// as-built check box; SelectDatasheetsByTypeDlg offers datasheet templates
// by name. Rows count from 0 in the order they were added. Both answer from
// the dialog plan of the workspace that set one, else show a list window.
#pragma once

#include "standincomponent.h"

#include <string>
#include <vector>

class CSelectDatasheetsDlg
    : public CStandInComponent<CSelectDatasheetsDlg, ISelectDatasheetsDlg, &IID_ISelectDatasheetsDlg, &CLSID_SelectDatasheetsDlg>
{
public:
    static constexpr const wchar_t* kName = L"SelectDatasheetsDlg";
    static constexpr const wchar_t* kSource = L"TQStandIns.SelectDatasheetsDlg";

    STDMETHOD(AddTemplateEntry)(LONG lObjectId, BSTR bstrTemplateId, BSTR bstrTitle, BSTR bstrName, VARIANT_BOOL vbScoped,
                                LONG lType) override;
    STDMETHOD(AddDocumentEntry)(LONG lStatus, LONG lDocumentId, BSTR bstrTitle, BSTR bstrName, BSTR bstrCase,
                                BSTR bstrRevision, VARIANT_BOOL vbScoped, LONG lType) override;
    STDMETHOD(ShowModal)(IDispatch* pParent, VARIANT_BOOL* pvbConfirmed) override;
    STDMETHOD(GetSelection)(SAFEARRAY** psaRows) override;
    STDMETHOD(GetCreateAsBuilt)(VARIANT_BOOL* pvbAsBuilt) override;

private:
    std::vector<std::wstring> m_rows; // each row as the dialog shows it
    std::vector<long> m_selection;
    bool m_asBuilt = false;
};

class CSelectDatasheetsByTypeDlg
    : public CStandInComponent<CSelectDatasheetsByTypeDlg, ISelectDatasheetsByTypeDlg, &IID_ISelectDatasheetsByTypeDlg,
                               &CLSID_SelectDatasheetsByTypeDlg>
{
public:
    static constexpr const wchar_t* kName = L"SelectDatasheetsByTypeDlg";
    static constexpr const wchar_t* kSource = L"TQStandIns.SelectDatasheetsByTypeDlg";

    STDMETHOD(AddTemplate)(BSTR bstrName) override;
    STDMETHOD(ShowModal)(VARIANT_BOOL* pvbConfirmed) override;
    STDMETHOD(GetSelection)(SAFEARRAY** psaRows) override;

private:
    std::vector<std::wstring> m_names;
    std::vector<long> m_selection;
};
