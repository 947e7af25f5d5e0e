#include "tracelog.h"

#include "numbertext.h"

#include <windows.h>

#include <cwchar>

namespace {

// Hands trace text to an attached debugger; nothing is formatted or sent when
// no debugger listens, so the failure path stays cheap.
class CDebuggerSink final : public ITraceSink
{
public:
    void Write(const wchar_t* text, size_t) override { OutputDebugStringW(text); }
    bool Listening() const override { return IsDebuggerPresent() != FALSE; }
};

CDebuggerSink g_debuggerSink;

} // namespace

CTraceLog& CTraceLog::Instance()
{
    static CTraceLog instance;
    return instance;
}

CTraceLog::CTraceLog() noexcept : m_threshold(kThreshold), m_sink(&g_debuggerSink)
{
    wcsncpy(m_tag, L"&TQCE&", 15);
    m_tag[15] = L'\0';
}

ITraceSink* CTraceLog::AttachSink(ITraceSink* sink) noexcept
{
    ITraceSink* previous = m_sink;
    m_sink = sink;
    return previous;
}

void CTraceLog::Put(const wchar_t* text)
{
    // Without a sink the text is simply discarded.
    if (m_sink) m_sink->Write(text, wcslen(text));
}

void CTraceLog::WriteLeveled(int level, TraceChannel channel, const wchar_t* text)
{
    if (level <= m_threshold || !Listening()) return;
    Put(m_tag);
    if (channel == TraceChannel::Enter) {
        Put(L" >>>> Enter ");
        Put(text ? text : L"");
        Put(L"()\n");
    } else {
        Put(L" !!!! ");
        Put(text ? text : L"");
        Put(L"\n");
    }
}

void CTraceLog::WritePosition(const wchar_t* path, int line, const wchar_t* text)
{
    if (!path || !Listening()) return;
    wchar_t number[16];
    DecimalText(number, line);
    Put(path);
    Put(L"(");
    Put(number);
    Put(L") : ");
    if (text) Put(text);
    Put(L"\n");
}
