/*
 * Carries one service call from its priming to its response, with flags that hold the order:
 * Initialize, then server, method and request in any order, then Execute, then GetResponseXml. The
 * request comes either from the writer or from SetRequestXml, and each side refuses once the other
 * was used. Bodies run inside Guard, which turns a raised fault into the HRESULT the client sees.
 * An object serves one execution.
 */
#include "servicecall.h"

#include "fault.h"

#include "../userservices/tqcexplorersvcs/core/scopedvariant.h"

namespace {

const wchar_t* const kCallSource = L"TQStandIns.DataServiceCall";

// The length comes from the BSTR itself, so embedded null characters survive; a null BSTR reads as
// empty.
std::wstring Text(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

} // namespace

std::wstring ValueText(const VARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: return std::wstring();
    case VT_BSTR: return Text(value.bstrVal);
    // Handled before the general conversion, which without a flag for words would write -1 or 0.
    case VT_BOOL: return value.boolVal ? L"true" : L"false";
    case VT_I4: return std::to_wstring(value.lVal);
    default: break;
    }
    ScopedVariant converted;
    // The invariant locale keeps the decimal point the same on every machine: 1.5 becomes "1.5"
    // also where the user's settings have a comma.
    const HRESULT hr = VariantChangeTypeEx(converted.Receive(), const_cast<VARIANT*>(&value), LOCALE_INVARIANT, 0, VT_BSTR);
    if (FAILED(hr)) Fault(hr, L"A value of variant type " + std::to_wstring(value.vt) + L" cannot be written as text");
    return Text(converted.Get().bstrVal);
}

HRESULT CStandInCall::_InternalQueryInterface(REFIID iid, void** ppv) noexcept
{
    return QueryInterfaceFromTable({{IID_IDataServiceCall, static_cast<IDataServiceCall*>(this)},
                                    {IID_ISupportErrorInfo, static_cast<ISupportErrorInfo*>(this)}},
                                   iid, ppv);
}

STDMETHODIMP CStandInCall::InterfaceSupportsErrorInfo(REFIID riid)
{
    return IsEqualIID(riid, IID_IDataServiceCall) ? S_OK : S_FALSE;
}

template <class Body>
HRESULT CStandInCall::Guard(Body body) noexcept
{
    return Guarded(kCallSource, IID_IDataServiceCall, [&] {
        body();
        return S_OK;
    });
}

void CStandInCall::RequireInitialized(const wchar_t* operation) const
{
    if (!m_initialized) Fault(TQSI_E_CALLORDER, std::wstring(operation) + L" before Initialize");
    if (m_executed) Fault(TQSI_E_CALLORDER, std::wstring(operation) + L" after Execute");
}

// Runs a writer operation after the order checks. Callers convert their arguments inside the body,
// not before it, so a value that ValueText cannot convert is reported through Guard like other
// faults.
template <class Body>
HRESULT CStandInCall::Write(const wchar_t* operation, Body body) noexcept
{
    return Guard([&] {
        RequireInitialized(operation);
        if (m_requestSet) Fault(TQSI_E_CALLORDER, std::wstring(operation) + L" after SetRequestXml: a request is set or written, not both");
        body();
    });
}

STDMETHODIMP CStandInCall::Initialize(LONG lReserved)
{
    return Guard([&] {
        if (m_initialized) Fault(TQSI_E_CALLORDER, L"Initialize called twice");
        if (lReserved != 0) Fault(E_INVALIDARG, L"Initialize takes 0, not " + std::to_wstring(lReserved));
        // Set last, so a call refused for its argument leaves the object uninitialized and
        // Initialize can be tried again.
        m_initialized = true;
    });
}

STDMETHODIMP CStandInCall::SetServer(BSTR bstrProgID)
{
    return Guard([&] {
        RequireInitialized(L"SetServer");
        m_server = Text(bstrProgID);
    });
}

STDMETHODIMP CStandInCall::SetMethod(BSTR bstrName)
{
    return Guard([&] {
        RequireInitialized(L"SetMethod");
        m_method = Text(bstrName);
    });
}

