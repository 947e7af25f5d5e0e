/*
 * Times three kinds of work and hands each back as a StepResult: an XML load by MSXML, a project
 * load and folder query through COM objects, and a session of a separate explorer process. The COM
 * steps go through RunBounded, which runs them on a new thread and waits a limited time; their
 * figures come back in a shared Outcome that the thread's closure keeps alive after the caller has
 * left. The explorer is driven from outside by window messages and polling: start it, wait for the
 * expected status text, change folders, close it. Errors become result texts, so one failed step
 * does not stop the caller.
 */
#include "scalesteps.h"

#include "TQCExplorerSvcs.h"

#include <windows.h>
#include <commctrl.h>
#include <msxml2.h>
#include <psapi.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const CLSID kClsidDomDocument60 = {0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};
const wchar_t kDescriptionRequest[] = L"<DataRequest><Attribute Name=\"Description\"/></DataRequest>";
// MeasureStandIn compares the rows answered for this folder with the expected object count, so the
// id has to be that of the folder holding the objects.
const long kFolderId = 100;

// Seconds on the performance counter, with no fixed zero, so only differences between two calls
// mean anything. A counter of 25,000,000 at 10,000,000 ticks a second gives 2.5.
double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Owns one COM reference and releases it at the end of the scope. Copying is barred because two
// holders would release the same reference twice. Out() hands over the bare address without
// releasing what is there, so use it once, on an empty holder.
template <class Interface>
class Held
{
public:
    Held() = default;
    ~Held()
    {
        if (m_pointer) m_pointer->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Interface* operator->() const { return m_pointer; }
    Interface* Get() const { return m_pointer; }
    void** Out() { return reinterpret_cast<void**>(&m_pointer); }

private:
    Interface* m_pointer = nullptr;
};

// Owns one BSTR. The length is passed explicitly in both directions, so the text need not be
// measured by its terminator. A null string, as in an answer never filled, reads as empty, and
// SysFreeString accepts it.
class Text
{
public:
    explicit Text(const std::wstring& text) : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Text() = default;
    ~Text() { SysFreeString(m_text); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR Get() const { return m_text; }
    BSTR* Out() { return &m_text; }
    std::wstring Value() const { return m_text ? std::wstring(m_text, SysStringLen(m_text)) : std::wstring(); }

private:
    BSTR m_text = nullptr;
};

// Always eight digits: E_OUTOFMEMORY gives 0x8007000E, ten characters and a terminator in a buffer
// of 16.
std::wstring Hex(HRESULT hr)
{
    wchar_t text[16];
    wsprintfW(text, L"0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Takes ownership of the heap-allocated pointer it is given and frees it on return. The body's COM
// holders are its own locals, so they are released when it returns, before CoUninitialize closes
// the apartment; keep COM pointers out of the captures, which live longer than that.
DWORD WINAPI RunStep(void* parameter)
{
    std::unique_ptr<std::shared_ptr<std::function<void()>>> work(static_cast<std::shared_ptr<std::function<void()>>*>(parameter));
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (**work)();
    CoUninitialize();
    return 0;
}

// Runs `body` on a thread of its own; answers false when it did not end
// within `timeout` seconds (the thread is then left running).
bool RunBounded(double timeout, std::function<void()> body)
{
    auto shared = std::make_shared<std::function<void()>>(std::move(body));
    auto* handed = new std::shared_ptr<std::function<void()>>(shared);
    HANDLE thread = CreateThread(nullptr, 0, RunStep, handed, 0, nullptr);
    // No thread exists to take over the handed pointer, so it is freed here.
    if (!thread) {
        delete handed;
        return false;
    }
    // The wait is in milliseconds: 300 s becomes 300000. Closing the handle afterwards does not
    // stop the thread.
    const bool ended = WaitForSingleObject(thread, static_cast<DWORD>(timeout * 1000)) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

// Shared between a step's thread and the caller, which may stop waiting.
struct Outcome
{
    StepResult first;
    StepResult second;
    StepResult third;
};

// The fraction is cut in the text: a timeout of 2.5 reads "after 2 s".
StepResult TimedOut(double timeout)
{
    StepResult result;
    result.outcome = StepOutcome::TimedOut;
    result.detail = L"after " + std::to_wstring(static_cast<long>(timeout)) + L" s";
    return result;
}

// The outcome needs no assignment, since a new StepResult starts as Failed.
StepResult Failed(const std::wstring& why)
{
    StepResult result;
    result.detail = why;
    return result;
}

StepResult Done(double seconds)
{
    StepResult result;
    result.outcome = StepOutcome::Done;
    result.seconds = seconds;
    return result;
}

// Reads the whole file and converts it to UTF-16. On false, `text` is left as it was; a read
// shorter than the file's size counts as a failure.
bool ReadUtf8File(const std::wstring& path, std::wstring& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    std::string bytes;
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
    }
    CloseHandle(file);
    if (!ok) return false;
    // The XML declaration names a byte encoding that a UTF-16 text no longer has.
    size_t start = 0;
    if (bytes.compare(0, 5, "<?xml") == 0) start = bytes.find("?>") + 2;
    // The first call has no output buffer and only answers the number of UTF-16 units; the second
    // fills a string of exactly that size. With an explicit input length no terminator is written
    // or counted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start, static_cast<int>(bytes.size() - start), nullptr, 0);
    text.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start, static_cast<int>(bytes.size() - start), text.data(), length);
    return true;
}

size_t CountOf(const std::wstring& text, const wchar_t* what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Sets the property late bound: the name is turned into a DISPID, then invoked as a property put.
HRESULT PutProjectFile(IDispatch* workspace, const std::wstring& path)
{
    OLECHAR* names[] = {const_cast<OLECHAR*>(L"ProjectFile")};
    DISPID dispid = DISPID_UNKNOWN;
    HRESULT hr = workspace->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
    if (FAILED(hr)) return hr;
    Text value(path);
    VARIANT argument;
    VariantInit(&argument);
    V_VT(&argument) = VT_BSTR;
    // The VARIANT only borrows the string, which `value` frees. Clearing the VARIANT as well would
    // free it twice.
    V_BSTR(&argument) = value.Get();
    // Automation requires the new value of a property put to be passed as an argument named
    // DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = {&argument, &named, 1, 1};
    EXCEPINFO exception = {};
    hr = workspace->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &parameters, nullptr, &exception,
                           nullptr);
    // An object that raises an exception answers the general DISP_E_EXCEPTION and puts its own
    // error in scode, which says more in the report. The three strings belong to the caller; those
    // not filled are null from the zeroed struct.
    if (hr == DISP_E_EXCEPTION && FAILED(exception.scode)) hr = exception.scode;
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
}

} // namespace

// The commit charge of the whole process, so whatever else allocates between two readings is
// counted too. It is signed because a difference can be negative; a failed query gives 0.
static long long PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    return GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory) ? static_cast<long long>(memory.PagefileUsage) : 0;
}

