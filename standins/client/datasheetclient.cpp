// TQDatasheetClient: a small C++ client for the demo session. Script hosts
// cannot receive the SAFEARRAY(long) out-parameters of the interactive
// datasheet members, so the session runs this instead:
//
//   TQDatasheetClient object <OID> "<dialog plan>" <output file>
//   TQDatasheetClient bytype "<dialog plan>" <output file>
//
// It creates a stand-in workspace, sets the dialog plan, calls
// CreateDatasheetsByObject (or DatasheetCreateByType) through the
// registered library, and writes what happened to the output file: the
// documents obtained, what DocumentHandler was handed, the dialogs shown and
// the requests sent. Exit code 0 when the member succeeded and every
// document it reported was handed on, 2 when the member is not available
// in this build, 1 otherwise.
#include <initguid.h>

#include "OutsideContract_h.h"
#include "TQCExplorerSvcs_h.h"
#include "TQStandIns_h.h"

#include "../../userservices/tqcexplorersvcs/core/comptr.h"
#include "../../userservices/tqcexplorersvcs/core/scopedbstr.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const int kDone = 0;
const int kFailed = 1;
const int kNotAvailable = 2;

struct Array
{
    SAFEARRAY* a = nullptr;
    ~Array()
    {
        if (a) SafeArrayDestroy(a);
    }
    std::vector<LONG> Values() const
    {
        std::vector<LONG> values;
        LONG lower = 0, upper = -1;
        if (!a || FAILED(SafeArrayGetLBound(a, 1, &lower)) || FAILED(SafeArrayGetUBound(a, 1, &upper))) return values;
        for (LONG i = lower; i <= upper; ++i) {
            LONG value = 0;
            if (SUCCEEDED(SafeArrayGetElement(a, &i, &value))) values.push_back(value);
        }
        return values;
    }
};

class Report
{
public:
    explicit Report(const wchar_t* path) : m_file(_wfopen(path, L"w")) {}
    ~Report()
    {
        if (m_file) fclose(m_file);
    }
    bool Open() const { return m_file != nullptr; }
    void Line(const std::wstring& text)
    {
        const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string narrow(static_cast<size_t>(size > 0 ? size : 1), '\0');
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
        fprintf(m_file, "%s\n", narrow.c_str());
    }
    // Each line of a CRLF-separated text that is not blank, indented.
    void Lines(const std::wstring& text, const wchar_t* indent)
    {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(L"\r\n", start);
            if (end == std::wstring::npos) end = text.size();
            const std::wstring line = text.substr(start, end - start);
            if (line.find_first_not_of(L" \t") != std::wstring::npos) Line(indent + line);
            start = end + 2;
        }
    }

private:
    FILE* m_file;
};

std::wstring TextOf(const ScopedBstr& text)
{
    return text.Get() ? std::wstring(text.Get(), SysStringLen(text.Get())) : std::wstring();
}

std::wstring Hex(HRESULT hr)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::wstring Joined(const std::vector<LONG>& values)
{
    std::wstring text;
    for (LONG value : values) text += (text.empty() ? L"" : L", ") + std::to_wstring(value);
    return text.empty() ? std::wstring(L"(none)") : text;
}

void ReportError(Report& out, const wchar_t* member, HRESULT hr)
{
    out.Line(std::wstring(member) + L" FAILED: " + Hex(hr));
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        ScopedBstr source, description;
        info->GetSource(source.Receive());
        info->GetDescription(description.Receive());
        out.Line(L"   source: " + TextOf(source));
        out.Lines(TextOf(description), L"   ");
        info->Release();
    }
}

int Run(int argc, wchar_t** argv)
{
    // "--project <file>" first: work on that project rather than the sample
    // project, e.g. the state of a session that runs this client.
    const wchar_t* projectFile = nullptr;
    if (argc >= 3 && std::wstring(argv[1]) == L"--project") {
        projectFile = argv[2];
        argv += 2;
        argc -= 2;
    }
    const bool byType = argc == 4 && std::wstring(argv[1]) == L"bytype";
    const bool byObject = argc == 5 && std::wstring(argv[1]) == L"object";
    if (!byType && !byObject) {
        fwprintf(stderr, L"usage: TQDatasheetClient [--project <file>] object <OID> \"<dialog plan>\" <output file>\n"
                         L"       TQDatasheetClient [--project <file>] bytype \"<dialog plan>\" <output file>\n");
        return kFailed;
    }
    const wchar_t* plan = argv[byType ? 2 : 3];
    Report out(argv[byType ? 3 : 4]);
    if (!out.Open()) return kFailed;
    const wchar_t* member = byType ? L"DatasheetCreateByType" : L"CreateDatasheetsByObject";

    ComPtr<IStandInWorkspace> workspace;
    ComPtr<ITQCExplorerServices> services;
    ComPtr<IDispatch> pWorkspace;
    HRESULT hr = CoCreateInstance(CLSID_StandInWorkspace, nullptr, CLSCTX_INPROC_SERVER, IID_IStandInWorkspace,
                                  reinterpret_cast<void**>(workspace.Receive()));
    if (SUCCEEDED(hr)) hr = workspace->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pWorkspace.Receive()));
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER, IID_ITQCExplorerServices,
                              reinterpret_cast<void**>(services.Receive()));
    }
    if (FAILED(hr)) {
        out.Line(L"the registered libraries cannot be created: " + Hex(hr));
        return kFailed;
    }
    if (projectFile) {
        ScopedBstr path(projectFile);
        hr = workspace->put_ProjectFile(path.Get());
        if (FAILED(hr)) {
            ReportError(out, L"ProjectFile", hr);
            return kFailed;
        }
    }
    ScopedBstr planText(plan);
    hr = workspace->SetDialogPlan(planText.Get());
    if (FAILED(hr)) {
        ReportError(out, L"SetDialogPlan", hr);
        return kFailed;
    }

    Array ids, statuses;
    hr = byType ? services->DatasheetCreateByType(pWorkspace.Get(), &ids.a)
                : services->CreateDatasheetsByObject(pWorkspace.Get(), _wtol(argv[2]), &ids.a, &statuses.a);
    if (hr == E_NOTIMPL) {
        SetErrorInfo(0, nullptr);
        out.Line(std::wstring(member) + L": not available in this build");
        return kNotAvailable;
    }
    if (FAILED(hr)) {
        ReportError(out, member, hr);
        return kFailed;
    }

    out.Line(L"dialogs shown:");
    ScopedBstr dialogs;
    workspace->get_DialogLog(dialogs.Receive());
    out.Lines(TextOf(dialogs), L"   ");
    out.Line(std::wstring(member) + L" answered " + Hex(hr) + L"; documents obtained: " + Joined(ids.Values()) +
             (byType ? L"" : L"; statuses: " + Joined(statuses.Values())));
    out.Line(L"handed to DocumentHandler:");
    ScopedBstr handledText;
    workspace->get_HandledDocuments(handledText.Receive());
    const std::wstring handled = TextOf(handledText);
    out.Lines(handled, L"   ");
    out.Line(L"requests sent:");
    ScopedBstr log;
    workspace->get_RequestLog(log.Receive());
    out.Lines(TextOf(log), L"   ");

    for (LONG id : ids.Values()) {
        if (handled.find(L"DocumentId=" + std::to_wstring(id) + L" ") == std::wstring::npos) {
            out.Line(L"document " + std::to_wstring(id) + L" was not handed to DocumentHandler");
            return kFailed;
        }
    }
    return kDone;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (FAILED(CoInitialize(nullptr))) return kFailed;
    const int result = Run(argc, argv);
    CoUninitialize();
    return result;
}
