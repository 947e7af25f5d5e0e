// Running out of memory anywhere inside a member call ends that call in an
// HRESULT, never the process: the n-th allocation the built library makes
// through the C runtime it imports fails, for every n until the call
// completes, on the success path and on the failure path of a member of
// each kind (a plain request, a formatted one, one written element by
// element, a DOM request and an interactive member). In a second mode every
// allocation from the n-th on fails, as in a host whose memory stays
// exhausted; that mode also covers both registration exports, which write
// into a scratch key standing in for the classes (RegOverridePredefKey).
// The library also loads, or refuses to load, cleanly when the host has
// taken every fiber-local slot.
//
// The C++ runtime is linked into the library, and it allocates some of its
// own state on first use: per thread (the exception globals, thread-local
// storage) and per process (guards of local statics, once-flags). So each n
// gets that state afresh: the library is loaded again for it, and the call
// runs on a thread that already existed when it was loaded (a thread the
// library was never told about). A run that aborts or crashes ends the
// process with the member and n named; one that hangs is stopped.
#include "server/importpatch.h"
#include "server/registrytree.h"

#include "datasheets/interactive_components.h"
#include "support/comtest.h"
#include "support/recordingworkspace.h"

#include "TQCExplorerSvcs_h.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const HRESULT kServiceFailure = static_cast<HRESULT>(0x80040154L);
// Every member call of the sweep completes within this many allocations.
const long kMostAllocations = 5000;
// A single run that takes longer than this is taken to hang.
const DWORD kRunTimeoutMs = 60000;

// --- The library's allocations, counted down to the one that fails ---------

using MallocFunction = void*(__cdecl*)(size_t);
using CallocFunction = void*(__cdecl*)(size_t, size_t);
using ReallocFunction = void*(__cdecl*)(void*, size_t);
using StrdupFunction = char*(__cdecl*)(const char*);

using SysAllocStringFunction = BSTR(WINAPI*)(const OLECHAR*);
using SysAllocStringLenFunction = BSTR(WINAPI*)(const OLECHAR*, UINT);
using VariantChangeTypeFunction = HRESULT(WINAPI*)(VARIANTARG*, const VARIANTARG*, USHORT, VARTYPE);
using SafeArrayCopyFunction = HRESULT(WINAPI*)(SAFEARRAY*, SAFEARRAY**);
using SafeArrayCreateVectorFunction = SAFEARRAY*(WINAPI*)(VARTYPE, LONG, ULONG);

struct AllocationFault
{
    std::atomic<bool> armed{false};
    // Every allocation from the one that fails on fails too.
    std::atomic<bool> persistent{false};
    std::atomic<long> left{-1};
    std::atomic<bool> failed{false};
    MallocFunction malloc = nullptr;
    CallocFunction calloc = nullptr;
    ReallocFunction realloc = nullptr;
    StrdupFunction strdup = nullptr;
    SysAllocStringFunction sysAllocString = nullptr;
    SysAllocStringLenFunction sysAllocStringLen = nullptr;
    VariantChangeTypeFunction variantChangeType = nullptr;
    SafeArrayCopyFunction safeArrayCopy = nullptr;
    SafeArrayCreateVectorFunction safeArrayCreateVector = nullptr;
};
AllocationFault g_fault;

// True for the allocation that is to fail (and, persistent, every later one).
bool FailsNow()
{
    if (!g_fault.armed.load()) return false;
    const long left = g_fault.left.fetch_sub(1);
    if (left > 0 || (left < 0 && !g_fault.persistent.load())) return false;
    g_fault.failed = true;
    return true;
}

void* __cdecl FailingMalloc(size_t size)
{
    return FailsNow() ? nullptr : g_fault.malloc(size);
}

void* __cdecl FailingCalloc(size_t count, size_t size)
{
    return FailsNow() ? nullptr : g_fault.calloc(count, size);
}

void* __cdecl FailingRealloc(void* block, size_t size)
{
    // realloc(block, 0) frees: not an allocation.
    return size && FailsNow() ? nullptr : g_fault.realloc(block, size);
}

char* __cdecl FailingStrdup(const char* text)
{
    return FailsNow() ? nullptr : g_fault.strdup(text);
}

BSTR WINAPI FailingSysAllocString(const OLECHAR* text)
{
    return FailsNow() ? nullptr : g_fault.sysAllocString(text);
}

BSTR WINAPI FailingSysAllocStringLen(const OLECHAR* text, UINT length)
{
    return FailsNow() ? nullptr : g_fault.sysAllocStringLen(text, length);
}

HRESULT WINAPI FailingVariantChangeType(VARIANTARG* out, const VARIANTARG* in, USHORT flags, VARTYPE type)
{
    return FailsNow() ? E_OUTOFMEMORY : g_fault.variantChangeType(out, in, flags, type);
}

HRESULT WINAPI FailingSafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy)
{
    if (!FailsNow()) return g_fault.safeArrayCopy(array, copy);
    *copy = nullptr;
    return E_OUTOFMEMORY;
}