StepResult MeasureDomLoad(const std::wstring& path, DomLoadPath how, double timeout)
{
    auto outcome = std::make_shared<Outcome>();
    // Everything is captured by value: after a timeout the body goes on running when this
    // function's parameters are gone.
    const bool ended = RunBounded(timeout, [outcome, path, how] {
        const long long before = PrivateBytes();
        Held<IXMLDOMDocument> document;
        HRESULT hr = CoCreateInstance(kClsidDomDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, document.Out());
        if (FAILED(hr)) {
            outcome->first = Failed(L"no MSXML 6 document: " + Hex(hr));
            return;
        }
        // Without this the load could return before parsing has ended, and the time would be too
        // short.
        document->put_async(VARIANT_FALSE);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        const double start = Now();
        if (how == DomLoadPath::File) {
            Text source(path);
            VARIANT argument;
            VariantInit(&argument);
            V_VT(&argument) = VT_BSTR;
            V_BSTR(&argument) = source.Get();
            hr = document->load(argument, &loaded);
        } else {
            std::wstring text;
            if (!ReadUtf8File(path, text)) {
                outcome->first = Failed(L"the file could not be read");
                return;
            }
            Text xml(text);
            // Drops the first copy before parsing. The BSTR goes at the end of this block, so
            // neither copy is in the memory reading below, while the document still is.
            text = std::wstring();
            hr = xml.Get() ? document->loadXML(xml.Get(), &loaded) : E_OUTOFMEMORY;
        }
        const double seconds = Now() - start;
        // MSXML answers S_FALSE, a success code, for text it cannot parse, so the flag decides and
        // not the HRESULT.
        outcome->first = loaded == VARIANT_TRUE ? Done(seconds) : Failed(L"not loaded: " + Hex(hr));
        // Set after the assignment above, which replaces the whole result, bytes included.
        outcome->first.bytes = PrivateBytes() - before;
    });
    return ended ? outcome->first : TimedOut(timeout);
}

