// The process-wide trace log: its fixed threshold and tag, the two kinds of
// line, each handed to the sink in one write, the order in which a failing
// member writes them, and sinks attached while other threads write.
#include "core/memberframe.h"
#include "support/membertest.h"
#include "support/tracerecorder.h"

#include <atomic>
#include <thread>

namespace {

const wchar_t kMember[] = L"TQCExplorerServices::GetUnitSets";

TEST(TraceLogTest, OneInstanceWithThresholdOneAndTheTag)
{
    // The join below comes before the pointer is read, so the other thread's write is complete and
    // visible when the addresses are compared.
    CTraceLog* fromOtherThread = nullptr;
    std::thread other([&] { fromOtherThread = &CTraceLog::Instance(); });
    other.join();
    EXPECT_EQ(&CTraceLog::Instance(), fromOtherThread);
    EXPECT_EQ(1, CTraceLog::Instance().Threshold());
    EXPECT_EQ(L"&TQCE&", std::wstring(CTraceLog::Instance().Tag()));
}

TEST(TraceLogTest, LeveledLinesAreWrittenOnlyAboveTheThreshold)
{
    struct Case
    {
        int level;
        TraceChannel channel;
        std::vector<std::wstring> writes;
    };
    // With a threshold of 1, level 1 is still silent and 2 is the first level written. The channel
    // sets the marker and the form: an Enter line adds parentheses to the name, an Error line does
    // not.
    const Case cases[] = {
        {-1, TraceChannel::Error, {}},
        {0, TraceChannel::Enter, {}},
        {1, TraceChannel::Error, {}},
        {2, TraceChannel::Enter, {L"&TQCE& >>>> Enter Name()\n"}},
        {3, TraceChannel::Error, {L"&TQCE& !!!! Name\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // A new recorder for each case starts with no pieces, so silence is distinguishable from
        // lines of an earlier case.
        TraceRecorder recorder;
        CTraceLog::Instance().WriteLeveled(c.level, c.channel, L"Name");
        EXPECT_EQ(c.writes, recorder.pieces);
    }
}

TEST(TraceLogTest, SourcePositionLinesAreNotFilteredAndNeedAPath)
{
    TraceRecorder recorder;
    // Without a path nothing is written, even though there is a message. A null message, by
    // contrast, still gives the position followed by an empty text. Neither position line carries
    // the tag.
    CTraceLog::Instance().WritePosition(nullptr, 12, L"!!!! TQComException Error !!!!");
    EXPECT_TRUE(recorder.pieces.empty());
    CTraceLog::Instance().WritePosition(L"core\\x.cpp", 12, L"~~~~ Caught TQComException ~~~~");
    CTraceLog::Instance().WritePosition(L"y.cpp", 3, nullptr);
    EXPECT_EQ((std::vector<std::wstring>{L"core\\x.cpp(12) : ~~~~ Caught TQComException ~~~~\n", L"y.cpp(3) : \n"}),
              recorder.pieces);
}

TEST(TraceLogTest, BeginWritesTheEnterLineOnlyAboveLevelOne)
{
    {
        // The recorder is declared before the activity and so outlives it, and the checks run
        // while the activity is still open.
        TraceRecorder recorder;
        CActivity activity;
        activity.Begin(kMember, 1);
        EXPECT_TRUE(recorder.pieces.empty());
    }
    {
        TraceRecorder recorder;
        CActivity activity;
        activity.Begin(kMember, 2);
        EXPECT_EQ(L"&TQCE& >>>> Enter TQCExplorerServices::GetUnitSets()\n", recorder.Text());
    }
    {
        TraceRecorder recorder;
        CActivity activity;
        // The level would be high enough here; it is the missing name that suppresses the line.
        activity.Begin(nullptr, 2);
        EXPECT_TRUE(recorder.pieces.empty());
    }
}

TEST(TraceLogTest, ARecorderPutsThePreviousSinkBack)
{
    TraceRecorder outer;
    {
        TraceRecorder inner;
        CTraceLog::Instance().WriteLeveled(3, TraceChannel::Error, L"to inner");
        EXPECT_EQ(L"&TQCE& !!!! to inner\n", inner.Text());
    }
    CTraceLog::Instance().WriteLeveled(3, TraceChannel::Error, L"to outer");
    // Comparing the whole text shows two things: the outer recorder is attached again after the
    // inner block, and it received nothing while the inner one was in place.
    EXPECT_EQ(L"&TQCE& !!!! to outer\n", outer.Text());
}

TEST(TraceLogTest, ALongLineIsOneWriteToo)
{
    // Two writes must give exactly two pieces, once with the long text as the message and once as
    // the path, so neither way of building a line may split it.
    const std::wstring text(3000, L'x');
    TraceRecorder recorder;
    CTraceLog::Instance().WriteLeveled(3, TraceChannel::Error, text.c_str());
    CTraceLog::Instance().WritePosition(text.c_str(), 7, L"!!!! Unhandled Exception !!!!");
    EXPECT_EQ((std::vector<std::wstring>{L"&TQCE& !!!! " + text + L"\n", text + L"(7) : !!!! Unhandled Exception !!!!\n"}),
              recorder.pieces);
}

// A sink for several writing threads that counts, without locking anything
// itself, writes that are not one whole line of theirs, writes that overlap
// another write, and writes after it was detached.
class LineCheckingSink final : public ITraceSink
{
public:
    void Write(const wchar_t* text, size_t length) override
    {
        // Each writer counts itself in on entry and out at the end. Any value other than 1 means
        // that another thread is inside at the same moment. The sink takes no lock, because a lock
        // here would hide the overlap it is meant to detect.
        if (++m_inside != 1) ++overlapping;
        if (detached) ++late;
        const std::wstring line(text, length);
        const std::wstring start = L"&TQCE& !!!! line of writer ";
        // A whole line has the expected start, and its first line break is its last character. Two
        // lines joined together have an earlier break, and a partial line has none.
        if (line.compare(0, start.size(), start) != 0 || line.find(L'\n') != line.size() - 1) ++broken;
        ++lines;
        --m_inside;
    }

    // The counters are atomic because the writing threads change them while the main thread reads
    // them.
    std::atomic<int> lines{0};
    std::atomic<int> broken{0};
    std::atomic<int> overlapping{0};
    std::atomic<int> late{0};
    // True until the test attaches the sink, so a write to a sink that was not yet in use also
    // counts as late.
    std::atomic<bool> detached{true};

private:
    std::atomic<int> m_inside{0};
};

TEST(TraceLogTest, ThreadsWriteWholeLinesWhileSinksAreSwapped)
{
    CTraceLog& log = CTraceLog::Instance();
    LineCheckingSink sinks[2];
    // Has to happen before the sink is attached, or the first line to arrive would be counted as
    // late.
    sinks[0].detached = false;
    ITraceSink* const previous = log.AttachSink(&sinks[0]);

    const int kWriters = 4;
    std::atomic<bool> stop{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        // The writer number is captured by value because the loop variable changes and goes away.
        // The other variables are captured by reference and stay valid because all threads are
        // joined before the test ends.
        writers.emplace_back([&log, &stop, &finished, writer] {
            const std::wstring text = L"line of writer " + std::to_wstring(writer);
            // The upper limit ends a writer even if stop is never set. The finished count then
            // lets the swapping loop stop waiting for lines that no longer come.
            for (int i = 0; i < 1000000 && !stop; ++i) log.WriteLeveled(3, TraceChannel::Error, text.c_str());
            ++finished;
        });
    }
    // Each swap waits for no write to be under way: the sink just detached
    // receives nothing more. The next swap comes once the new sink has lines.
    for (int swap = 1; swap <= 500; ++swap) {
        // Odd swaps move from sink 0 to sink 1 and even ones move back, so next is always the sink
        // not currently attached.
        LineCheckingSink& next = sinks[swap % 2];
        LineCheckingSink& current = sinks[(swap + 1) % 2];
        // The order of these steps carries the check. The count is read and the new sink marked as
        // attached before it can receive anything, and the old one is marked detached only after
        // AttachSink returns. A line that still reaches the old sink after that is counted as
        // late.
        const int before = next.lines;
        next.detached = false;
        log.AttachSink(&next);
        current.detached = true;
        while (next.lines == before && finished < kWriters) std::this_thread::yield();
    }
    stop = true;
    for (std::thread& writer : writers) writer.join();
    // The sinks are local, so the previous sink must be back in the log before they are destroyed.
    log.AttachSink(previous);

    for (const LineCheckingSink& sink : sinks) {
        EXPECT_GT(sink.lines, 0);
        EXPECT_EQ(0, sink.broken);
        EXPECT_EQ(0, sink.overlapping);
        EXPECT_EQ(0, sink.late);
    }
}

class MemberTraceTest : public MemberTest {};

TEST_F(MemberTraceTest, AMemberFailingAtItsFirstCallWritesFourLinesInOrder)
{
    const HRESULT failure = static_cast<HRESULT>(0x80040154L);
    // CreateServiceCall is the first recorded step of the member, so the log holds the lines of
    // the failure and nothing from earlier calls.
    workspace->FailOperation(L"CreateServiceCall", failure, InjectedError{L"Service is down", L"TQDBExplorerSvcs"});
    TraceRecorder recorder;
    ScopedBstr sets;
    EXPECT_EQ(failure, services->GetUnitSets(workspace->Dispatch(), sets.Receive()));

    const auto lines = recorder.Lines();
    // Stops the test on any other count, because the checks below use fixed indexes. The order is
    // the reported error with its source, the position of the check, the member's own element
    // without a source, and the position of the catch.
    ASSERT_EQ(4u, lines.size()) << Narrow(recorder.Text());
    EXPECT_EQ(L"&TQCE& !!!! <TQError Desc=\"Service is down\" Src=\"TQDBExplorerSvcs\" HR=\"0x80040154\" />\n",
              lines[0]);
    // Only the ends and the file names of position lines are compared, so edits that shift the
    // source lines do not break the test.
    EXPECT_NE(std::wstring::npos, lines[1].find(L") : !!!! TQComException Error !!!!\n")) << Narrow(lines[1]);
    EXPECT_NE(std::wstring::npos, lines[1].find(L"dataservicecall.cpp(")) << "the position of the failing check";
    EXPECT_EQ(L"&TQCE& !!!! <TQError Desc=\"Service is down\" HR=\"0x80040154\" />\n", lines[2]);
    EXPECT_NE(std::wstring::npos, lines[3].find(L") : ~~~~ Caught TQComException ~~~~\n")) << Narrow(lines[3]);
    EXPECT_NE(std::wstring::npos, lines[3].find(L"memberframe.h(")) << "the position of the catch";
    // The member's enter line is absent, because it begins at a level that does not pass the
    // threshold.
    EXPECT_EQ(std::wstring::npos, recorder.Text().find(L"Enter"));
    EXPECT_EQ(lines, recorder.pieces) << "each line is handed over in one write";
}

TEST_F(MemberTraceTest, AnExceptionOfAnotherKindWritesTheUnhandledLine)
{
    TraceRecorder recorder;
    // An int stands for any exception that is not a TQComException. RunMember must not let it out
    // and turns it into E_UNEXPECTED.
    const HRESULT hr = RunMember(kMember, [](CActivity&) { throw 7; });
    EXPECT_EQ(E_UNEXPECTED, hr);
    const auto lines = recorder.Lines();
    // Guards the index below. Later lines are left open, since only the first one is fixed by this
    // test.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::wstring::npos, lines[0].find(L"memberframe.h(")) << Narrow(lines[0]);
    EXPECT_NE(std::wstring::npos, lines[0].find(L") : !!!! Unhandled Exception !!!!\n")) << Narrow(lines[0]);
}

} // namespace