SAFEARRAY* WINAPI FailingSafeArrayCreateVector(VARTYPE type, LONG lower, ULONG count)
{
    return FailsNow() ? nullptr : g_fault.safeArrayCreateVector(type, lower, count);
}

// Where the allocations that fail come from.
enum class Source
{
    // The C runtime the library imports: its own heap, the C++ runtime's.
    RuntimeHeap,
    // The platform's functions the library calls that allocate (texts,
    // arrays, conversions), failing as they do when memory runs out.
    PlatformAllocations,
    // Only the platform's conversions of values.
    Conversions,
};

// The platform's conversion of values, replaced.
class ConversionPatch
{
public:
    explicit ConversionPatch(HMODULE library)
        : m_variantChangeType(library, L"oleaut32.dll", "VariantChangeType",
                              reinterpret_cast<const void*>(&FailingVariantChangeType))
    {
        g_fault.variantChangeType = OriginalOf<VariantChangeTypeFunction>(m_variantChangeType);
    }
    bool Replaced() const { return m_variantChangeType.Slots() == 1; }

private:
    ImportPatch m_variantChangeType;
};

// The platform's allocating functions the library imports, replaced.
class PlatformPatches
{
public:
    explicit PlatformPatches(HMODULE library)
        : m_sysAllocString(library, L"oleaut32.dll", "SysAllocString",
                           reinterpret_cast<const void*>(&FailingSysAllocString)),
          m_sysAllocStringLen(library, L"oleaut32.dll", "SysAllocStringLen",
                              reinterpret_cast<const void*>(&FailingSysAllocStringLen)),
          m_variantChangeType(library, L"oleaut32.dll", "VariantChangeType",
                              reinterpret_cast<const void*>(&FailingVariantChangeType)),
          m_safeArrayCopy(library, L"oleaut32.dll", "SafeArrayCopy", reinterpret_cast<const void*>(&FailingSafeArrayCopy)),
          m_safeArrayCreateVector(library, L"oleaut32.dll", "SafeArrayCreateVector",
                                  reinterpret_cast<const void*>(&FailingSafeArrayCreateVector))
    {
        g_fault.sysAllocString = OriginalOf<SysAllocStringFunction>(m_sysAllocString);
        g_fault.sysAllocStringLen = OriginalOf<SysAllocStringLenFunction>(m_sysAllocStringLen);
        g_fault.variantChangeType = OriginalOf<VariantChangeTypeFunction>(m_variantChangeType);
        g_fault.safeArrayCopy = OriginalOf<SafeArrayCopyFunction>(m_safeArrayCopy);
        g_fault.safeArrayCreateVector = OriginalOf<SafeArrayCreateVectorFunction>(m_safeArrayCreateVector);
    }
    bool Replaced() const
    {
        return m_sysAllocString.Slots() == 1 && m_sysAllocStringLen.Slots() == 1 && m_variantChangeType.Slots() == 1;
    }

private:
    ImportPatch m_sysAllocString;
    ImportPatch m_sysAllocStringLen;
    ImportPatch m_variantChangeType;
    ImportPatch m_safeArrayCopy;
    ImportPatch m_safeArrayCreateVector;
};

// Every allocation entry of the C runtime the library imports, replaced.
class AllocationPatches
{
public:
    explicit AllocationPatches(HMODULE library)
        : m_malloc(library, L"msvcrt.dll", "malloc", reinterpret_cast<const void*>(&FailingMalloc)),
          m_calloc(library, L"msvcrt.dll", "calloc", reinterpret_cast<const void*>(&FailingCalloc)),
          m_realloc(library, L"msvcrt.dll", "realloc", reinterpret_cast<const void*>(&FailingRealloc)),
          m_strdup(library, L"msvcrt.dll", "_strdup", reinterpret_cast<const void*>(&FailingStrdup))
    {
        g_fault.malloc = OriginalOf<MallocFunction>(m_malloc);
        g_fault.calloc = OriginalOf<CallocFunction>(m_calloc);
        g_fault.realloc = OriginalOf<ReallocFunction>(m_realloc);
        g_fault.strdup = OriginalOf<StrdupFunction>(m_strdup);
    }
    // The library allocates through malloc at least; the others where it imports them.
    bool Replaced() const { return m_malloc.Slots() == 1; }

private:
    ImportPatch m_malloc;
    ImportPatch m_calloc;
    ImportPatch m_realloc;
    ImportPatch m_strdup;
};

// --- What a run that ends the process says --------------------------------

char g_position[160] = "no run yet";

