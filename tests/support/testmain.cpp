// Entry point of every test executable: one single-threaded apartment, the
// library's module initialised as the DLL's entry routine would do it.
#include "mallocspy.h"

#include "server/custommodule.h"
#include "tqcexplorerservices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads and caches what the platform keeps for the process on the first call
// by name (the type library and its type information), so a test's balance
// of task-allocator blocks shows only what the test itself left behind.
void WarmUpCallsByName()
{
    ITQCExplorerServices* services = nullptr;
    if (FAILED(CComObject<TQCExplorerServices>::CreateInstance(IID_ITQCExplorerServices,
                                                               reinterpret_cast<void**>(&services)))) {
        return;
    }
    DISPID dispid = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"SetObjectProperties");
    if (SUCCEEDED(services->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid))) {
        VARIANT arguments[3];
        arguments[0].vt = VT_BSTR;
        arguments[0].bstrVal = nullptr;
        arguments[1].vt = VT_I4;
        arguments[1].lVal = 0;
        arguments[2].vt = VT_DISPATCH;
        arguments[2].pdispVal = nullptr;
        DISPPARAMS params = {arguments, nullptr, 3, 0};
        services->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
    services->Release();
}

// The platform reads its BSTR cache setting once, when oleaut32 attaches to
// the process: with the cache on, freed texts stay allocated and every balance
// check would report them as leaks. A run without OANOCACHE starts itself
// again with it and answers the exit code of that run; false when it cannot.
bool RanAgainWithoutTheBstrCache(int& exitCode)
{
    if (GetEnvironmentVariableW(L"OANOCACHE", nullptr, 0) != 0) return false;
    if (!SetEnvironmentVariableW(L"OANOCACHE", L"1")) return false;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::wstring commandLine = GetCommandLineW();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    struct OwnedHandles
    {
        PROCESS_INFORMATION& process;
        ~OwnedHandles()
        {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    } owned{process};
    DWORD code = 1;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    exitCode = static_cast<int>(code);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int rerunExitCode = 0;
    if (RanAgainWithoutTheBstrCache(rerunExitCode)) return rerunExitCode;
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    _Module.Init(g_objectMap, GetModuleHandleW(nullptr), &LIBID_TQCExplorerSvcs);
    // Counts BSTRs (under OANOCACHE=1) and SAFEARRAYs so tests can prove balance.
    InstallMallocSpy();
    WarmUpCallsByName();
    const int result = RUN_ALL_TESTS();
    _Module.Term();
    CoUninitialize();
    return result;
}
