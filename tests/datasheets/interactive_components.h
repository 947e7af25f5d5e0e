// Scripted stand-ins for the outside components of the interactive datasheet
// members: TQCSelectCaseDlg, SelectDatasheetsDlg, SelectDatasheetsByTypeDlg
// and DocumentHandler, registered by class identifier for one test's
// lifetime (CoRegisterClassObject overrides the class for this process).
// They answer from one script and record every call, creation included, in
// one sequence:
//
//   SelectDatasheetsDlg.Create
//   SelectDatasheetsDlg.AddTemplateEntry(40, "T1", "Sheet", "Pump", -1, 3)
//   SelectDatasheetsDlg.ShowModal(null)
//   TQCSelectCaseDlg.LoadCases(workspace)      the script's workspace; "null", "other"
//   DocumentHandler.HandleDocument(workspace, 55, 2, 120)
//
// Texts are quoted, a null text is null. A failing call leaves an error
// object whose description is a TQError element naming the failure.
#pragma once

#include "OutsideContract_h.h"
#include "core/comptr.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A choice dialog's answer: the rows chosen, as an array of `type`.
struct ScriptedSelection
{
    std::vector<LONG> rows;
    LONG lower = 0;
    VARTYPE type = VT_I4;
    bool null = false;   // answers a null array
};

struct ComponentScript
{
    // SelectDatasheetsDlg
    VARIANT_BOOL datasheetsConfirmed = VARIANT_TRUE;
    ScriptedSelection datasheetRows;
    VARIANT_BOOL createAsBuilt = VARIANT_FALSE;
    // SelectDatasheetsByTypeDlg
    VARIANT_BOOL templatesConfirmed = VARIANT_TRUE;
    ScriptedSelection templateRows{{}, 0, VT_UI4, false};
    // TQCSelectCaseDlg: the cases offered (identifier, name), what LoadCases
    // answers, and the offered cases (positions from 0) the user chooses.
    std::vector<std::pair<LONG, std::wstring>> cases;
    HRESULT loadCases = S_OK;
    VARIANT_BOOL caseConfirmed = VARIANT_TRUE;
    std::vector<size_t> chosenCases;
    // DocumentHandler
    VARIANT_BOOL handled = VARIANT_TRUE;

    // The workspace the members are given, recorded as "workspace".
    IUnknown* workspace = nullptr;
};

// Stand-in objects alive in the process.
int LiveComponentObjects();

class ScriptedComponents
{
public:
    ScriptedComponents();
    ~ScriptedComponents();
    ScriptedComponents(const ScriptedComponents&) = delete;
    ScriptedComponents& operator=(const ScriptedComponents&) = delete;

    ComponentScript& Script();

    // Fails the call with this index into Records() with `hr`.
    void FailAt(size_t step, HRESULT hr);
    // Fails every call recorded as `call` (its record up to the "(").
    void FailOperation(const std::wstring& call, HRESULT hr);

    const std::vector<std::wstring>& Records() const;
    // For each record, how many records `observer` counted when it was made
    // (with the recording workspace: its records so far), so that one
    // sequence of both can be written.
    void ObserveWith(std::function<size_t()> observer);
    const std::vector<size_t>& ObservedCounts() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::vector<DWORD> m_cookies;
};