STDMETHODIMP CStandInCall::SetRequestXml(BSTR bstrRequest)
{
    return Guard([&] {
        RequireInitialized(L"SetRequestXml");
        if (m_writer.Started()) Fault(TQSI_E_CALLORDER, L"SetRequestXml after writer operations: a request is set or written, not both");
        // A null text stays apart from an empty one in the log.
        m_rawRequest = bstrRequest ? std::optional<std::wstring>(Text(bstrRequest)) : std::nullopt;
        // Kept apart from m_rawRequest, which is empty both before a request is set and after a
        // null one was.
        m_requestSet = true;
    });
}

STDMETHODIMP CStandInCall::StartElement(BSTR bstrName)
{
    return Write(L"StartElement", [&] { m_writer.StartElement(Text(bstrName)); });
}

STDMETHODIMP CStandInCall::AddAttribute(BSTR bstrName, VARIANT vValue)
{
    return Write(L"AddAttribute", [&] { m_writer.AddAttribute(Text(bstrName), ValueText(vValue)); });
}

STDMETHODIMP CStandInCall::CloseStartTag()
{
    return Write(L"CloseStartTag", [&] { m_writer.CloseStartTag(); });
}

STDMETHODIMP CStandInCall::AddText(BSTR bstrText)
{
    return Write(L"AddText", [&] { m_writer.AddText(Text(bstrText)); });
}

STDMETHODIMP CStandInCall::EndElement(BSTR bstrName)
{
    return Write(L"EndElement", [&] { m_writer.EndElement(Text(bstrName)); });
}

STDMETHODIMP CStandInCall::AddValueElement(BSTR bstrName, VARIANT vValue)
{
    return Write(L"AddValueElement", [&] { m_writer.AddValueElement(Text(bstrName), ValueText(vValue)); });
}

STDMETHODIMP CStandInCall::AddRawXml(BSTR bstrXml)
{
    return Write(L"AddRawXml", [&] { m_writer.AddRawXml(Text(bstrXml)); });
}

STDMETHODIMP CStandInCall::Execute(LONG lReserved)
{
    std::optional<std::wstring> request;
    HRESULT hr = Guard([&] {
        RequireInitialized(L"Execute");
        if (lReserved != 0) Fault(E_INVALIDARG, L"Execute takes 0, not " + std::to_wstring(lReserved));
        if (m_server.empty()) Fault(TQSI_E_CALLORDER, L"Execute before SetServer");
        if (m_method.empty()) Fault(TQSI_E_CALLORDER, L"Execute before SetMethod");
        if (m_writer.Started() && !m_writer.Complete()) {
            Fault(TQSI_E_CALLORDER, L"Execute while element \"" + m_writer.OpenElement() + L"\" is still open");
        }
        // With neither a written nor a set request, the service receives no text at all, which
        // differs from an empty one.
        if (m_writer.Started()) request = m_writer.Text();
        else if (m_requestSet) request = m_rawRequest;
        // Marked before the service runs: a failing service still uses up the object, while a
        // failed check above leaves it open for correction and another Execute.
        m_executed = true;
    });
    if (FAILED(hr)) return hr;
    // Failures of the service itself name the service as their source.
    return Guarded(m_server.c_str(), IID_IDataServiceCall, [&] {
        // Needs the state given by Attach. The response is assigned after the service returns, so
        // a failure leaves m_response empty and GetResponseXml refuses.
        m_response = m_state->Execute(m_server, m_method, request);
        return S_OK;
    });
}

STDMETHODIMP CStandInCall::GetResponseXml(BSTR* pbstrResponse)
{
    return Guard([&] {
        if (!pbstrResponse) Fault(E_POINTER, L"GetResponseXml needs a place for the response");
        // Tests whether there is a response, not its length: an empty text from a successful
        // service is handed out.
        if (!m_response) Fault(TQSI_E_CALLORDER, L"GetResponseXml before a successful Execute");
        *pbstrResponse = NewBstr(m_response->data(), m_response->size());
    });
}
