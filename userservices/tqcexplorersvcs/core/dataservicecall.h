// The shared ways of obtaining a primed data-service call object and of
// writing a request on it. Every step's HRESULT goes to the activity, which
// stops the member at the first failure.
#pragma once

#include "activity.h"
#include "comptr.h"
#include "scopedbstr.h"

#include "OutsideContract_h.h"

class TQCExplorerServices;

// What a member reports when the workspace hands out a null call object.
inline constexpr wchar_t kNoCallObjectText[] = L"The workspace created no data-service call object";

// Direct pattern: IWorkspace (E_NOINTERFACE when absent), CreateServiceCall,
// Initialize(0), SetServer(server), SetMethod(method).
ComPtr<IDataServiceCall> DirectServiceCall(CActivity& activity, IDispatch* pWorkspace, const wchar_t* server,
                                           const wchar_t* method);

// Writer pattern: a call object from the service object's NewDataServiceCall.
// Defined with the class (tqcexplorerservices.cpp): core/ knows it by name only.
ComPtr<IDataServiceCall> WriterServiceCall(CActivity& activity, TQCExplorerServices& services, IDispatch* pWorkspace,
                                           const wchar_t* method);

// The writer operations of a call object, each checked by the activity.
// Names are our literals; text values are fresh copies up to the first NUL,
// a null text staying null.
class CRequestWriter
{
public:
    CRequestWriter(CActivity& activity, IDataServiceCall* call) noexcept : m_activity(activity), m_call(call) {}

    // The attribute and value operations are inline: a request makes many
    // of them, and their success path is one call and one check.
    void AddVariantAttribute(const wchar_t* name, const VARIANT& value)
    {
        ScopedBstr bstrName(name);
        TQ_CHECK(m_activity, m_call->AddAttribute(bstrName.Get(), value));
    }
    // Numbers and flags own nothing: a plain VARIANT needs no clearing.
    void AddLongAttribute(const wchar_t* name, LONG value)
    {
        VARIANT number;
        number.vt = VT_I4;
        number.lVal = value;
        AddVariantAttribute(name, number);
    }
    // VARIANT_TRUE for any non-zero flag.
    void AddBoolAttribute(const wchar_t* name, VARIANT_BOOL value)
    {
        VARIANT flag;
        flag.vt = VT_BOOL;
        flag.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        AddVariantAttribute(name, flag);
    }
    void AddValueElement(const wchar_t* name, const VARIANT& value)
    {
        ScopedBstr bstrName(name);
        TQ_CHECK(m_activity, m_call->AddValueElement(bstrName.Get(), value));
    }

    void StartElement(const wchar_t* name);
    void AddTextAttribute(const wchar_t* name, const wchar_t* value);
    void CloseStartTag();
    void AddText(BSTR text);
    void AddRawXml(BSTR xml);
    void EndElement(const wchar_t* name);

private:
    // The names of the open elements, nearest last: an element's end tag
    // passes the same name text its start tag did instead of a new copy.
    static const int kHeldNames = 4;

    CActivity& m_activity;
    IDataServiceCall* m_call;
    ScopedBstr m_openNames[kHeldNames];
    // The texts those names were copied from: an end tag given the same
    // text needs no comparison of characters. Element names are literals,
    // which do not change while their element is open.
    const wchar_t* m_openSources[kHeldNames] = {};
    int m_depth = 0;
};

// Sends `request` with SetRequestXml, checked by the activity.
void SetRequest(CActivity& activity, IDataServiceCall* call, BSTR request);