void SayWhereAndExit(const char* what)
{
    std::fprintf(stderr, "\nTHE PROCESS ENDED: %s during %s\n", what, g_position);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

void OnAbort(int)
{
    SayWhereAndExit("abort");
}

// A run that hangs where no bounded wait of its own can see it (a load or
// unload blocked for good by a thread that died holding a lock) is ended by
// this watchdog, which every run feeds.
std::atomic<ULONGLONG> g_lastRunStart{0};

DWORD WINAPI Watchdog(void*)
{
    for (;;) {
        Sleep(1000);
        const ULONGLONG started = g_lastRunStart.load();
        if (started && GetTickCount64() - started > 2 * kRunTimeoutMs) SayWhereAndExit("no end in time (watchdog)");
    }
}

void FeedWatchdog()
{
    static const HANDLE watchdog = CreateThread(nullptr, 0, &Watchdog, nullptr, 0, nullptr);
    (void)watchdog;
    g_lastRunStart = GetTickCount64();
}

LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* exception)
{
    // Where it happened, as an offset into its module, for addr2line.
    void* address = exception->ExceptionRecord->ExceptionAddress;
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    char moduleName[MAX_PATH] = "?";
    if (module) GetModuleFileNameA(module, moduleName, MAX_PATH);
    char text[MAX_PATH + 96];
    std::snprintf(text, sizeof(text), "unhandled exception 0x%08lx at %s+0x%lx",
                  static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode), moduleName,
                  static_cast<unsigned long>(static_cast<BYTE*>(address) - reinterpret_cast<BYTE*>(module)));
    SayWhereAndExit(text);
    return EXCEPTION_CONTINUE_SEARCH;
}

// --- One member call ---------------------------------------------------------

// Everything a call did that a caller or the data service sees: the
// workspace's records, the stand-ins' records, the results written.
using Transcript = std::vector<std::wstring>;

// A member call on a fresh workspace (and, for the interactive members,
// fresh stand-ins for the dialogs) made on the calling thread.
struct Scenario
{
    const char* name;
    // Prepares the doubles before the call.
    std::function<void(RecordingWorkspace&, ComponentScript&)> prepare;
    // Makes the call; adds what it wrote to the caller to `results`.
    std::function<HRESULT(ITQCExplorerServices*, IDispatch*, Transcript& results)> call;
    // What the call answers when nothing fails.
    HRESULT completed;
};

// Allocations fail once (the n-th) or for good (from the n-th on).
enum class Exhaustion
{
    Once,
    FromThenOn,
};

SAFEARRAY* NewTextArray(std::initializer_list<const wchar_t*> texts)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    LONG index = 0;
    for (const wchar_t* text : texts) {
        ScopedBstr element(text);
        SafeArrayPutElement(array, &index, element.Get());
        ++index;
    }
    return array;
}

SAFEARRAY* NewVariantArray(std::initializer_list<const wchar_t*> texts)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
    LONG index = 0;
    for (const wchar_t* text : texts) {
        VARIANT element;
        element.vt = VT_BSTR;
        element.bstrVal = SysAllocString(text);
        SafeArrayPutElement(array, &index, &element);
        VariantClear(&element);
        ++index;
    }
    return array;
}

struct OwnedArray
{
    SAFEARRAY* array = nullptr;
    ~OwnedArray()
    {
        if (array) SafeArrayDestroy(array);
    }
};

const InjectedError kServiceError{L"The data service refused the request", L"TQDBExplorerSvcs.Main"};

const wchar_t kListing[] =
    L"<XMLMessage TargetId=\"App\" Status=\"\"><Datasheets>"
    L"<Datasheet Status=\"2\" DocumentId=\"55\" Title=\"Sheet 55\" Name=\"Pump\" Case=\"Design\" Revision=\"B\" "
    L"Scoped=\"1\" Type=\"3\"/>"
    L"<Datasheet Status=\"0\" ObjectId=\"40\" TemplateId=\"T1\" Title=\"Sheet\" Name=\"Valve\" Type=\"4\"/>"
    L"</Datasheets></XMLMessage>";
const wchar_t kCreated[] = L"<XMLMessage><Datasheet DocumentId=\"77\" Status=\"0\"/></XMLMessage>";

std::wstring ResultText(const SentinelBstr& result)
{
    return result.Untouched() ? L"untouched" : L"\"" + result.Text() + L"\"";
}

std::wstring ArrayText(SAFEARRAY* array)
{
    if (!array) return L"null";
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    std::wstring text = L"[";
    for (LONG i = lower; i <= upper; ++i) {
        LONG value = 0;
        SafeArrayGetElement(array, &i, &value);
        text += std::to_wstring(value) + L" ";
    }
    return text + L"]";
}

HRESULT CallGetUnitSets(ITQCExplorerServices* services, IDispatch* workspace, Transcript& results)
{
    SentinelBstr result;
    const HRESULT hr = services->GetUnitSets(workspace, result.Out());
    results.push_back(ResultText(result));
    return hr;
}

HRESULT CallGetUnitOptions(ITQCExplorerServices* services, IDispatch* workspace, Transcript& results)
{
    SentinelBstr result;
    ScopedBstr caseName(L"Design & \"Operating\"");
    ScopedBstr attribute(L"Pressure");
    ScopedBstr unitSet(L"SI");
    const HRESULT hr =
        services->GetUnitOptions(workspace, 42, caseName.Get(), attribute.Get(), unitSet.Get(), result.Out());
    results.push_back(ResultText(result));
    return hr;
}