StandInTimes MeasureStandIn(const std::wstring& path, long objects, double timeout)
{
    auto outcome = std::make_shared<Outcome>();
    // Set beforehand so that the early returns below leave a reason for the missing query figure.
    outcome->second = Failed(L"the project did not load");
    const bool ended = RunBounded(timeout, [outcome, path, objects] {
        CLSID workspaceClass, servicesClass;
        Held<IDispatch> workspace;
        Held<ITQCExplorerServices> services;
        HRESULT hr = CLSIDFromProgID(L"TQStandIns.Workspace", &workspaceClass);
        if (SUCCEEDED(hr)) hr = CoCreateInstance(workspaceClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, workspace.Out());
        if (SUCCEEDED(hr)) hr = CLSIDFromProgID(L"TQCExplorerSvcs.TQCExplorerServices", &servicesClass);
        if (SUCCEEDED(hr)) {
            hr = CoCreateInstance(servicesClass, nullptr, CLSCTX_INPROC_SERVER, IID_ITQCExplorerServices, services.Out());
        }
        if (FAILED(hr)) {
            outcome->first = Failed(L"the stand-ins or the library are not registered: " + Hex(hr));
            return;
        }
        // Read after both objects exist, so that the difference covers the project and not their
        // creation.
        const long long before = PrivateBytes();
        double start = Now();
        hr = PutProjectFile(workspace.Get(), path);
        if (FAILED(hr)) {
            outcome->first = Failed(L"ProjectFile failed: " + Hex(hr));
            return;
        }
        outcome->first = Done(Now() - start);
        outcome->first.bytes = PrivateBytes() - before;
        // The first call (which builds the stand-in's lookup tables) and the
        // fastest of three.
        double best = -1;
        for (int run = 0; run < 3; ++run) {
            // New strings for each call: `answer` must be empty when its address is handed out, or
            // the previous answer would leak. They are made before the clock starts.
            Text request(kDescriptionRequest), filter(L""), answer;
            start = Now();
            hr = services->GetFolderContents(workspace.Get(), kFolderId, request.Get(), filter.Get(), answer.Out());
            const double seconds = Now() - start;
            if (FAILED(hr)) {
                outcome->second = Failed(L"GetFolderContents failed: " + Hex(hr));
                return;
            }
            // Counted outside the timed span. The trailing space keeps out elements whose names
            // merely begin with Object.
            const size_t rows = CountOf(answer.Value(), L"<Object ");
            if (rows != static_cast<size_t>(objects)) {
                outcome->second = Failed(L"GetFolderContents answered " + std::to_wstring(rows) + L" objects");
                return;
            }
            if (run == 0) outcome->third = Done(seconds);
            // A negative `best` means no run yet. Times of 0.90, 0.31 and 0.33 give 0.90 as the
            // first call and 0.31 as the fastest.
            if (best < 0 || seconds < best) best = seconds;
        }
        outcome->second = Done(best);
    });
    if (!ended) {
        StandInTimes times;
        // One timeout covers the load and the three calls together: a load that took 40 of 300 s
        // is still reported as done when the calls use up the rest.
        times.load = outcome->first.outcome == StepOutcome::Done ? outcome->first : TimedOut(timeout);
        times.contents = TimedOut(timeout);
        times.firstContents = outcome->third.outcome == StepOutcome::Done ? outcome->third : TimedOut(timeout);
        return times;
    }
    return {outcome->first, outcome->second, outcome->third};
}

