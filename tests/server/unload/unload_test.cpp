// The registered library loaded by the platform (CoGetClassObject) and freed
// by it (CoFreeUnusedLibrariesEx): whatever a client holds keeps it loaded,
// and once everything is let go it is unloaded.
#include "core/comptr.h"

#include "TQCExplorerSvcs_h.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <unknwn.h>

#include <functional>

namespace {

const wchar_t kLibrary[] = L"TQCExplorerSvcs.dll";

HMODULE LoadedLibrary()
{
    return GetModuleHandleW(kLibrary);
}

HRESULT CanUnloadNow(HMODULE library)
{
    using Function = HRESULT(WINAPI*)();
    const auto canUnloadNow =
        reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow")));
    return canUnloadNow ? canUnloadNow() : E_UNEXPECTED;
}

// Frees every library the platform loaded that answers it may be unloaded.
void FreeUnusedLibraries()
{
    CoFreeUnusedLibrariesEx(0, 0);
}

ComPtr<IClassFactory> PlatformFactory()
{
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(S_OK, CoGetClassObject(CLSID_TQCExplorerServices, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(factory.Receive())));
    return factory;
}

class LibraryUnloadTest : public testing::Test
{
protected:
    // The test program's apartment is a single-threaded one already.
    void SetUp() override { ASSERT_EQ(nullptr, LoadedLibrary()) << "nothing else loads the library in this process"; }
};

// What a client holds, taken from the factory; the function returned uses
// it once more and lets it go.
struct Holding
{
    const char* name;
    std::function<std::function<void()>(IClassFactory*)> take;
};

const Holding kHoldings[] = {
    {"the class factory",
     [](IClassFactory* factory) -> std::function<void()> {
         factory->AddRef();
         return [factory] {
             ComPtr<IUnknown> instance;
             EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown,
                                                     reinterpret_cast<void**>(instance.Receive())));
             instance.Reset();
             factory->Release();
         };
     }},
    {"an instance",
     [](IClassFactory* factory) -> std::function<void()> {
         ITQCExplorerServices* services = nullptr;
         EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_ITQCExplorerServices, reinterpret_cast<void**>(&services)));
         return [services] {
             ASSERT_TRUE(services);
             ComPtr<IDispatch> dispatch;
             EXPECT_EQ(S_OK, services->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Receive())));
             dispatch.Reset();
             services->Release();
         };
     }},
    {"a server lock",
     [](IClassFactory* factory) -> std::function<void()> {
         EXPECT_EQ(S_OK, factory->LockServer(TRUE));
         return [] {
             ComPtr<IClassFactory> again = PlatformFactory();
             ASSERT_TRUE(again);
             EXPECT_EQ(S_OK, again->LockServer(FALSE));
         };
     }},
};

TEST_F(LibraryUnloadTest, WhatAClientHoldsKeepsTheLibraryLoadedUntilItIsLetGo)
{
    for (const Holding& holding : kHoldings) {
        SCOPED_TRACE(holding.name);
        ComPtr<IClassFactory> factory = PlatformFactory();
        ASSERT_TRUE(factory);
        const HMODULE library = LoadedLibrary();
        ASSERT_NE(nullptr, library) << "the platform loaded the registered library";
        const std::function<void()> useAndRelease = holding.take(factory.Get());
        factory.Reset();

        EXPECT_EQ(S_FALSE, CanUnloadNow(library));
        FreeUnusedLibraries();
        if (LoadedLibrary() != library) {
            // Its code is gone: what the client holds cannot even be released.
            ADD_FAILURE() << "the library was unloaded while a client held " << holding.name;
            continue;
        }
        useAndRelease();
        EXPECT_EQ(S_OK, CanUnloadNow(library));
        FreeUnusedLibraries();
        EXPECT_EQ(nullptr, LoadedLibrary()) << "let go, the library is unloaded";
    }
}

} // namespace
