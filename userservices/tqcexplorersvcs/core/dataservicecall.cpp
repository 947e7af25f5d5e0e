#include "dataservicecall.h"

#include "memberframe.h"
#include "scopedbstr.h"
#include "scopedvariant.h"

#include <cwchar>

ComPtr<IDataServiceCall> DirectServiceCall(CActivity& activity, IDispatch* pWorkspace, const wchar_t* server,
                                           const wchar_t* method)
{
    ComPtr<IWorkspace> spWsp;
    if (!pWorkspace || FAILED(spWsp.QueryFrom(pWorkspace)) || !spWsp) activity.FailAt(TQ_HERE, E_NOINTERFACE);
    ComPtr<IDataServiceCall> spCall;
    TQ_CHECK(activity, spWsp->CreateServiceCall(spCall.Receive()));
    if (!spCall) activity.Fail(E_POINTER, kNoCallObjectText);
    TQ_CHECK(activity, spCall->Initialize(0));
    ScopedBstr bstrServer(server);
    TQ_CHECK(activity, spCall->SetServer(bstrServer.Get()));
    ScopedBstr bstrMethod(method);
    TQ_CHECK(activity, spCall->SetMethod(bstrMethod.Get()));
    return spCall;
}

void SetRequest(CActivity& activity, IDataServiceCall* call, BSTR request)
{
    TQ_CHECK(activity, call->SetRequestXml(request));
}

void CRequestWriter::StartElement(const wchar_t* name)
{
    ScopedBstr bstrName(name);
    TQ_CHECK(m_activity, m_call->StartElement(bstrName.Get()));
    // Deeper elements than we hold names for copy their name again at the end.
    if (m_depth < kHeldNames) {
        // The copy moves into the slot only after the call object accepted the start tag; the
        // outermost element uses slot 0.
        m_openNames[m_depth].Reset(bstrName.Release());
        m_openSources[m_depth] = name;
    }
    ++m_depth;
}

void CRequestWriter::AddTextAttribute(const wchar_t* name, const wchar_t* value)
{
    AddVariantAttribute(name, ScopedVariant::Text(value).Get());
}

void CRequestWriter::CloseStartTag()
{
    TQ_CHECK(m_activity, m_call->CloseStartTag());
}

void CRequestWriter::AddText(BSTR text)
{
    TQ_CHECK(m_activity, m_call->AddText(text));
}

void CRequestWriter::AddRawXml(BSTR xml)
{
    TQ_CHECK(m_activity, m_call->AddRawXml(xml));
}

void CRequestWriter::EndElement(const wchar_t* name)
{
    const int open = m_depth - 1;
    m_depth = open > 0 ? open : 0;
    // Comparing the pointers first spares wcscmp in the usual case of one shared literal.
    if (open >= 0 && open < kHeldNames && name && m_openNames[open].Get() &&
        (m_openSources[open] == name || wcscmp(m_openNames[open].Get(), name) == 0)) {
        TQ_CHECK(m_activity, m_call->EndElement(m_openNames[open].Get()));
        m_openNames[open].Reset();
        return;
    }
    // Reached for a different name or a fifth nested element (open is 4): any held name is dropped
    // and the given one is copied.
    if (open >= 0 && open < kHeldNames) m_openNames[open].Reset();
    ScopedBstr bstrName(name);
    TQ_CHECK(m_activity, m_call->EndElement(bstrName.Get()));
}
