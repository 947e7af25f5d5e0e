// A recording and scriptable stand-in for the caller's workspace. Its call
// objects record every operation with its arguments, in one sequence per
// workspace, answer chosen response texts and success codes, and can fail a
// chosen step with a chosen HRESULT and error object.
//
// Each record is one text, so expected sequences are written as data:
//   CreateServiceCall
//   Initialize(0)
//   SetServer("TQDBExplorerSvcs.Main")
//   AddAttribute("OID", VT_I4 42)
//   AddAttribute("UnitSet", VT_BSTR null)       a null text, apart from ""
//   AddValueElement("CaseId", VT_BSTR "7")
//   CloseStartTag
//   Execute(0)
//   GetResponseXml
// Texts are quoted as given; an embedded NUL is written \0.
#pragma once

#include "OutsideContract_h.h"
#include "core/comptr.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Objects handed out by the doubles count themselves; every test ends by
// checking that none is left alive.
int LiveTestObjects();

// What a failing step leaves on the thread.
struct InjectedError
{
    std::wstring description;
    std::wstring source;
    int oledbRecords = 0;   // > 0: an extended error object with this many records
    bool noRecordSource = false;
};

struct InjectedFailure
{
    size_t step;            // index into the workspace's record sequence
    HRESULT hr;
    std::optional<InjectedError> error;
};

class RecordingWorkspace
{
public:
    RecordingWorkspace();
    ~RecordingWorkspace();
    RecordingWorkspace(const RecordingWorkspace&) = delete;
    RecordingWorkspace& operator=(const RecordingWorkspace&) = delete;

    // The object a member receives as pWorkspace (IDispatch and IWorkspace).
    IDispatch* Dispatch() const;

    // Response of GetResponseXml for calls of `method` (any method when
    // empty); std::nullopt answers a null BSTR. Responses for one method are
    // used in order, the last one repeating.
    void AddResponse(const std::wstring& method, std::optional<std::wstring> response);
    void SetResponse(std::optional<std::wstring> response) { AddResponse(L"", std::move(response)); }

    // The HRESULT a successful operation answers (S_FALSE, say), by name.
    void SetSuccessCode(const std::wstring& operation, HRESULT hr);

    void FailAt(InjectedFailure failure);
    void FailOperation(const std::wstring& operation, HRESULT hr, std::optional<InjectedError> error = std::nullopt);

    // Every recorded operation, in order.
    const std::vector<std::wstring>& Records() const;
    // The request texts given to SetRequestXml, in order.
    std::vector<std::wstring> Requests() const;
    size_t CallObjectsCreated() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    ComPtr<IDispatch> m_dispatch;
};

// An IDispatch object that offers no IWorkspace.
ComPtr<IDispatch> NewNonWorkspace();
// The calls made through IDispatch on every such object so far: a member
// handed one must refuse it without using it.
int NonWorkspaceCalls();
