// The process-wide diagnostic channel. Activities announce themselves, every
// composed error text is written, and raise and catch points name their source
// position. Clients never see trace text.
#pragma once

#include <windows.h>

#include <cstddef>

// Output attached to the trace log: receives each line, line feed included,
// as one text, from one thread at a time.
class ITraceSink
{
public:
    virtual void Write(const wchar_t* text, size_t length) = 0;
    // False while nobody would see the text: the line is then not composed.
    virtual bool Listening() const { return true; }

protected:
    ~ITraceSink() = default;
};

enum class TraceChannel
{
    Enter,
    Error
};

class CTraceLog
{
public:
    static const int kThreshold = 1;
    static const int kErrorLevel = 3;

    // The one instance. It is constant-initialised, so it exists before any
    // code runs, in every thread, without a guarded first use (whose guard
    // would allocate, see mingwruntime.h) and without anything to fail.
    static CTraceLog& Instance() noexcept { return s_instance; }

    // Written only when `level` is above the threshold. A line that cannot
    // be composed for want of memory is lost; the caller's work goes on.
    void WriteLeveled(int level, TraceChannel channel, const wchar_t* text) noexcept;
    // Not filtered; a null path writes nothing.
    void WritePosition(const wchar_t* path, int line, const wchar_t* text) noexcept;

    // Replaces the attached output (null detaches it); returns the previous
    // one, which no thread is writing to any more once this returns.
    // Used by tests and diagnostics tools, never by the members.
    ITraceSink* AttachSink(ITraceSink* sink) noexcept;

    const wchar_t* Tag() const noexcept { return m_tag; }
    int Threshold() const noexcept { return m_threshold; }

private:
    constexpr CTraceLog() noexcept;
    // Composes one line with `compose` and hands it to the sink in one write,
    // under the lock that also guards attaching.
    template <class Compose>
    void WriteLine(Compose compose) noexcept;

    int m_threshold;
    wchar_t m_tag[16];
    ITraceSink* m_sink;
    SRWLOCK m_lock = SRWLOCK_INIT;

    static CTraceLog s_instance;
};