HRESULT CallGetObjectAttributes(ITQCExplorerServices* services, IDispatch* workspace, Transcript& results)
{
    SentinelBstr result;
    OwnedArray cases{NewVariantArray({L"3", L"4"})};
    ScopedBstr text(L"x");
    const HRESULT hr =
        services->GetObjectAttributes(42, text.Get(), VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                                      VARIANT_FALSE, text.Get(), text.Get(), workspace, text.Get(), &cases.array,
                                      text.Get(), result.Out());
    results.push_back(ResultText(result));
    return hr;
}

HRESULT CallAddFolderContent(ITQCExplorerServices* services, IDispatch* workspace, Transcript&)
{
    OwnedArray ids{NewVariantArray({L"5", L"7"})};
    return services->AddFolderContent(workspace, 12, ids.array);
}

HRESULT CallListDatasheetsByTemplate(ITQCExplorerServices* services, IDispatch* workspace, Transcript& results)
{
    SentinelBstr result;
    OwnedArray templates{NewTextArray({L"T1", L"T<2>"})};
    const HRESULT hr = services->ListDatasheetsByTemplate(workspace, &templates.array, result.Out());
    results.push_back(ResultText(result));
    return hr;
}

HRESULT CallCreateDatasheetsByObject(ITQCExplorerServices* services, IDispatch* workspace, Transcript& results)
{
    OwnedArray ids;
    OwnedArray statuses;
    const HRESULT hr = services->CreateDatasheetsByObject(workspace, 12, &ids.array, &statuses.array);
    results.push_back(ArrayText(ids.array));
    results.push_back(ArrayText(statuses.array));
    return hr;
}

void FailExecute(RecordingWorkspace& workspace, ComponentScript&)
{
    workspace.FailOperation(L"Execute", kServiceFailure, kServiceError);
}

void NothingToPrepare(RecordingWorkspace&, ComponentScript&) {}

// Both rows of the listing chosen, one case: an existing document handed
// on, a datasheet created, closed and handed on.
void ChooseBothRows(RecordingWorkspace& workspace, ComponentScript& script)
{
    workspace.AddResponse(L"ListDatasheetsByObject", std::wstring(kListing));
    workspace.AddResponse(L"CreateDocuments", std::wstring(kCreated));
    script.datasheetRows.rows = {0, 1};
    script.cases = {{7, L"Design"}};
}

const Scenario kScenarios[] = {
    {"GetUnitSets", NothingToPrepare, CallGetUnitSets, S_OK},
    {"GetUnitSets, Execute failing", FailExecute, CallGetUnitSets, kServiceFailure},
    {"GetUnitOptions", NothingToPrepare, CallGetUnitOptions, S_OK},
    {"GetUnitOptions, Execute failing", FailExecute, CallGetUnitOptions, kServiceFailure},
    {"GetObjectAttributes", NothingToPrepare, CallGetObjectAttributes, S_OK},
    {"GetObjectAttributes, Execute failing", FailExecute, CallGetObjectAttributes, kServiceFailure},
    {"AddFolderContent", NothingToPrepare, CallAddFolderContent, S_OK},
    {"AddFolderContent, Execute failing", FailExecute, CallAddFolderContent, kServiceFailure},
    {"ListDatasheetsByTemplate", NothingToPrepare, CallListDatasheetsByTemplate, S_OK},
    {"ListDatasheetsByTemplate, Execute failing", FailExecute, CallListDatasheetsByTemplate, kServiceFailure},
    {"CreateDatasheetsByObject, both rows chosen", ChooseBothRows, CallCreateDatasheetsByObject, S_OK},
    {"CreateDatasheetsByObject, dialog cancelled",
     [](RecordingWorkspace& workspace, ComponentScript& script) {
         workspace.AddResponse(L"ListDatasheetsByObject", std::wstring(kListing));
         script.datasheetsConfirmed = VARIANT_FALSE;
     },
     CallCreateDatasheetsByObject, S_OK},
    {"CreateDatasheetsByObject, creation failing",
     [](RecordingWorkspace& workspace, ComponentScript& script) {
         ChooseBothRows(workspace, script);
         // The listing's Execute is the sixth step, the creation's the thirteenth.
         workspace.FailAt({12, kServiceFailure, kServiceError});
     },
     CallCreateDatasheetsByObject, kServiceFailure},
};

// --- One run: the library loaded afresh, the call on a thread of its own ----

struct SweepRun
{
    const Scenario* scenario = nullptr;
    Source source = Source::RuntimeHeap;
    Exhaustion exhaustion = Exhaustion::Once;
    long failing = -1;   // the allocation that fails, from 0
    // An export called instead of the scenario's member (no instance made).
    const char* exportName = nullptr;
    // An error object of an earlier call left on the thread before the call.
    bool earlierErrorObject = false;
    HMODULE library = nullptr;
    HANDLE go = nullptr;
    // Results
    bool created = false;
    bool returned = false; // the call came back to its caller
    HRESULT hr = E_UNEXPECTED;
    bool allocationFailed = false;
    Transcript transcript;
    size_t resultCount = 0; // the transcript's first entries: what the call wrote to the caller
    HRESULT errorInfoAfter = E_UNEXPECTED; // GetErrorInfo after the call
    int objectsLeft = 0;
};

