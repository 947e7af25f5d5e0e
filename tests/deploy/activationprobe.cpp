// Reaches the service class the ways a client does and prints one line per
// way with the HRESULTs it got: by class identifier, by each ProgID, the
// stand-in workspace by ProgID, a call through the vtable, the same call by
// name, and a failing call with its error object. The harness runs it with
// and without an application manifest, registered or not, and compares the
// lines with what it expects. Exit code 0 when every way worked.
#include <initguid.h>

#include "TQCExplorerSvcs_h.h"
#include "core/comptr.h"
#include "core/scopedbstr.h"
#include "core/scopedvariant.h"

#include <cguid.h>
#include <cstdio>
#include <cwchar>

namespace {

int g_failures = 0;

unsigned long Hex(HRESULT hr)
{
    return static_cast<unsigned long>(hr);
}

void Report(const wchar_t* what, HRESULT hr, const wchar_t* detail = L"")
{
    if (FAILED(hr)) ++g_failures;
    wprintf(L"%ls 0x%08lX%ls%ls\n", what, Hex(hr), *detail ? L" " : L"", detail);
}

HRESULT CreateByProgId(const wchar_t* progId, REFIID iid, void** object)
{
    CLSID clsid;
    const HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr)) return hr;
    // Inside an activation context the identifier may be an alias of the
    // class identifier: it is only passed on, never compared.
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
}

void CallByName(ITQCExplorerServices* service, IDispatch* workspace)
{
    ComPtr<IDispatch> dispatch;
    HRESULT hr = dispatch.QueryFrom(service);
    DISPID id = 0;
    wchar_t name[] = L"GetUnitSets";
    LPOLESTR names[] = {name};
    if (SUCCEEDED(hr)) hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    ScopedVariant argument;
    ScopedVariant result;
    if (SUCCEEDED(hr)) {
        VARIANT* value = argument.Receive();
        value->vt = VT_DISPATCH;
        value->pdispVal = workspace;
        workspace->AddRef();
        DISPPARAMS parameters = {value, nullptr, 1, 0};
        hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, result.Receive(),
                              nullptr, nullptr);
    }
    Report(L"BYNAME GetUnitSets", hr, SUCCEEDED(hr) && result.Get().vt == VT_BSTR ? result.Get().bstrVal : L"");
}

void FailingCall(ITQCExplorerServices* service, IDispatch* workspace)
{
    ScopedBstr folders;
    const HRESULT hr = service->GetSubFolders(workspace, 999, 1, folders.Receive());
    ComPtr<IErrorInfo> error;
    ScopedBstr source;
    ScopedBstr description;
    if (GetErrorInfo(0, error.Receive()) == S_OK) {
        error->GetSource(source.Receive());
        error->GetDescription(description.Receive());
    }
    // The expected failure counts as success here; the harness checks its code.
    wprintf(L"ERROR GetSubFolders 0x%08lX %ls\n", Hex(hr), source.Get() ? source.Get() : L"(no error object)");
    const wchar_t* reason = description.Get() ? wcsstr(description.Get(), L"There is no folder 999") : nullptr;
    wprintf(L"ERROR DESCRIPTION %ls\n", reason ? L"names folder 999" : L"(missing)");
    if (!reason) ++g_failures;
}

int Run()
{
    ComPtr<ITQCExplorerServices> byClass;
    Report(L"CLASS", CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ITQCExplorerServices, reinterpret_cast<void**>(byClass.Receive())));
    const wchar_t* const progIds[] = {L"TQCExplorerSvcs.TQCExplorerServices", L"TQCExplorerSvcs.TQCExplorerServices.380"};
    for (const wchar_t* progId : progIds) {
        ComPtr<ITQCExplorerServices> byProgId;
        wchar_t label[80];
        swprintf(label, 80, L"PROGID %ls", progId);
        Report(label, CreateByProgId(progId, IID_ITQCExplorerServices, reinterpret_cast<void**>(byProgId.Receive())));
    }
    ComPtr<IDispatch> workspace;
    Report(L"WORKSPACE", CreateByProgId(L"TQStandIns.Workspace", IID_IDispatch,
                                        reinterpret_cast<void**>(workspace.Receive())));
    if (!byClass || !workspace) return 1;

    ScopedBstr unitSets;
    const HRESULT hr = byClass->GetUnitSets(workspace.Get(), unitSets.Receive());
    Report(L"VTABLE GetUnitSets", hr, SUCCEEDED(hr) ? unitSets.Get() : L"");
    CallByName(byClass.Get(), workspace.Get());
    FailingCall(byClass.Get(), workspace.Get());
    return g_failures == 0 ? 0 : 1;
}

} // namespace

int wmain()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    const int result = Run();
    CoUninitialize();
    wprintf(L"PROBE END\n");
    return result;
}
