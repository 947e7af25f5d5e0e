/*
 * Supports COM tests by converting BSTRs, taking and planting the thread's error object, and
 * creating the service object. The error object is state shared by all code on the thread:
 * SetThreadError replaces it, TakeErrorObject reads and removes it, and ClearThreadError drops it,
 * so a test should clear what it does not check. SentinelBstr shows whether a callee wrote its
 * [out] argument by comparing it with a known string.
 */
#include "comtest.h"

#include <cwchar>

ULONG RefCount(IUnknown* object)
{
    // A count of 1 goes to 2 and back, and Release reports the 1. The caller must hold a
    // reference, or Release could destroy the object.
    object->AddRef();
    return object->Release();
}

std::wstring FromBstr(BSTR text)
{
    // The stored length keeps embedded null characters that a plain pointer constructor would cut
    // off.
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

SentinelBstr::SentinelBstr() : m_sentinel(L"sentinel"), m_value(m_sentinel.Get()) {}

SentinelBstr::~SentinelBstr()
{
    FreeWritten();
}

BSTR* SentinelBstr::Out() noexcept
{
    // Frees the earlier result before the pointer to it is overwritten, which would leak it.
    FreeWritten();
    m_value = m_sentinel.Get();
    return &m_value;
}

bool SentinelBstr::Untouched() const
{
    // The pointer shows replacement; the text also catches a callee that wrote into the sentinel's
    // own buffer.
    return m_value == m_sentinel.Get() && FromBstr(m_value) == L"sentinel";
}

void SentinelBstr::FreeWritten() noexcept
{
    // The sentinel belongs to m_sentinel, so freeing it here would free it twice. A null written
    // by the callee is fine for SysFreeString.
    if (m_value != m_sentinel.Get()) SysFreeString(m_value);
}

std::optional<ErrorObject> TakeErrorObject()
{
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.Receive()) != S_OK || !info) return std::nullopt;
    ErrorObject error;
    ScopedBstr description;
    ScopedBstr source;
    info->GetDescription(description.Receive());
    info->GetSource(source.Receive());
    error.description = FromBstr(description.Get());
    error.source = FromBstr(source.Get());
    // Keeps a source that was never set apart from an empty one, which look alike as std::wstring.
    error.hasSource = source.Get() != nullptr;
    return error;
}

void SetThreadError(const wchar_t* description, const wchar_t* source)
{
    ComPtr<ICreateErrorInfo> created;
    ASSERT_EQ(S_OK, CreateErrorInfo(created.Receive()));
    if (description) created->SetDescription(const_cast<LPOLESTR>(description));
    if (source) created->SetSource(const_cast<LPOLESTR>(source));
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(S_OK, info.QueryFrom(created.Get()));
    SetErrorInfo(0, info.Get());
}

void ClearThreadError()
{
    SetErrorInfo(0, nullptr);
}

ComPtr<ITQCExplorerServices> NewServices()
{
    ComPtr<ITQCExplorerServices> services;
    EXPECT_EQ(S_OK, CComObject<TQCExplorerServices>::CreateInstance(IID_ITQCExplorerServices,
                                                                      reinterpret_cast<void**>(services.Receive())));
    return services;
}

TQCExplorerServices& ServicesClass(ITQCExplorerServices* services)
{
    // Valid only for a pointer to this very class, not for a proxy or another implementation. The
    // reference adds no count, so the caller must keep the interface alive.
    return *static_cast<TQCExplorerServices*>(services);
}

std::vector<std::wstring> DescriptionLines(const std::wstring& description)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = description.find(L"\r\n", start);
        // "a\r\nb" gives "a" and "b". An empty description gives one empty line, and a closing
        // "\r\n" adds an empty last line.
        lines.push_back(description.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) return lines;
        start = end + 2;
    }
}

std::wstring SystemTextOf(HRESULT hr)
{
    wchar_t text[512];
    // Inserts are ignored because no arguments are passed for placeholders such as %1.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(hr), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 512,
                                        nullptr);
    if (length == 0 || length >= 512) {
        wchar_t unknown[64];
        swprintf(unknown, 64, L"Unknown error 0x%lX", static_cast<unsigned long>(hr));
        return unknown;
    }
    std::wstring message(text, length);
    if (message.size() > 1 && message.back() == L'\n') {
        message.pop_back();
        if (!message.empty() && message.back() == L'\r') message.pop_back();
    }
    return message;
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    // Keeps codes 32 to 126; anything else, line breaks included, becomes '?'.
    for (wchar_t c : text) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    return out;
}
