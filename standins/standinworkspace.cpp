/*
 * Implements the workspace object that clients drive: it loads and shows a project, runs data
 * service calls, and reports the calls, dialogs and documents recorded so far. The methods are
 * thin shells around one CWorkspaceState, which is also attached to the call objects created here,
 * so both work on the same project and log. Most bodies run in a guard that turns faults into an
 * HRESULT and an error object. FinalConstruct has to succeed first, because the other methods use
 * the state without checking it.
 */
#include "standinworkspace.h"

#include "fault.h"
#include "resource.h"
#include "servicecall.h"
#include "standinmodule.h"

#include "../userservices/tqcexplorersvcs/core/comptr.h"

namespace {

const wchar_t* const kWorkspaceSource = L"TQStandIns.Workspace";

// A null BSTR is a valid empty string in COM. The length comes from the BSTR itself, so embedded
// null characters survive.
std::wstring Text(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// The caller owns the new BSTR. The text is already computed when this null check runs, so a
// method with side effects must test its pointer earlier, as CallService does.
void Hand(const std::wstring& text, BSTR* out)
{
    if (!out) Fault(E_POINTER, L"No place for the answer");
    *out = NewBstr(text.data(), text.size());
}

void Hand(LONG value, LONG* out)
{
    if (!out) Fault(E_POINTER, L"No place for the answer");
    *out = value;
}

// TQSI_E_NOTFOUND, for example, gives 0x80040204: ten characters, which fit the buffer with their
// terminator.
std::wstring HresultText(HRESULT hr)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

} // namespace

HRESULT CStandInWorkspace::FinalConstruct() noexcept
{
    try {
        m_state = std::make_shared<CWorkspaceState>();
        NoteWorkspaceCreated(m_state);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CStandInWorkspace::UpdateRegistry(bool registering)
{
    return _Module.UpdateRegistryFromResource(IDR_STANDINWORKSPACE, registering);
}

HRESULT CStandInWorkspace::_InternalQueryInterface(REFIID iid, void** ppv) noexcept
{
    // Each interface has its own base subobject, so the pointers must come from real conversions.
    // IDispatch goes through IStandInWorkspace, which makes its members the ones late-bound
    // clients reach.
    IStandInWorkspace* const workspace = this;
    return QueryInterfaceFromTable({{IID_IStandInWorkspace, workspace},
                                    {IID_IDispatch, workspace},
                                    {IID_IWorkspace, static_cast<IWorkspace*>(this)},
                                    {IID_IStandInState, static_cast<IStandInState*>(this)},
                                    {IID_ISupportErrorInfo, static_cast<ISupportErrorInfo*>(this)}},
                                   iid, ppv);
}

STDMETHODIMP CStandInWorkspace::InterfaceSupportsErrorInfo(REFIID riid)
{
    return IsEqualIID(riid, IID_IStandInWorkspace) || IsEqualIID(riid, IID_IWorkspace) ? S_OK : S_FALSE;
}

template <class Body>
HRESULT CStandInWorkspace::Guard(Body body) noexcept
{
    // The bodies return nothing: reaching the end means S_OK, and a failure leaves as a fault.
    return Guarded(kWorkspaceSource, IID_IStandInWorkspace, [&] {
        body();
        return S_OK;
    });
}

STDMETHODIMP CStandInWorkspace::CreateServiceCall(IDataServiceCall** ppCall)
{
    if (!ppCall) return E_POINTER;
    *ppCall = nullptr;
    ComPtr<IDataServiceCall> call;
    const HRESULT hr = CComObject<CStandInCall>::CreateInstance(IID_IDataServiceCall, reinterpret_cast<void**>(call.Receive()));
    if (FAILED(hr)) return hr;
    // The cast is valid because the object was just created as this class. It gets the state
    // before the caller sees it, and Detach then passes the one reference on.
    static_cast<CStandInCall*>(call.Get())->Attach(m_state);
    *ppCall = call.Detach();
    return S_OK;
}

STDMETHODIMP CStandInWorkspace::get_ProjectFile(BSTR* pbstrPath)
{
    return Guard([&] { Hand(m_state->ProjectFile(), pbstrPath); });
}

STDMETHODIMP CStandInWorkspace::put_ProjectFile(BSTR bstrPath)
{
    return Guard([&] { m_state->LoadProjectFile(Text(bstrPath)); });
}

STDMETHODIMP CStandInWorkspace::LoadProjectXml(BSTR bstrXml)
{
    return Guard([&] { m_state->LoadProjectXml(Text(bstrXml)); });
}

STDMETHODIMP CStandInWorkspace::get_ProjectXml(BSTR* pbstrXml)
{
    return Guard([&] { Hand(m_state->Project().Xml(), pbstrXml); });
}

STDMETHODIMP CStandInWorkspace::QueryProject(BSTR bstrXPath, BSTR* pbstrXml)
{
    return Guard([&] {
        Hand(m_state->Project().Query(Text(bstrXPath)), pbstrXml);
    });
}

STDMETHODIMP CStandInWorkspace::get_RequestCount(LONG* plCount)
{
    return Guard([&] { Hand(LongCount(m_state->Log().size(), L"The request log"), plCount); });
}

STDMETHODIMP CStandInWorkspace::get_RequestMethod(LONG lIndex, BSTR* pbstrMethod)
{
    return Guard([&] { Hand(m_state->LogEntry(lIndex).method, pbstrMethod); });
}

STDMETHODIMP CStandInWorkspace::get_RequestServer(LONG lIndex, BSTR* pbstrServer)
{
    return Guard([&] { Hand(m_state->LogEntry(lIndex).server, pbstrServer); });
}

STDMETHODIMP CStandInWorkspace::get_RequestText(LONG lIndex, BSTR* pbstrRequest)
{
    // A call without a request reads as empty text here, the same as an empty request. Only the
    // request log tells the two apart.
    return Guard([&] { Hand(m_state->LogEntry(lIndex).request.value_or(std::wstring()), pbstrRequest); });
}

STDMETHODIMP CStandInWorkspace::get_RequestResult(LONG lIndex, LONG* plResult)
{
    // The logged call's HRESULT goes out as the value; the method's own HRESULT only says whether
    // the entry could be read.
    return Guard([&] { Hand(m_state->LogEntry(lIndex).result, plResult); });
}

STDMETHODIMP CStandInWorkspace::get_RequestLog(BSTR* pbstrLog)
{
    return Guard([&] {
        std::wstring log;
        long index = 0;
        for (const CLoggedCall& call : m_state->Log()) {
            // Lines are numbered from 0 in log order. A failed first call of method M on server S
            // without a request reads: 0 S M failed 0x80040204: (no request).
            log += std::to_wstring(index++) + L" " + call.server + L" " + call.method;
            if (FAILED(call.result)) log += L" failed " + HresultText(call.result);
            log += L": " + (call.request ? *call.request : std::wstring(L"(no request)")) + L"\r\n";
        }
        Hand(log, pbstrLog);
    });
}

STDMETHODIMP CStandInWorkspace::ClearRequestLog()
{
    // ClearLog cannot throw, so no guard is needed.
    m_state->ClearLog();
    return S_OK;
}

STDMETHODIMP CStandInWorkspace::CallService(BSTR bstrServer, BSTR bstrMethod, BSTR bstrRequest, BSTR* pbstrResponse)
{
    // Kept in a local because its characters serve as the error source for as long as the guard
    // runs.
    const std::wstring server = Text(bstrServer);
    return Guarded(server.empty() ? kWorkspaceSource : server.c_str(), IID_IStandInWorkspace, [&] {
        // Tested before Execute, which logs the call and may edit the project; a null pointer thus
        // leaves both untouched.
        if (!pbstrResponse) Fault(E_POINTER, L"No place for the answer");
        // A null BSTR means that no request was given, while an empty one is passed on as an empty
        // request.
        const std::optional<std::wstring> request =
            bstrRequest ? std::optional<std::wstring>(Text(bstrRequest)) : std::nullopt;
        Hand(m_state->Execute(server, Text(bstrMethod), request), pbstrResponse);
        return S_OK;
    });
}

STDMETHODIMP CStandInWorkspace::SetDialogPlan(BSTR bstrPlan)
{
    return Guard([&] {
        // Parsing comes first, so a fault in it leaves the earlier plan in force.
        CDialogPlan plan = ParseDialogPlan(Text(bstrPlan));
        // Read before the plan is moved from. A plan with empty text clears the stored one instead
        // of replacing it.
        const bool planned = !plan.text.empty();
        m_state->SetDialogPlan(planned ? std::optional<CDialogPlan>(std::move(plan)) : std::nullopt);
        NoteDialogPlan(m_state, planned);
    });
}

STDMETHODIMP CStandInWorkspace::get_DialogPlan(BSTR* pbstrPlan)
{
    return Guard([&] {
        const std::optional<CDialogPlan>& plan = m_state->DialogPlan();
        Hand(plan ? plan->text : std::wstring(), pbstrPlan);
    });
}

STDMETHODIMP CStandInWorkspace::get_DialogLog(BSTR* pbstrLog)
{
    return Guard([&] {
        std::wstring log;
        for (const std::wstring& line : m_state->DialogLog()) log += line + L"\r\n";
        Hand(log, pbstrLog);
    });
}

STDMETHODIMP CStandInWorkspace::get_HandledDocuments(BSTR* pbstrDocuments)
{
    return Guard([&] {
        std::wstring text;
        for (const CHandledDocument& document : m_state->Handled()) {
            // One line per document, such as: DocumentId=7 Status=1 Mode=0 Workspace=yes.
            text += L"DocumentId=" + std::to_wstring(document.documentId) + L" Status=" + std::to_wstring(document.status) +
                    L" Mode=" + std::to_wstring(document.mode) + L" Workspace=" + (document.hadWorkspace ? L"yes" : L"no") +
                    L"\r\n";
        }
        Hand(text, pbstrDocuments);
    });
}

STDMETHODIMP CStandInWorkspace::get_HandledDocumentCount(LONG* plCount)
{
    return Guard([&] { Hand(LongCount(m_state->Handled().size(), L"The list of handled documents"), plCount); });
}