namespace {

// The folder of the running program with its trailing separator, so a file name can be appended
// directly.
std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// A top-level window of the process with the class name (visible only, if asked).
struct WindowSearch
{
    DWORD processId;
    const wchar_t* className;
    bool visibleOnly;
    HWND found;
};

// Returning FALSE ends the enumeration, so the first matching window wins.
BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (owner == search->processId && lstrcmpW(className, search->className) == 0 &&
        (!search->visibleOnly || IsWindowVisible(window))) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WindowOfProcess(DWORD processId, const wchar_t* className, bool visibleOnly)
{
    WindowSearch search = {processId, className, visibleOnly, nullptr};
    // EnumWindows also answers FALSE when the callback stops it, so its result says nothing here;
    // `found` stays null when no window matched.
    EnumWindows(FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The status bar's first part, read through a block of the explorer's memory.
bool StatusCount(HANDLE process, HWND status, void* block, std::wstring& text)
{
    // Empties the block first, so that a status bar that writes nothing reads as empty and not as
    // the text of the previous poll.
    const wchar_t nothing = 0;
    SIZE_T done = 0;
    WriteProcessMemory(process, block, &nothing, sizeof nothing, &done);
    DWORD_PTR result = 0;
    // Windows does not carry this message's buffer across processes, so the address must be valid
    // in the explorer itself. The limit of 2 s keeps a busy explorer from blocking the poll for
    // good.
    if (!SendMessageTimeoutW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(block), SMTO_NORMAL, 2000, &result)) return false;
    wchar_t buffer[256] = {};
    // Reads one character less than the buffer holds, so the zero at its end always terminates the
    // text.
    if (!ReadProcessMemory(process, block, buffer, sizeof buffer - sizeof(wchar_t), &done)) return false;
    text = buffer;
    return true;
}

} // namespace

namespace {

// Selects the second top folder of the explorer's tree; the selection's
// change fills the views before the message returns.
StepResult LeaveFolder(HANDLE process, HWND main, HWND status, void* block, const std::wstring& leftFor, double timeout)
{
    HWND tree = GetDlgItem(main, 1);
    DWORD_PTR first = 0, second = 0, done = 0;
    const UINT waitMs = static_cast<UINT>(timeout * 1000);
    // Item handles travel as plain message values, so unlike the status text they need no block in
    // the other process.
    if (!tree || !SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, SMTO_NORMAL, 2000, &first) || !first ||
        !SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_NEXT, static_cast<LPARAM>(first), SMTO_NORMAL, 2000, &second) ||
        !second) {
        return Failed(L"the explorer's tree has no second folder");
    }
    const double start = Now();
    if (!SendMessageTimeoutW(tree, TVM_SELECTITEM, TVGN_CARET, static_cast<LPARAM>(second), SMTO_NORMAL, waitMs, &done)) {
        return TimedOut(timeout);
    }
    std::wstring shown;
    while (Now() - start <= timeout) {
        // Checked before the first pause, so a text that is already right adds no waiting. The
        // wait on the process below is both the 10 ms pause and the test for its end.
        if (StatusCount(process, status, block, shown) && shown == leftFor) return Done(Now() - start);
        if (WaitForSingleObject(process, 10) == WAIT_OBJECT_0) return Failed(L"the explorer ended");
    }
    return TimedOut(timeout);
}

} // namespace

