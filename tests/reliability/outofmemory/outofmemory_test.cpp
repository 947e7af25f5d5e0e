// Running out of memory anywhere inside a member call ends that call in an
// HRESULT, never the process: the n-th allocation the built library makes
// through the C runtime it imports fails, for every n until the call
// completes, on the success path and on the failure path of a member of
// each kind (a plain request, a formatted one, one written element by
// element, a DOM request and an interactive member).
//
// The C++ runtime is linked into the library, and it allocates some of its
// own state on first use: per thread (the exception globals, thread-local
// storage) and per process (guards of local statics, once-flags). So each n
// gets that state afresh: the library is loaded again for it, and the call
// runs on a thread that already existed when it was loaded (a thread the
// library was never told about). A run that aborts or crashes ends the
// process with the member and n named; one that hangs is stopped.
#include "server/importpatch.h"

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

// True for the one allocation that is to fail.
bool FailsNow()
{
    if (!g_fault.armed.load()) return false;
    if (g_fault.left.fetch_sub(1) != 0) return false;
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
    long failing = -1;   // the allocation that fails, from 0
    HMODULE library = nullptr;
    HANDLE go = nullptr;
    // Results
    bool created = false;
    HRESULT hr = E_UNEXPECTED;
    bool allocationFailed = false;
    Transcript transcript;
    int objectsLeft = 0;
};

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

        using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
        const auto getClassObject = reinterpret_cast<GetClassObject>(
            reinterpret_cast<void*>(GetProcAddress(run.library, "DllGetClassObject")));
        ComPtr<IClassFactory> factory;
        ComPtr<ITQCExplorerServices> services;
        if (getClassObject &&
            SUCCEEDED(getClassObject(CLSID_TQCExplorerServices, IID_IClassFactory,
                                     reinterpret_cast<void**>(factory.Receive()))) &&
            SUCCEEDED(factory->CreateInstance(nullptr, IID_ITQCExplorerServices,
                                              reinterpret_cast<void**>(services.Receive())))) {
            run.created = true;
            g_fault.failed = false;
            g_fault.left = run.failing;
            g_fault.armed = true;
            run.hr = run.scenario->call(services.Get(), workspace.Dispatch(), run.transcript);
            g_fault.armed = false;
            run.allocationFailed = g_fault.failed;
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
    std::snprintf(g_position, sizeof(g_position), "\"%s\" with allocation %ld failing", run.scenario->name,
                  run.failing);
    std::signal(SIGABRT, &OnAbort);
    SetUnhandledExceptionFilter(&OnUnhandled);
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

// An allocation that fails may be made good by the runtime (an exception
// object then comes from its emergency reserve); a call that answers S_OK
// must then have done all of its work, exactly as with nothing failing. A
// call that loses work for want of memory answers E_OUTOFMEMORY; on the
// failure path it may answer the failure it reports instead (where the
// steps whose outcome is ignored, such as closing what was gathered, are lost).
void Sweep(const Scenario& scenario, Source source)
{
    const char* path = std::getenv("TQ_DLL");
    ASSERT_TRUE(path && *path) << "TQ_DLL must name the built TQCExplorerSvcs.dll";
    const std::wstring libraryPath(path, path + std::strlen(path));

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
        run.failing = failing;
        RunOnce(run, libraryPath);
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_EQ(nullptr, GetModuleHandleW(libraryPath.c_str())) << "the library stayed loaded";
        ASSERT_TRUE(run.created) << "allocation " << failing;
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

// A list element whose conversion runs out of memory is not an element that
// cannot be converted: the member fails and sends nothing, for each of the
// two elements, in each flavour of list.
TEST(ListElementTest, AConversionThatRunsOutOfMemoryFailsTheMemberAndSendsNothing)
{
    const char* path = std::getenv("TQ_DLL");
    ASSERT_TRUE(path && *path) << "TQ_DLL must name the built TQCExplorerSvcs.dll";
    const std::wstring libraryPath(path, path + std::strlen(path));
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
