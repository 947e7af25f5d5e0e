// A client whose workspace answers wrongly: its CreateServiceCall succeeds
// but hands back a "call object" with no function table, so the library
// faults on its first call through it, inside GetUnitSets's path. The
// client loads the given DLL file itself (no registration), reaches the
// class through DllGetClassObject and calls GetUnitSets; a first-chance
// handler reports the fault as a crash report would, module and offset:
//   crash <code> <DLL file name>+0x<RVA>
// and ends the process with exit code 3. Exit code 1 when the call
// returned instead, 2 when the class could not be reached.
//   tqc_crashclient <DLL file>
#include <initguid.h>

#include "TQCExplorerSvcs_h.h"
#include "OutsideContract_h.h"
#include "core/comptr.h"
#include "core/scopedbstr.h"
#include "server/comobjectroot.h"
#include "stubdispatch.h"

#include <windows.h>

#include <cstdio>

namespace {

HMODULE g_library = nullptr;

// An object whose first word, where a function table belongs, is null.
struct NotACallObject
{
    void* functionTable = nullptr;
} g_notACallObject;

LONG CALLBACK ReportFault(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
    const auto address = reinterpret_cast<ULONG_PTR>(record.ExceptionAddress);
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<const wchar_t*>(record.ExceptionAddress), &module);
    wchar_t path[MAX_PATH] = L"?";
    if (module) GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p) {
        if (*p == L'\\' || *p == L'/') name = p + 1;
    }
    wprintf(L"crash %08lX %ls+0x%llx%ls\n", static_cast<unsigned long>(record.ExceptionCode), name,
            static_cast<unsigned long long>(address - reinterpret_cast<ULONG_PTR>(module)),
            module == g_library ? L"" : L" (not in the library)");
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_CONTINUE_SEARCH;
}

class WrongWorkspace : public StubDispatch<IDispatch>, public IWorkspace
{
public:
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        return QueryInterfaceFromTable({{IID_IDispatch, static_cast<IDispatch*>(this)},
                                        {IID_IWorkspace, static_cast<IWorkspace*>(this)}},
                                       iid, ppv);
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(CreateServiceCall)(IDataServiceCall** ppCall) override
    {
        *ppCall = reinterpret_cast<IDataServiceCall*>(&g_notACallObject);
        return S_OK;
    }
};

// The apartment of the main thread, left on every way out.
class Apartment
{
public:
    Apartment() noexcept : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~Apartment()
    {
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    HRESULT Result() const noexcept { return m_hr; }

private:
    HRESULT m_hr;
};

using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        fwprintf(stderr, L"usage: tqc_crashclient <DLL file>\n");
        return 2;
    }
    const Apartment apartment;
    if (FAILED(apartment.Result())) return 2;
    g_library = LoadLibraryW(argv[1]);
    if (!g_library) {
        wprintf(L"LoadLibrary failed %lu\n", GetLastError());
        return 2;
    }
    const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(g_library, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    ComPtr<ITQCExplorerServices> services;
    if (!getClassObject ||
        FAILED(getClassObject(CLSID_TQCExplorerServices, IID_IClassFactory,
                              reinterpret_cast<void**>(factory.Receive()))) ||
        FAILED(factory->CreateInstance(nullptr, IID_ITQCExplorerServices,
                                       reinterpret_cast<void**>(services.Receive())))) {
        wprintf(L"the class could not be reached\n");
        return 2;
    }
    AddVectoredExceptionHandler(1, ReportFault);
    WrongWorkspace workspace;
    ScopedBstr sets;
    const HRESULT hr = services->GetUnitSets(static_cast<IDispatch*>(&workspace), sets.Receive());
    wprintf(L"GetUnitSets returned 0x%08lX without a fault\n", static_cast<unsigned long>(hr));
    return 1;
}