// Calls export `name` of the library with allocations failing as the run says.
void CallExport(SweepRun& run)
{
    using Export = HRESULT(WINAPI*)();
    const auto function =
        reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(run.library, run.exportName)));
    if (!function) return;
    run.created = true;
    g_fault.failed = false;
    g_fault.persistent = run.exhaustion == Exhaustion::FromThenOn;
    g_fault.left = run.failing;
    g_fault.armed = true;
    run.hr = function();
    g_fault.armed = false;
    run.returned = true;
    run.allocationFailed = g_fault.failed;
}

DWORD WINAPI RunOnThread(void* parameter)
{
    SweepRun& run = *static_cast<SweepRun*>(parameter);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        RecordingWorkspace workspace;
        ScriptedComponents components;
        components.Script().workspace = workspace.Dispatch();
        run.scenario->prepare(workspace, components.Script());
        // The library is loaded only now, after this thread started.
        WaitForSingleObject(run.go, INFINITE);
        if (run.exportName) CallExport(run);

        using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
        const auto getClassObject = reinterpret_cast<GetClassObject>(
            reinterpret_cast<void*>(GetProcAddress(run.library, "DllGetClassObject")));
        ComPtr<IClassFactory> factory;
        ComPtr<ITQCExplorerServices> services;
        if (!run.exportName && getClassObject &&
            SUCCEEDED(getClassObject(CLSID_TQCExplorerServices, IID_IClassFactory,
                                     reinterpret_cast<void**>(factory.Receive()))) &&
            SUCCEEDED(factory->CreateInstance(nullptr, IID_ITQCExplorerServices,
                                              reinterpret_cast<void**>(services.Receive())))) {
            run.created = true;
            if (run.earlierErrorObject) SetThreadError(L"left by an earlier call", L"Earlier");
            g_fault.failed = false;
            g_fault.persistent = run.exhaustion == Exhaustion::FromThenOn;
            g_fault.left = run.failing;
            g_fault.armed = true;
            run.hr = run.scenario->call(services.Get(), workspace.Dispatch(), run.transcript);
            g_fault.armed = false;
            run.returned = true;
            run.allocationFailed = g_fault.failed;
            run.resultCount = run.transcript.size();
            ComPtr<IErrorInfo> errorInfo;
            run.errorInfoAfter = GetErrorInfo(0, errorInfo.Receive());
        }
        for (const std::wstring& record : workspace.Records()) run.transcript.push_back(L"ws." + record);
        for (const std::wstring& record : components.Records()) run.transcript.push_back(record);
        SetErrorInfo(0, nullptr);
    }
    run.objectsLeft = LiveTestObjects() + LiveComponentObjects();
    CoUninitialize();
    return 0;
}

// Loads the library, runs the scenario with allocation `failing` failing on
// a thread that predates the load, and unloads the library again.
void RunOnce(SweepRun& run, const std::wstring& libraryPath)
{
    std::snprintf(g_position, sizeof(g_position), "\"%s\" with allocation %ld%s failing",
                  run.exportName ? run.exportName : run.scenario->name, run.failing,
                  run.exhaustion == Exhaustion::FromThenOn ? " and every later one" : "");
    std::signal(SIGABRT, &OnAbort);
    SetUnhandledExceptionFilter(&OnUnhandled);
    FeedWatchdog();
    run.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, run.go);
    HANDLE thread = CreateThread(nullptr, 0, &RunOnThread, &run, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    run.library = LoadLibraryW(libraryPath.c_str());
    bool patched = false;
    {
        std::unique_ptr<AllocationPatches> heap;
        std::unique_ptr<PlatformPatches> platform;
        std::unique_ptr<ConversionPatch> conversions;
        if (run.library && run.source == Source::RuntimeHeap) {
            heap = std::make_unique<AllocationPatches>(run.library);
            patched = heap->Replaced();
        } else if (run.library && run.source == Source::PlatformAllocations) {
            platform = std::make_unique<PlatformPatches>(run.library);
            patched = platform->Replaced();
        } else if (run.library) {
            conversions = std::make_unique<ConversionPatch>(run.library);
            patched = conversions->Replaced();
        }
        SetEvent(run.go);
        if (WaitForSingleObject(thread, kRunTimeoutMs) != WAIT_OBJECT_0) SayWhereAndExit("no end in time");
    }
    CloseHandle(thread);
    CloseHandle(run.go);
    ASSERT_NE(nullptr, run.library) << "TQ_DLL must name the built TQCExplorerSvcs.dll";
    ASSERT_TRUE(patched) << "the library allocates through the functions it imports";
    using CanUnloadNow = HRESULT(WINAPI*)();
    const auto canUnloadNow =
        reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(run.library, "DllCanUnloadNow")));
    ASSERT_NE(nullptr, canUnloadNow);
    EXPECT_EQ(S_OK, canUnloadNow()) << "the library still holds objects or locks";
    FreeLibrary(run.library);
}

void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

