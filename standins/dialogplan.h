// The scripted answers of the dialog components, set on a workspace with
// SetDialogPlan so that demos and unattended tests never meet a window.
//
// A plan is a list of Key=Value entries separated by ';' (keys in any
// letter case, blanks around keys and values ignored):
//   Datasheets=0,2    rows chosen in SelectDatasheetsDlg ("cancel" cancels,
//                     an empty value confirms with nothing chosen)
//   AsBuilt=yes|no    the dialog's as-built check box (no when not given)
//   ByType=1          rows chosen in SelectDatasheetsByTypeDlg, as above
//   Case=Design       the case(s) chosen in TQCSelectCaseDlg, by identifier
//                     or name, several separated by ','; or "cancel"
//   Cases=1|none      only these case identifiers are offered; "none" makes
//                     LoadCases answer that no case can be offered
//   Handler=yes|no|fail  what DocumentHandler answers (yes when not given)
// A dialog the plan gives no answer for fails instead of opening a window.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CRowAnswer
{
    bool cancel = false;
    std::vector<long> rows;
};

struct CCaseAnswer
{
    bool cancel = false;
    std::vector<std::wstring> cases; // identifiers or names
};

enum class HandlerAnswer { Accept, Refuse, Fail };

struct CDialogPlan
{
    std::wstring text; // as it was given
    std::optional<CRowAnswer> datasheets;
    bool asBuilt = false;
    std::optional<CRowAnswer> byType;
    std::optional<CCaseAnswer> caseChoice;
    std::optional<std::vector<long>> offeredCases;
    HandlerAnswer handler = HandlerAnswer::Accept;
};

// Raises TQSI_E_BADPLAN naming the entry it cannot read.
CDialogPlan ParseDialogPlan(const std::wstring& text);

// Rows as the dialog log shows them: "0,2", or "none".
std::wstring RowsText(const std::vector<long>& rows);
