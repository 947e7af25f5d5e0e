/*
 * Loads the library named by TQ_DLL once per process, looks up its entry points and creates
 * factories and instances through them. A failed load or lookup leaves the module handle null; the
 * fixture's SetUp checks this first, because the calling methods use the entry points without a
 * test of their own. TearDown asks the library whether it can be unloaded, so a test must have
 * released its objects by then.
 */
#include "serverdll.h"

#include <cstdlib>

ServerDll& ServerDll::Get()
{
    static ServerDll dll;
    return dll;
}

ServerDll::ServerDll()
{
    const char* path = std::getenv("TQ_DLL");
    if (!path || !*path) return;
    m_module = LoadLibraryA(path);
    if (!m_module) return;
    wchar_t name[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(m_module, name, MAX_PATH * 4);
    m_path.assign(name, length);
    // The four exports are undecorated; casting through FARPROC is the
    // platform's way to a typed entry point.
    m_getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
    m_canUnloadNow = reinterpret_cast<NoArgumentFunction>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "DllCanUnloadNow")));
    m_registerServer = reinterpret_cast<NoArgumentFunction>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "DllRegisterServer")));
    m_unregisterServer = reinterpret_cast<NoArgumentFunction>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "DllUnregisterServer")));
    // One missing export makes Loaded() false, so past that check all four pointers can be called.
    if (!m_getClassObject || !m_canUnloadNow || !m_registerServer || !m_unregisterServer) m_module = nullptr;
}

ComPtr<IClassFactory> ServerDll::Factory() const
{
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(S_OK, GetClassObject(CLSID_TQCExplorerServices, IID_IClassFactory,
                                   reinterpret_cast<void**>(factory.Receive())));
    return factory;
}

ComPtr<ITQCExplorerServices> ServerDll::NewInstance() const
{
    ComPtr<ITQCExplorerServices> services;
    ComPtr<IClassFactory> factory = Factory();
    // Factory has already reported the failure; the empty pointer returned here is for the caller
    // to check.
    if (!factory) return services;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_ITQCExplorerServices,
                                            reinterpret_cast<void**>(services.Receive())));
    return services;
}

void ServerDllTest::SetUp()
{
    ASSERT_TRUE(dll.Loaded()) << "TQ_DLL must name the built TQCExplorerSvcs.dll";
    // The error object belongs to the thread and outlives a test, so it is cleared on both sides
    // of each one.
    SetErrorInfo(0, nullptr);
}

void ServerDllTest::TearDown()
{
    SetErrorInfo(0, nullptr);
    // Every test releases what it created: the library is unloadable again.
    EXPECT_EQ(S_OK, dll.CanUnloadNow());
}