class OutOfMemoryTest : public testing::TestWithParam<Scenario>
{
};

std::wstring LibraryPath()
{
    const char* path = std::getenv("TQ_DLL");
    return path ? std::wstring(path, path + std::strlen(path)) : std::wstring();
}

// An allocation that fails may be made good by the runtime (an exception
// object then comes from its emergency reserve); a call that answers S_OK
// must then have done all of its work, exactly as with nothing failing. A
// call that loses work for want of memory answers E_OUTOFMEMORY; on the
// failure path it may answer the failure it reports instead (where the
// steps whose outcome is ignored, such as closing what was gathered, are lost).
// With memory exhausted for good, a call that fails has written no text to
// its caller.
void Sweep(const Scenario& scenario, Source source, Exhaustion exhaustion = Exhaustion::Once)
{
    const std::wstring libraryPath = LibraryPath();
    ASSERT_FALSE(libraryPath.empty()) << "TQ_DLL must name the built TQCExplorerSvcs.dll";

    SweepRun complete;
    complete.scenario = &scenario;
    complete.source = source;
    RunOnce(complete, libraryPath);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(complete.created);
    ASSERT_EQ(scenario.completed, complete.hr) << "with no allocation failing";
    ASSERT_FALSE(complete.allocationFailed);

    long failing = 0;
    for (;; ++failing) {
        ASSERT_LT(failing, kMostAllocations) << "the call did not complete";
        SweepRun run;
        run.scenario = &scenario;
        run.source = source;
        run.exhaustion = exhaustion;
        run.failing = failing;
        RunOnce(run, libraryPath);
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_EQ(nullptr, GetModuleHandleW(libraryPath.c_str())) << "the library stayed loaded";
        ASSERT_TRUE(run.created) << "allocation " << failing;
        ASSERT_TRUE(run.returned) << "allocation " << failing << ": the call never came back (its thread ended in it)";
        EXPECT_EQ(0, run.objectsLeft) << "allocation " << failing << ": doubles left alive";
        if (!run.allocationFailed) {
            EXPECT_EQ(scenario.completed, run.hr) << "with no allocation failing";
            EXPECT_EQ(complete.transcript, run.transcript);
            break;
        }
        if (run.hr == scenario.completed && SUCCEEDED(run.hr)) {
            // Made good: the same work done, the same results written.
            EXPECT_EQ(complete.transcript, run.transcript) << "allocation " << failing << " failed";
        } else if (run.hr != scenario.completed) {
            EXPECT_EQ(E_OUTOFMEMORY, run.hr) << "allocation " << failing << " failed";
        }
        // (The creation worker's arrays, by contrast, tell the caller what
        // was handled before a failure.)
        if (FAILED(run.hr) && exhaustion == Exhaustion::FromThenOn) {
            for (size_t i = 0; i < run.resultCount; ++i) {
                EXPECT_NE(L'"', run.transcript[i][0]) << "allocation " << failing << " on failed: text result " << i
                                                      << " written: " << testing::PrintToString(run.transcript[i]);
            }
        }
    }
    // A failure is reported in texts built on the heap: the sweep reaches it.
    if (FAILED(scenario.completed) && source == Source::RuntimeHeap) {
        EXPECT_GT(failing, 0) << "the failure path allocated nothing";
    }
    std::printf("[ sweep    ] %s: %ld allocations\n", scenario.name, failing);
}

TEST_P(OutOfMemoryTest, EveryFailingAllocationOfTheRuntimeHeapEndsInAnHresult)
{
    Sweep(GetParam(), Source::RuntimeHeap);
}

TEST_P(OutOfMemoryTest, EveryFailingAllocationOfThePlatformEndsInAnHresult)
{
    Sweep(GetParam(), Source::PlatformAllocations);
}

TEST_P(OutOfMemoryTest, MemoryExhaustedForGoodFromAnyAllocationOnEndsInAnHresult)
{
    Sweep(GetParam(), Source::RuntimeHeap, Exhaustion::FromThenOn);
}

// A member that cannot even make its thread ready to report a failure (the
// first allocation of its entry fails) answers E_OUTOFMEMORY and leaves no
// error object of an earlier call on the thread to be read as its own.
TEST(MemberEntryTest, OutOfMemoryAtTheEntryClearsTheThreadsErrorObject)
{
    const std::wstring libraryPath = LibraryPath();
    ASSERT_FALSE(libraryPath.empty()) << "TQ_DLL must name the built TQCExplorerSvcs.dll";
    SweepRun run;
    run.scenario = &kScenarios[0];
    run.failing = 0;
    run.earlierErrorObject = true;
    RunOnce(run, libraryPath);
    ASSERT_TRUE(run.created);
    ASSERT_TRUE(run.allocationFailed);
    EXPECT_EQ(E_OUTOFMEMORY, run.hr);
    EXPECT_EQ(S_FALSE, run.errorInfoAfter) << "the earlier call's error object is still on the thread";
    EXPECT_EQ(Transcript{L"untouched"}, run.transcript) << "nothing asked, nothing written";
}

