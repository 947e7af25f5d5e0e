// The registered class reached from other apartments through the dual
// interface itself: COM builds the proxy from the registered type library
// (the type-library marshaler), so a vtable call from a multithreaded
// apartment, or from another thread through the global interface table,
// runs on the instance's own thread and brings its answer back. In a
// process of its own: the apartment COM makes for the multithreaded
// apartment's instance keeps the library loaded until the process ends.
#include "TQCExplorerSvcs_h.h"

#include "core/comptr.h"
#include "core/scopedbstr.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <thread>

namespace {

const wchar_t kUnitSets[] = L"<UnitSets><UnitSet Name=\"SI\"/><UnitSet Name=\"US\"/></UnitSets>";

ComPtr<IDispatch> NewStandInWorkspace(HRESULT& hr)
{
    ComPtr<IDispatch> workspace;
    CLSID clsid;
    hr = CLSIDFromProgID(L"TQStandIns.Workspace", &clsid);
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(workspace.Receive()));
    }
    return workspace;
}

// What one vtable call through a proxy gave.
struct Answer
{
    HRESULT hr = E_UNEXPECTED;
    std::wstring text;
};

void CallUnitSets(ITQCExplorerServices* service, IDispatch* workspace, Answer& answer)
{
    ScopedBstr unitSets;
    answer.hr = service->GetUnitSets(workspace, unitSets.Receive());
    if (unitSets.Get()) answer.text = unitSets.Get();
}

// Runs `work` on a thread of its own while this single-threaded apartment
// answers the calls that arrive for its instances as messages.
DWORD WINAPI RunWork(void* context)
{
    (*static_cast<const std::function<void()>*>(context))();
    return 0;
}

// The thread's handle, closed when it goes.
struct ThreadHandle
{
    HANDLE handle;
    ~ThreadHandle()
    {
        if (handle) CloseHandle(handle);
    }
};

void RunOnThreadPumping(const std::function<void()>& work)
{
    ThreadHandle thread{CreateThread(nullptr, 0, RunWork, const_cast<std::function<void()>*>(&work), 0, nullptr)};
    ASSERT_NE(nullptr, thread.handle);
    while (MsgWaitForMultipleObjects(1, &thread.handle, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
}

using ApartmentsTest = testing::Test;

TEST_F(ApartmentsTest, TheDualInterfaceIsCalledFromAMultithreadedApartment)
{
    HRESULT created = E_UNEXPECTED;
    HRESULT workspaceCreated = E_UNEXPECTED;
    Answer answer;
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            ComPtr<ITQCExplorerServices> service;
            created = CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ITQCExplorerServices, reinterpret_cast<void**>(service.Receive()));
            ComPtr<IDispatch> workspace = NewStandInWorkspace(workspaceCreated);
            if (service && workspace) CallUnitSets(service.Get(), workspace.Get(), answer);
        }
        CoUninitialize();
    }).join();
    ASSERT_EQ(S_OK, created) << "the proxy of ITQCExplorerServices for a multithreaded apartment";
    ASSERT_EQ(S_OK, workspaceCreated);
    EXPECT_EQ(S_OK, answer.hr);
    EXPECT_EQ(kUnitSets, answer.text);
}

TEST_F(ApartmentsTest, TheDualInterfaceIsCalledFromAnotherThreadThroughTheGlobalInterfaceTable)
{
    ComPtr<ITQCExplorerServices> service;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_ITQCExplorerServices, reinterpret_cast<void**>(service.Receive())));
    HRESULT workspaceCreated = E_UNEXPECTED;
    ComPtr<IDispatch> workspace = NewStandInWorkspace(workspaceCreated);
    ASSERT_EQ(S_OK, workspaceCreated);
    ComPtr<IGlobalInterfaceTable> table;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IGlobalInterfaceTable, reinterpret_cast<void**>(table.Receive())));
    DWORD serviceCookie = 0;
    DWORD workspaceCookie = 0;
    ASSERT_EQ(S_OK, table->RegisterInterfaceInGlobal(service.Get(), IID_ITQCExplorerServices, &serviceCookie));
    ASSERT_EQ(S_OK, table->RegisterInterfaceInGlobal(workspace.Get(), IID_IDispatch, &workspaceCookie));

    HRESULT unmarshaled = E_UNEXPECTED;
    Answer answer;
    RunOnThreadPumping([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        {
            ComPtr<ITQCExplorerServices> proxy;
            ComPtr<IDispatch> workspaceProxy;
            unmarshaled = table->GetInterfaceFromGlobal(serviceCookie, IID_ITQCExplorerServices,
                                                        reinterpret_cast<void**>(proxy.Receive()));
            if (SUCCEEDED(unmarshaled)) {
                unmarshaled = table->GetInterfaceFromGlobal(workspaceCookie, IID_IDispatch,
                                                            reinterpret_cast<void**>(workspaceProxy.Receive()));
            }
            if (proxy && workspaceProxy) CallUnitSets(proxy.Get(), workspaceProxy.Get(), answer);
        }
        CoUninitialize();
    });
    EXPECT_EQ(S_OK, table->RevokeInterfaceFromGlobal(serviceCookie));
    EXPECT_EQ(S_OK, table->RevokeInterfaceFromGlobal(workspaceCookie));
    ASSERT_EQ(S_OK, unmarshaled) << "ITQCExplorerServices from the global interface table on another thread";
    EXPECT_EQ(S_OK, answer.hr);
    EXPECT_EQ(kUnitSets, answer.text);
}

} // namespace
