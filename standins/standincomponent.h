// The frame every outside component of this library shares: creation by
// class identifier, registration under it, IDispatch from the outside
// components' type library, and failures as HRESULT plus error object.
#pragma once

#include "OutsideContract_h.h"

#include "dialogplan.h"
#include "fault.h"
#include "standinmodule.h"

#include "../userservices/tqcexplorersvcs/server/comobjectroot.h"
#include "../userservices/tqcexplorersvcs/server/dispatchimpl.h"

#include <string>
#include <vector>

template <class T, class Interface, const IID* piid, const CLSID* pclsid>
class CStandInComponent : public CComObjectRootEx<CComSingleThreadModel>,
                          public CComCoClass<T, pclsid>,
                          public IDispatchImpl<Interface, piid, &LIBID_TQCOutsideComponents, 1, 0, CComTypeInfoHolder>,
                          public ISupportErrorInfo
{
public:
    static HRESULT UpdateRegistry(bool registering)
    {
        return _Module.UpdateComponentRegistry(*pclsid, T::kName, registering);
    }

    HRESULT _InternalQueryInterface(REFIID iid, void** ppv) noexcept
    {
        Interface* const component = this;
        return QueryInterfaceFromTable(
            {{*piid, component}, {IID_IDispatch, component}, {IID_ISupportErrorInfo, static_cast<ISupportErrorInfo*>(this)}},
            iid, ppv);
    }

    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override { return IsEqualIID(riid, *piid) ? S_OK : S_FALSE; }

protected:
    // Runs `body`, which answers an HRESULT; its faults become an HRESULT
    // and an error object whose source is the component's name.
    template <class Body>
    HRESULT Guard(Body body) noexcept
    {
        return Guarded(T::kSource, *piid, body);
    }
};

// Answers through an out-pointer that may be null.
template <class Value>
void Answer(Value* out, Value value)
{
    if (!out) Fault(E_POINTER, L"No place for the answer");
    *out = value;
}

void AnswerText(BSTR* out, const std::wstring& text);
std::wstring TextOf(BSTR text);
// A one-dimensional array from 0 holding `rows` as `type` (VT_I4 or VT_UI4).
SAFEARRAY* RowArray(const std::vector<long>& rows, VARTYPE type);
// The rows of a dialog answer, checked against the number of rows offered.
void CheckRows(const std::vector<long>& rows, size_t offered, const wchar_t* component, const std::wstring& plan);
// The dialog plan, quoted for messages.
std::wstring PlanQuoted(const CDialogPlan& plan);
