// Small helpers for tests of COM code: reference counts, BSTRs, the thread's
// error object, the service object under test.
#pragma once

#include "core/comptr.h"
#include "core/scopedbstr.h"
#include "tqcexplorerservices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// The reference count an object reports after one AddRef/Release pair.
ULONG RefCount(IUnknown* object);

std::wstring FromBstr(BSTR text);

// A BSTR [out] argument that starts as the text "sentinel". The callee
// overwrites it without freeing it, as [out] says, so this owns both the
// sentinel and whatever the callee wrote, and frees each exactly once.
class SentinelBstr
{
public:
    SentinelBstr();
    ~SentinelBstr();
    SentinelBstr(const SentinelBstr&) = delete;
    SentinelBstr& operator=(const SentinelBstr&) = delete;

    // The argument for the call: holds the sentinel again (what an earlier
    // call wrote is freed).
    BSTR* Out() noexcept;
    // The argument still holds the very sentinel, unchanged: not written.
    bool Untouched() const;
    BSTR Get() const noexcept { return m_value; }
    std::wstring Text() const { return FromBstr(m_value); }

private:
    void FreeWritten() noexcept;

    ScopedBstr m_sentinel;
    BSTR m_value;
};

// The thread's error object, taken (which clears it from the thread).
struct ErrorObject
{
    std::wstring description;
    std::wstring source;
    bool hasSource = false;
};
std::optional<ErrorObject> TakeErrorObject();

// Leaves an error object with this description and source on the thread.
void SetThreadError(const wchar_t* description, const wchar_t* source = nullptr);
void ClearThreadError();

// A new instance of the service class from the library linked into the test.
ComPtr<ITQCExplorerServices> NewServices();
// The class behind the interface, for its operations that are not on it.
TQCExplorerServices& ServicesClass(ITQCExplorerServices* services);

// Splits an error description at "\r\n".
std::vector<std::wstring> DescriptionLines(const std::wstring& description);

// The system's message for an HRESULT as the platform's message function
// gives it, asked for here directly, without its closing line break; for a
// code without a message, "Unknown error 0x" and the code in uppercase hex.
std::wstring SystemTextOf(HRESULT hr);

// Wide strings print readably in failure messages.
std::string Narrow(const std::wstring& text);
