// The process-wide diagnostic channel. Activities announce themselves, every
// composed error text is written, and raise and catch points name their source
// position. Clients never see trace text.
#pragma once

#include <cstddef>

// Output attached to the trace log: receives each written piece as one text.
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

    // The one instance, created thread-safely on first use.
    static CTraceLog& Instance();

    // Written only when `level` is above the threshold.
    void WriteLeveled(int level, TraceChannel channel, const wchar_t* text);
    // Not filtered; a null path writes nothing.
    void WritePosition(const wchar_t* path, int line, const wchar_t* text);

    // Replaces the attached output (null detaches it); returns the previous one.
    // Used by tests and diagnostics tools, never by the members.
    ITraceSink* AttachSink(ITraceSink* sink) noexcept;

    const wchar_t* Tag() const noexcept { return m_tag; }
    int Threshold() const noexcept { return m_threshold; }

private:
    CTraceLog() noexcept;
    void Put(const wchar_t* text);
    bool Listening() const { return m_sink && m_sink->Listening(); }

    int m_threshold;
    wchar_t m_tag[16];
    ITraceSink* m_sink;
};
