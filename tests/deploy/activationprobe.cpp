// Reaches the service class the ways a client does and prints one line per
// way with the HRESULTs it got: by class identifier, by each ProgID, the
// stand-in workspace by ProgID, a call through the vtable, the same call by
// name, a failing call with its error object, and the vtable call from other
// apartments through the dual interface's proxy (with the argument
// "apartments"): from a multithreaded apartment, and from another thread
// through the global interface table. The harness runs it with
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

void ReportUnitSets(const wchar_t* what, ITQCExplorerServices* service, IDispatch* workspace)
{
    ScopedBstr unitSets;
    const HRESULT hr = service->GetUnitSets(workspace, unitSets.Receive());
    Report(what, hr, SUCCEEDED(hr) && unitSets.Get() ? unitSets.Get() : L"");
}

// Runs `work` on a thread of its own while this apartment answers the calls
// that arrive for its instances as messages; false when no thread starts.
bool RunOnThread(LPTHREAD_START_ROUTINE work, void* context)
{
    HANDLE thread = CreateThread(nullptr, 0, work, context, 0, nullptr);
    if (!thread) return false;
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    CloseHandle(thread);
    return true;
}

// The class and the workspace created in a multithreaded apartment: COM
// makes them in an apartment of their own and hands over proxies.
DWORD WINAPI CallFromMultithreadedApartment(void*)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    {
        ComPtr<ITQCExplorerServices> service;
        HRESULT hr = CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ITQCExplorerServices, reinterpret_cast<void**>(service.Receive()));
        ComPtr<IDispatch> workspace;
        if (SUCCEEDED(hr)) {
            hr = CreateByProgId(L"TQStandIns.Workspace", IID_IDispatch, reinterpret_cast<void**>(workspace.Receive()));
        }
        if (FAILED(hr)) {
            Report(L"MTA VTABLE GetUnitSets", hr);
        } else {
            ReportUnitSets(L"MTA VTABLE GetUnitSets", service.Get(), workspace.Get());
        }
    }
    CoUninitialize();
    return 0;
}

// Instances of this apartment, registered in the global interface table and
// called from a thread of another apartment; the calls arrive here as
// messages.
struct GlobalCookies
{
    IGlobalInterfaceTable* table = nullptr;
    DWORD service = 0;
    DWORD workspace = 0;
};

DWORD WINAPI CallFromGlobalTable(void* context)
{
    const GlobalCookies& cookies = *static_cast<GlobalCookies*>(context);
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    {
        ComPtr<ITQCExplorerServices> service;
        ComPtr<IDispatch> workspace;
        HRESULT hr = cookies.table->GetInterfaceFromGlobal(cookies.service, IID_ITQCExplorerServices,
                                                           reinterpret_cast<void**>(service.Receive()));
        if (SUCCEEDED(hr)) {
            hr = cookies.table->GetInterfaceFromGlobal(cookies.workspace, IID_IDispatch,
                                                       reinterpret_cast<void**>(workspace.Receive()));
        }
        if (FAILED(hr)) {
            Report(L"GIT VTABLE GetUnitSets", hr);
        } else {
            ReportUnitSets(L"GIT VTABLE GetUnitSets", service.Get(), workspace.Get());
        }
    }
    CoUninitialize();
    return 0;
}

void ThroughGlobalInterfaceTable(ITQCExplorerServices* service, IDispatch* workspace)
{
    ComPtr<IGlobalInterfaceTable> table;
    HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGlobalInterfaceTable, reinterpret_cast<void**>(table.Receive()));
    GlobalCookies cookies;
    cookies.table = table.Get();
    if (SUCCEEDED(hr)) hr = table->RegisterInterfaceInGlobal(service, IID_ITQCExplorerServices, &cookies.service);
    if (SUCCEEDED(hr)) hr = table->RegisterInterfaceInGlobal(workspace, IID_IDispatch, &cookies.workspace);
    if (FAILED(hr)) {
        Report(L"GIT VTABLE GetUnitSets", hr);
    } else if (!RunOnThread(CallFromGlobalTable, &cookies)) {
        Report(L"GIT VTABLE GetUnitSets", HRESULT_FROM_WIN32(GetLastError()));
    }
    if (cookies.service) table->RevokeInterfaceFromGlobal(cookies.service);
    if (cookies.workspace) table->RevokeInterfaceFromGlobal(cookies.workspace);
}

int Run(bool apartments)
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

    ReportUnitSets(L"VTABLE GetUnitSets", byClass.Get(), workspace.Get());
    CallByName(byClass.Get(), workspace.Get());
    FailingCall(byClass.Get(), workspace.Get());
    if (!apartments) return g_failures == 0 ? 0 : 1;
    if (!RunOnThread(CallFromMultithreadedApartment, nullptr)) {
        Report(L"MTA VTABLE GetUnitSets", HRESULT_FROM_WIN32(GetLastError()));
    }
    ThroughGlobalInterfaceTable(byClass.Get(), workspace.Get());
    return g_failures == 0 ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    const int result = Run(argc > 1 && wcscmp(argv[1], L"apartments") == 0);
    CoUninitialize();
    wprintf(L"PROBE END\n");
    return result;
}