// --- The registration exports with memory exhausted for good ----------------

// HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE of this process redirected to
// scratch keys of this run (the machine's classes are the scratch classes),
// so that registering here never touches the prefix's registration.
class ScratchRegistry
{
public:
    ScratchRegistry()
        : m_root(L"Software\\TQCExplorerSvcsOutOfMemory\\" + std::to_wstring(GetCurrentProcessId())),
          m_machinePath(m_root + L"\\Machine")
    {
        const std::wstring classesPath = m_machinePath + L"\\Software\\Classes";
        if (RegCreateKeyExW(HKEY_CURRENT_USER, classesPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_classes,
                            nullptr) != ERROR_SUCCESS ||
            RegOpenKeyExW(HKEY_CURRENT_USER, m_machinePath.c_str(), 0, KEY_ALL_ACCESS, &m_machine) != ERROR_SUCCESS) {
            return;
        }
        m_redirected = RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_machine) == ERROR_SUCCESS &&
                       RegOverridePredefKey(HKEY_CLASSES_ROOT, m_classes) == ERROR_SUCCESS &&
                       RegSetValueExW(m_classes, L"Probe", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"here"),
                                      5 * sizeof(wchar_t)) == ERROR_SUCCESS &&
                       ReadString(HKEY_CLASSES_ROOT, L"", L"Probe") == std::optional<std::wstring>(L"here") &&
                       RegDeleteValueW(m_classes, L"Probe") == ERROR_SUCCESS;
    }
    ~ScratchRegistry()
    {
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        if (m_classes) RegCloseKey(m_classes);
        if (m_machine) RegCloseKey(m_machine);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_root.c_str());
    }
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

    bool Redirected() const { return m_redirected; }
    RegistryTree Classes() const { return ReadTree(m_classes, L""); }
    void Clear() const { RegDeleteTreeW(m_classes, nullptr); }

private:
    std::wstring m_root;
    std::wstring m_machinePath;
    HKEY m_classes = nullptr;
    HKEY m_machine = nullptr;
    bool m_redirected = false;
};

SweepRun RunExport(const char* name, long failing, const std::wstring& libraryPath)
{
    SweepRun run;
    run.scenario = &kScenarios[0];
    run.exportName = name;
    run.exhaustion = failing < 0 ? Exhaustion::Once : Exhaustion::FromThenOn;
    run.failing = failing;
    RunOnce(run, libraryPath);
    return run;
}

// Registration and unregistration, every allocation from the n-th on
// failing, for every n until the export completes: the process survives,
// and the export either completes (the classes exactly as with nothing
// failing) or answers E_OUTOFMEMORY; run again with memory back, it
// completes from whatever the failed run left.
void SweepRegistrationExports(const std::wstring& libraryPath)
{
    ScratchRegistry registry;
    ASSERT_TRUE(registry.Redirected());

    // Nothing registered, and the registration, each made with memory to spare.
    const auto nothing = [&] { registry.Clear(); };
    const auto registered = [&] {
        registry.Clear();
        EXPECT_EQ(S_OK, RunExport("DllRegisterServer", -1, libraryPath).hr);
    };
    nothing();
    const RegistryTree empty = registry.Classes();
    registered();
    const RegistryTree complete = registry.Classes();
    ASSERT_NE(Describe(empty), Describe(complete));
    ASSERT_EQ(S_OK, RunExport("DllUnregisterServer", -1, libraryPath).hr);
    const RegistryTree removed = registry.Classes();

    struct Direction
    {
        const char* name;
        std::function<void()> startFrom;
        const RegistryTree& before;
        const RegistryTree& after;
    };
    const Direction directions[] = {{"DllRegisterServer", nothing, empty, complete},
                                    {"DllUnregisterServer", registered, complete, removed}};
    for (const Direction& direction : directions) {
        SCOPED_TRACE(direction.name);
        long failing = 0;
        for (;; ++failing) {
            ASSERT_LT(failing, kMostAllocations) << "the export did not complete";
            direction.startFrom();
            ASSERT_EQ(Describe(direction.before), Describe(registry.Classes()));

            const SweepRun run = RunExport(direction.name, failing, libraryPath);
            if (testing::Test::HasFatalFailure()) return;
            ASSERT_TRUE(run.created);
            ASSERT_TRUE(run.returned) << "allocation " << failing
                                      << " on failed: the export never came back (its thread ended in it)";
            if (!run.allocationFailed) {
                EXPECT_EQ(S_OK, run.hr);
                EXPECT_EQ(Describe(direction.after), Describe(registry.Classes()));
                break;
            }
            if (run.hr == S_OK) {
                EXPECT_EQ(Describe(direction.after), Describe(registry.Classes())) << "allocation " << failing << " on failed";
            } else {
                EXPECT_EQ(E_OUTOFMEMORY, run.hr) << "allocation " << failing << " on failed";
                EXPECT_EQ(S_OK, RunExport(direction.name, -1, libraryPath).hr) << "allocation " << failing << " on failed";
                EXPECT_EQ(Describe(direction.after), Describe(registry.Classes()))
                    << "allocation " << failing << " on failed, then run again";
            }
        }
        std::printf("[ sweep    ] %s, memory exhausted for good: %ld allocations\n", direction.name, failing);
    }
}

