// TQExplorer: a reference explorer for TQCExplorerSvcs.dll. A plain Win32
// window with the common controls that browses and edits a project through
// the library's interface by vtable, the way explorer user interfaces do:
// from the GUI thread with a message loop, loading folders as they are
// opened, showing the outside dialogs while it waits, and every failure to
// the person.
//
//   TQExplorer [--workspace <ProgID>] [--project <file>] [--dialog-plan "<plan>"] [--request-log <file>]
//
// --workspace names the workspace object (default TQStandIns.Workspace, the
// stand-in workspace with its sample project). --project, --dialog-plan and
// --request-log use the stand-in workspace's own members by name: the
// project file to load, the scripted answers of its dialogs, and a file the
// request log is written to when the window closes, followed by a line that
// says how many references to the workspace were left once the explorer
// released it.
//
// Build from this folder (samples/explorer/) of the kit with mingw-w64:
//   i686-w64-mingw32-windres explorer.rc -O coff -o explorer.res
//   i686-w64-mingw32-g++ -std=c++17 -municode -mwindows -DUNICODE -D_UNICODE -O2 -I../../include *.cpp
//       ../../include/TQCExplorerSvcs_i.c explorer.res -lcomctl32 -lole32 -loleaut32 -luuid -static -o TQExplorer.exe
// (x86_64-w64-mingw32-... for the 64-bit one). Run it as a program of the
// same width as the registered library and stand-ins.
#include "TQCExplorerSvcs.h"
#include "comsupport.h"
#include "mainwindow.h"
#include "services.h"
#include "workspace.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <stdio.h>

#include <string>

namespace {

struct Options
{
    std::wstring workspace = L"TQStandIns.Workspace";
    std::wstring project;
    std::wstring dialogPlan;
    std::wstring requestLog;
};

bool ReadOptions(Options& options)
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return false;
    bool ok = true;
    for (int i = 1; i < count; ++i) {
        const std::wstring name = arguments[i];
        std::wstring* value = name == L"--workspace"     ? &options.workspace
                              : name == L"--project"     ? &options.project
                              : name == L"--dialog-plan" ? &options.dialogPlan
                              : name == L"--request-log" ? &options.requestLog
                                                         : nullptr;
        if (!value || i + 1 >= count) {
            ok = false;
            break;
        }
        *value = arguments[++i];
    }
    LocalFree(arguments);
    return ok;
}

void Complain(const std::wstring& text)
{
    MessageBoxW(nullptr, text.c_str(), L"TQExplorer", MB_OK | MB_ICONERROR);
}

std::wstring Hex(HRESULT hr)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// The request log, then how many references to the workspace were left.
void WriteRequestLog(const std::wstring& path, const std::wstring& log, ULONG referencesLeft)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return;
    const std::wstring text = log + L"references left: " + std::to_wstring(referencesLeft) + L"\r\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

int Run(int show)
{
    Options options;
    if (!ReadOptions(options)) {
        Complain(L"Usage: TQExplorer [--workspace <ProgID>] [--project <file>] [--dialog-plan \"<plan>\"] [--request-log <file>]");
        return 2;
    }
    Workspace workspace;
    HRESULT hr = workspace.Create(options.workspace);
    if (FAILED(hr)) {
        Complain(L"The workspace " + options.workspace + L" cannot be created (is it registered?): " + Hex(hr));
        return 1;
    }
    if (!options.project.empty() && FAILED(hr = workspace.SetProjectFile(options.project))) {
        Complain(L"The project " + options.project + L" cannot be loaded: " + Hex(hr));
        return 1;
    }
    if (!options.dialogPlan.empty() && FAILED(hr = workspace.SetDialogPlan(options.dialogPlan))) {
        Complain(L"The dialog plan cannot be set: " + Hex(hr));
        return 1;
    }

    Ref<ITQCExplorerServices> library;
    hr = CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER, IID_ITQCExplorerServices, library.OutVoid());
    if (FAILED(hr)) {
        Complain(L"TQCExplorerSvcs.TQCExplorerServices cannot be created (is it registered for this width?): " + Hex(hr));
        return 1;
    }
    ExplorerServices services(std::move(library), workspace.Get());
    {
        MainWindow window(services, workspace);
        const std::wstring title = std::wstring(L"TQExplorer (") + (sizeof(void*) == 8 ? L"64" : L"32") + L"-bit) - " + options.workspace;
        if (!window.Create(title, show)) {
            Complain(L"The main window cannot be created");
            return 1;
        }
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!TranslateAcceleratorW(window.Handle(), window.Accelerators(), &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
    // Everything the window held is gone; the library goes before the workspace.
    services.Release();
    std::wstring log;
    const bool logged = !options.requestLog.empty() && SUCCEEDED(workspace.RequestLog(log));
    const ULONG left = workspace.Release();
    if (logged) WriteRequestLog(options.requestLog, log, left);
    return 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int show)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    ComApartment apartment;
    if (FAILED(apartment.Result())) return 1;
    return Run(show);
}
