// errorbox.cpp: the error box.
#include "errorbox.h"

#include <stdio.h>

namespace {

// Turns a CallFailure into a one-line summary or a full text, which ShowFailure puts in a modal
// box; both forms write the HRESULT as eight hex digits, so E_FAIL reads 0x80004005.
std::wstring Hex(HRESULT hr)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

} // namespace

std::wstring FailureText(const CallFailure& failure)
{
    std::wstring text = failure.member + L" failed: HRESULT " + Hex(failure.hr) + L"\r\n";
    // With neither a source nor lines there is nothing more to print, so the text says so and
    // ends.
    if (failure.source.empty() && failure.lines.empty()) return text + L"No error object was reported.";
    text += L"Source: " + failure.source + L"\r\n";
    for (const std::wstring& line : failure.lines) text += L"\r\n" + line;
    return text;
}

std::wstring FailureSummary(const CallFailure& failure)
{
    return failure.member + L" failed: " + Hex(failure.hr);
}

void ShowFailure(HWND owner, const CallFailure& failure)
{
    const std::wstring title = L"TQExplorer: " + failure.member + L" failed";
    MessageBoxW(owner, FailureText(failure).c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}