// The platform's type library registration also writes and removes the
// interface entries of the other registry view, which no redirection of the
// classes reaches: so this runs alone (tests/CMakeLists.txt) and registers
// this build again for real at its end, as the prefix had it.
TEST(RegistrationExportsTest, MemoryExhaustedForGoodFromAnyAllocationOnEndsInAnHresult)
{
    const std::wstring libraryPath = LibraryPath();
    ASSERT_FALSE(libraryPath.empty()) << "TQ_DLL must name the built TQCExplorerSvcs.dll";
    SweepRegistrationExports(libraryPath);
    EXPECT_EQ(S_OK, RunExport("DllRegisterServer", -1, libraryPath).hr) << "this build registered again";
}

// --- Loading with every fiber-local slot taken --------------------------------

// Takes every fiber-local slot the process has left, and gives them back.
class AllFiberSlotsTaken
{
public:
    AllFiberSlotsTaken()
    {
        for (;;) {
            const DWORD slot = FlsAlloc(nullptr);
            if (slot == FLS_OUT_OF_INDEXES) break;
            m_slots.push_back(slot);
        }
    }
    ~AllFiberSlotsTaken()
    {
        for (DWORD slot : m_slots) FlsFree(slot);
    }
    AllFiberSlotsTaken(const AllFiberSlotsTaken&) = delete;
    AllFiberSlotsTaken& operator=(const AllFiberSlotsTaken&) = delete;
    size_t Count() const { return m_slots.size(); }

private:
    std::vector<DWORD> m_slots;
};

// The library keeps each thread's state for throwing in a fiber-local slot:
// with none left it cannot report a failure, so it refuses to load (its
// entry routine answers FALSE), and the host goes on; with the slots given
// back it loads and works.
TEST(LoadTest, WithEveryFiberLocalSlotTakenTheLibraryRefusesToLoadAndTheHostGoesOn)
{
    const std::wstring libraryPath = LibraryPath();
    ASSERT_FALSE(libraryPath.empty()) << "TQ_DLL must name the built TQCExplorerSvcs.dll";
    std::snprintf(g_position, sizeof(g_position), "loading with every fiber-local slot taken");
    std::signal(SIGABRT, &OnAbort);
    SetUnhandledExceptionFilter(&OnUnhandled);
    HMODULE library = nullptr;
    DWORD error = 0;
    size_t taken = 0;
    {
        AllFiberSlotsTaken slots;
        taken = slots.Count();
        SetLastError(0);
        library = LoadLibraryW(libraryPath.c_str());
        error = GetLastError();
        if (library) FreeLibrary(library);
    }
    std::printf("[ slots    ] %zu fiber-local slots taken\n", taken);
    EXPECT_GT(taken, 0u);
    EXPECT_EQ(nullptr, library) << "the library loaded without a fiber-local slot";
    EXPECT_EQ(static_cast<DWORD>(ERROR_DLL_INIT_FAILED), error);
    EXPECT_EQ(nullptr, GetModuleHandleW(libraryPath.c_str()));

    // Given back, the slots let it load again, and a member fails as it should.
    SweepRun run;
    run.scenario = &kScenarios[1];
    RunOnce(run, libraryPath);
    ASSERT_TRUE(run.created);
    EXPECT_EQ(kServiceFailure, run.hr);
}

// A list element whose conversion runs out of memory is not an element that
// cannot be converted: the member fails and sends nothing, for each of the
// two elements, in each flavour of list.
TEST(ListElementTest, AConversionThatRunsOutOfMemoryFailsTheMemberAndSendsNothing)
{
    const std::wstring libraryPath = LibraryPath();
    ASSERT_FALSE(libraryPath.empty()) << "TQ_DLL must name the built TQCExplorerSvcs.dll";
    const Scenario scenarios[] = {
        {"GetObjectAttributes with the cases 3 and 4", NothingToPrepare, CallGetObjectAttributes, S_OK},
        {"AddFolderContent with the identifiers 5 and 7", NothingToPrepare, CallAddFolderContent, S_OK},
    };
    for (const Scenario& scenario : scenarios) {
        for (long element = 0; element < 2; ++element) {
            SCOPED_TRACE(std::string(scenario.name) + ", element " + std::to_string(element));
            SweepRun run;
            run.scenario = &scenario;
            run.source = Source::Conversions;
            run.failing = element;
            RunOnce(run, libraryPath);
            ASSERT_TRUE(run.created);
            ASSERT_TRUE(run.allocationFailed) << "the elements are converted by the platform";
            EXPECT_EQ(E_OUTOFMEMORY, run.hr);
            for (const std::wstring& record : run.transcript) EXPECT_NE(L"ws.Execute(0)", record);
            EXPECT_EQ(0, run.objectsLeft);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Members, OutOfMemoryTest, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z')) name += *c;
                             }
                             return name;
                         });

} // namespace
