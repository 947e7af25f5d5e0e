// workspace.cpp: creating the workspace and calling it by name.
#include "workspace.h"

// Creates the workspace object from a ProgID and reaches its own members by name through
// IDispatch. Create has to succeed first: while the workspace pointer is empty, a named call
// answers E_POINTER. The two setters and RequestLog pack or unpack one VARIANT and leave name
// lookup, argument layout and error translation to Invoke, whose failure codes they pass on.
HRESULT Workspace::Create(const std::wstring& progId)
{
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, m_workspace.OutVoid());
    return hr;
}

HRESULT Workspace::Invoke(const wchar_t* name, WORD flags, VARIANT* argument, VARIANT* result)
{
    if (!m_workspace) return E_POINTER;
    OLECHAR* names[] = {const_cast<OLECHAR*>(name)};
    DISPID dispid = DISPID_UNKNOWN;
    HRESULT hr = m_workspace->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
    if (FAILED(hr)) return hr;
    // A property put has to name its one argument DISPID_PROPERTYPUT, as IDispatch requires; a
    // method call passes its argument by position alone.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = {argument, nullptr, argument ? 1u : 0u, 0u};
    if (flags == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &named;
        parameters.cNamedArgs = 1;
    }
    EXCEPINFO exception = {};
    hr = m_workspace->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result, &exception, nullptr);
    // DISP_E_EXCEPTION says only that the member failed; its own code is in scode, which a
    // deferred fill-in may have to supply first.
    if (hr == DISP_E_EXCEPTION) {
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        if (FAILED(exception.scode)) hr = exception.scode;
    }
    // The caller of IDispatch::Invoke owns these strings; SysFreeString accepts null.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
}

namespace {

void SetText(VARIANT* variant, const std::wstring& text)
{
    V_VT(variant) = VT_BSTR;
    V_BSTR(variant) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

} // namespace

HRESULT Workspace::SetProjectFile(const std::wstring& path)
{
    Variant argument;
    SetText(argument.Get(), path);
    return Invoke(L"ProjectFile", DISPATCH_PROPERTYPUT, argument.Get(), nullptr);
}

HRESULT Workspace::SetDialogPlan(const std::wstring& plan)
{
    Variant argument;
    SetText(argument.Get(), plan);
    return Invoke(L"SetDialogPlan", DISPATCH_METHOD, argument.Get(), nullptr);
}

HRESULT Workspace::RequestLog(std::wstring& log)
{
    Variant result;
    const HRESULT hr = Invoke(L"RequestLog", DISPATCH_PROPERTYGET, nullptr, result.Get());
    if (FAILED(hr)) return hr;
    if (V_VT(result.Get()) != VT_BSTR) return DISP_E_TYPEMISMATCH;
    log.assign(V_BSTR(result.Get()), SysStringLen(V_BSTR(result.Get())));
    return S_OK;
}
