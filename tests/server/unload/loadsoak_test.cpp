// Loading and unloading the library consumes nothing process-wide: a host
// that frees unused libraries loads it again on its next creation, for as
// long as it runs. Each cycle loads the built DLL, creates an instance,
// makes a member fail (a throw inside the library), releases everything and
// unloads it; after 10,000 cycles the next thread-local and fiber-local
// indexes, the handles and the private memory are where they were after the
// first 100. Wine fills in neither the process's handle count nor its
// private usage (both read 0), so handles are measured by the next handle
// value (the lowest free slot of the handle table) and memory by the
// committed private pages of the address space; the platform's counters are
// printed beside them.
//
// One handle a load is known and allowed on 32 bits: the DWARF unwinder of
// that width's C++ runtime registers the library's frame tables at load
// under a lock it makes then (a semaphore) and never closes; no code of the
// library can reach it. Anything more than that fails.
#include "core/comptr.h"
#include "support/processmemory.h"

#include "TQCExplorerSvcs_h.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int kWarmUpCycles = 100;
const int kCycles = 10000;
// The platform's own caches may settle a little later than the warm-up.
const UINT_PTR kHandleMargin = 4 * 4; // four handle values
#ifdef _WIN64
const UINT_PTR kRuntimeHandlesPerLoad = 0;
#else
const UINT_PTR kRuntimeHandlesPerLoad = 1; // the unwinder's lock, see above
#endif
const SIZE_T kMemoryMargin = 256 * 1024; // 27 bytes a cycle would exceed it

struct Footprint
{
    DWORD nextTlsIndex = 0;
    DWORD nextFlsIndex = 0;
    UINT_PTR nextHandle = 0;
    SIZE_T committedPrivate = 0;
    DWORD handleCount = 0;     // the platform's counter
    SIZE_T privateUsage = 0;   // the platform's counter
};

Footprint Measure()
{
    Footprint footprint;
    footprint.nextTlsIndex = TlsAlloc();
    if (footprint.nextTlsIndex != TLS_OUT_OF_INDEXES) TlsFree(footprint.nextTlsIndex);
    footprint.nextFlsIndex = FlsAlloc(nullptr);
    if (footprint.nextFlsIndex != FLS_OUT_OF_INDEXES) FlsFree(footprint.nextFlsIndex);
    const HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    footprint.nextHandle = reinterpret_cast<UINT_PTR>(probe);
    if (probe) CloseHandle(probe);
    footprint.committedPrivate = CommittedPrivateBytes();
    GetProcessHandleCount(GetCurrentProcess(), &footprint.handleCount);
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    footprint.privateUsage = counters.PrivateUsage;
    return footprint;
}

void Print(const char* when, int cycles, const Footprint& footprint)
{
    std::printf("[ footprint] %s (%d cycles): next TLS index %lu, next FLS index %lu, next handle 0x%lx, "
                "%lu KB committed private; counters: %lu handles, %lu KB private usage\n",
                when, cycles, static_cast<unsigned long>(footprint.nextTlsIndex),
                static_cast<unsigned long>(footprint.nextFlsIndex), static_cast<unsigned long>(footprint.nextHandle),
                static_cast<unsigned long>(footprint.committedPrivate / 1024),
                static_cast<unsigned long>(footprint.handleCount),
                static_cast<unsigned long>(footprint.privateUsage / 1024));
    std::fflush(stdout);
}

int g_cycle = 0;

void OnAbort(int)
{
    std::fprintf(stderr, "\nTHE PROCESS ENDED: abort in cycle %d\n", g_cycle);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

// One load, creation, failing call, release and unload; false (with a
// failure reported) when any step does not do what it should.
bool Cycle(const std::wstring& path)
{
    const HMODULE library = LoadLibraryW(path.c_str());
    EXPECT_NE(nullptr, library) << "TQ_DLL must name the built TQCExplorerSvcs.dll";
    if (!library) return false;
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    const auto getClassObject =
        reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
    bool good = getClassObject != nullptr;
    {
        ComPtr<IClassFactory> factory;
        ComPtr<ITQCExplorerServices> services;
        good = good &&
               SUCCEEDED(getClassObject(CLSID_TQCExplorerServices, IID_IClassFactory,
                                        reinterpret_cast<void**>(factory.Receive()))) &&
               SUCCEEDED(factory->CreateInstance(nullptr, IID_ITQCExplorerServices,
                                                 reinterpret_cast<void**>(services.Receive())));
        EXPECT_TRUE(good) << "no instance in cycle " << g_cycle;
        if (good) {
            // No workspace: the member fails through its activity's throw.
            BSTR sets = nullptr;
            const HRESULT hr = services->GetUnitSets(nullptr, &sets);
            SysFreeString(sets);
            SetErrorInfo(0, nullptr);
            EXPECT_TRUE(FAILED(hr)) << "cycle " << g_cycle;
            good = FAILED(hr);
        }
    }
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(nullptr, GetModuleHandleW(path.c_str())) << "the library stayed loaded after cycle " << g_cycle;
    return good && !GetModuleHandleW(path.c_str());
}

TEST(LoadSoakTest, TenThousandLoadsAndUnloadsConsumeNothingProcessWide)
{
    const char* dll = std::getenv("TQ_DLL");
    ASSERT_TRUE(dll && *dll) << "TQ_DLL must name the built TQCExplorerSvcs.dll";
    const std::wstring path(dll, dll + std::strlen(dll));
    ASSERT_EQ(nullptr, GetModuleHandleW(path.c_str())) << "nothing else loads the library in this process";
    std::signal(SIGABRT, &OnAbort);

    for (g_cycle = 1; g_cycle <= kWarmUpCycles; ++g_cycle) ASSERT_TRUE(Cycle(path));
    const Footprint before = Measure();
    Print("after the warm-up", kWarmUpCycles, before);
    for (; g_cycle <= kWarmUpCycles + kCycles; ++g_cycle) {
        ASSERT_TRUE(Cycle(path));
        if (g_cycle == 1200) Print("after", g_cycle, Measure());
    }
    const Footprint after = Measure();
    Print("at the end", kWarmUpCycles + kCycles, after);

    ASSERT_NE(static_cast<DWORD>(TLS_OUT_OF_INDEXES), before.nextTlsIndex);
    ASSERT_NE(static_cast<DWORD>(FLS_OUT_OF_INDEXES), before.nextFlsIndex);
    ASSERT_NE(0u, before.nextHandle);
    ASSERT_NE(0u, before.committedPrivate);
    EXPECT_EQ(before.nextTlsIndex, after.nextTlsIndex);
    EXPECT_EQ(before.nextFlsIndex, after.nextFlsIndex);
    EXPECT_LE(after.nextHandle, before.nextHandle + kRuntimeHandlesPerLoad * kCycles * 4 + kHandleMargin);
    EXPECT_LE(after.committedPrivate, before.committedPrivate + kMemoryMargin);
    EXPECT_LE(after.handleCount, before.handleCount + kRuntimeHandlesPerLoad * kCycles + 4);
    EXPECT_LE(after.privateUsage, before.privateUsage + kMemoryMargin);
}

} // namespace
