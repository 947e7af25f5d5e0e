// A trace output for tests: attached to the process-wide trace log for its
// lifetime, it records every written piece; the previous output comes back
// when it goes.
#pragma once

#include "core/tracelog.h"

#include <string>
#include <vector>

class TraceRecorder final : public ITraceSink
{
public:
    TraceRecorder() : m_previous(CTraceLog::Instance().AttachSink(this)) {}
    ~TraceRecorder() { CTraceLog::Instance().AttachSink(m_previous); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    void Write(const wchar_t* text, size_t length) override { pieces.emplace_back(text, length); }

    // Everything written, in order.
    std::wstring Text() const
    {
        std::wstring text;
        for (const std::wstring& piece : pieces) text += piece;
        return text;
    }
    // The written text split after each line feed (each line keeps its "\n").
    std::vector<std::wstring> Lines() const
    {
        std::vector<std::wstring> lines;
        const std::wstring text = Text();
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find(L'\n', start);
            const size_t stop = end == std::wstring::npos ? text.size() : end + 1;
            lines.push_back(text.substr(start, stop - start));
            start = stop;
        }
        return lines;
    }

    std::vector<std::wstring> pieces;

private:
    ITraceSink* m_previous;
};