ExplorerTimes MeasureExplorer(const std::wstring& path, const std::wstring& count, const std::wstring& leftFor,
                              double timeout)
{
    ExplorerTimes times;
    const std::wstring program = ProgramFolder() + L"TQExplorer.exe";
    // The quotes keep paths with spaces whole. The string is not const because CreateProcessW may
    // write to its command line.
    std::wstring commandLine = L"\"" + program + L"\" --project \"" + path + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const double start = Now();
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        times.shown = Failed(L"the explorer did not start");
        return times;
    }
    HWND main = nullptr, status = nullptr;
    void* block = nullptr;
    std::wstring shown;
    for (;;) {
        if (Now() - start > timeout) {
            times.shown = TimedOut(timeout);
            break;
        }
        // Doubles as the polling interval, so the shown time is coarse by about 20 ms.
        if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
            times.shown = Failed(L"the explorer ended; last shown \"" + shown + L"\"");
            break;
        }
        // The class of standard dialogs and message boxes. A box would wait for a click that never
        // comes, so its title is reported instead of letting the timeout run out.
        if (HWND box = WindowOfProcess(process.dwProcessId, L"#32770", true)) {
            wchar_t title[128] = {};
            GetWindowTextW(box, title, 128);
            times.shown = Failed(std::wstring(L"the explorer showed a box: ") + title);
            break;
        }
        if (!main) {
            main = WindowOfProcess(process.dwProcessId, L"TQExplorerWindow", false);
            status = main ? GetDlgItem(main, 5) : nullptr;
            if (!status) {
                // The window can exist before its status bar does. Forgetting it makes the next
                // round search again, and keeps `main` set only together with `status`.
                main = nullptr;
                continue;
            }
            // Holds 2048 characters for the status text, which the message copies without being
            // told a size. It goes away with the process.
            block = VirtualAllocEx(process.hProcess, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
            if (!block) {
                times.shown = Failed(L"no memory block in the explorer");
                break;
            }
        }
        if (StatusCount(process.hProcess, status, block, shown) && shown == count) {
            times.shown = Done(Now() - start);
            break;
        }
    }
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
        // The larger of the two peaks, physical or committed: 180 MB and 210 MB give 210. Read
        // before the folder changes and the closing, so those do not count.
        times.peakBytes = memory.PeakWorkingSetSize > memory.PeakPagefileUsage ? memory.PeakWorkingSetSize
                                                                               : memory.PeakPagefileUsage;
    }
    if (times.shown.outcome == StepOutcome::Done) {
        times.leave = LeaveFolder(process.hProcess, main, status, block, leftFor, timeout);
        // Back to the full folder, so that closing leaves it too.
        if (times.leave.outcome == StepOutcome::Done) {
            HWND tree = GetDlgItem(main, 1);
            DWORD_PTR first = 0, done = 0;
            SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, SMTO_NORMAL, 2000, &first);
            SendMessageTimeoutW(tree, TVM_SELECTITEM, TVGN_CARET, static_cast<LPARAM>(first), SMTO_NORMAL,
                                static_cast<UINT>(timeout * 1000), &done);
            // One reading is enough, since the selection has filled the views by the time its
            // message returns. A wrong text replaces the leave time already measured with a
            // failure.
            if (!StatusCount(process.hProcess, status, block, shown) || shown != count) {
                times.leave = Failed(L"the explorer did not show the folder again: \"" + shown + L"\"");
            }
        }
    }
    // Also tried when the count was never shown, as long as the window was found; otherwise the
    // close result keeps its default, Failed.
    if (main) {
        const double closing = Now();
        PostMessageW(main, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout * 1000)) == WAIT_OBJECT_0) {
            times.close = Done(Now() - closing);
        } else {
            times.close = TimedOut(timeout);
        }
    }
    // A wait of zero only asks whether the process still runs. One that does is ended here, so it
    // cannot disturb the next run's figures.
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return times;
}
