#include "tracelog.h"

#include "numbertext.h"
#include "textbuffer.h"

#include <cwchar>
#include <new>

namespace {

// Hands trace text to an attached debugger; nothing is formatted or sent when
// no debugger listens, so the failure path stays cheap.
class CDebuggerSink final : public ITraceSink
{
public:
    void Write(const wchar_t* text, size_t) override { OutputDebugStringW(text); }
    bool Listening() const override { return IsDebuggerPresent() != FALSE; }
};

constinit CDebuggerSink g_debuggerSink;

// Holds an SRW lock exclusively for a scope.
class CExclusiveLockScope
{
public:
    explicit CExclusiveLockScope(SRWLOCK& lock) noexcept : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~CExclusiveLockScope() { ReleaseSRWLockExclusive(&m_lock); }
    CExclusiveLockScope(const CExclusiveLockScope&) = delete;
    CExclusiveLockScope& operator=(const CExclusiveLockScope&) = delete;

private:
    SRWLOCK& m_lock;
};

// Room for the usual line without touching the heap.
const size_t kLineStorage = 512;

} // namespace

constexpr CTraceLog::CTraceLog() noexcept : m_threshold(kThreshold), m_tag{L"&TQCE&"}, m_sink(&g_debuggerSink) {}

constinit CTraceLog CTraceLog::s_instance;

ITraceSink* CTraceLog::AttachSink(ITraceSink* sink) noexcept
{
    CExclusiveLockScope scope(m_lock);
    ITraceSink* previous = m_sink;
    m_sink = sink;
    return previous;
}

template <class Compose>
void CTraceLog::WriteLine(Compose compose) noexcept
{
    // Without a sink the line is simply discarded.
    CExclusiveLockScope scope(m_lock);
    if (!m_sink || !m_sink->Listening()) return;
    try {
        CStackTextBuffer<kLineStorage> line;
        compose(line);
        m_sink->Write(line.Text(), line.Length());
    } catch (const std::bad_alloc&) {
    }
}

void CTraceLog::WriteLeveled(int level, TraceChannel channel, const wchar_t* text) noexcept
{
    if (level <= m_threshold) return;
    WriteLine([&](CTextBuffer& line) {
        line.Append(m_tag);
        line.Append(channel == TraceChannel::Enter ? L" >>>> Enter " : L" !!!! ");
        line.Append(text ? text : L"");
        line.Append(channel == TraceChannel::Enter ? L"()\n" : L"\n");
    });
}

void CTraceLog::WritePosition(const wchar_t* path, int line, const wchar_t* text) noexcept
{
    if (!path) return;
    WriteLine([&](CTextBuffer& out) {
        wchar_t number[16];
        DecimalText(number, line);
        out.Append(path);
        out.Append(L"(");
        out.Append(number);
        out.Append(L") : ");
        if (text) out.Append(text);
        out.Append(L"\n");
    });
}
