// The process-wide trace log: its fixed threshold and tag, the two kinds of
// line, and the order in which a failing member writes them.
#include "core/memberframe.h"
#include "support/membertest.h"
#include "support/tracerecorder.h"

#include <thread>

namespace {

const wchar_t kMember[] = L"TQCExplorerServices::GetUnitSets";

TEST(TraceLogTest, OneInstanceWithThresholdOneAndTheTag)
{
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
        std::vector<std::wstring> pieces;
    };
    const Case cases[] = {
        {-1, TraceChannel::Error, {}},
        {0, TraceChannel::Enter, {}},
        {1, TraceChannel::Error, {}},
        {2, TraceChannel::Enter, {L"&TQCE&", L" >>>> Enter ", L"Name", L"()\n"}},
        {3, TraceChannel::Error, {L"&TQCE&", L" !!!! ", L"Name", L"\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TraceRecorder recorder;
        CTraceLog::Instance().WriteLeveled(c.level, c.channel, L"Name");
        EXPECT_EQ(c.pieces, recorder.pieces);
    }
}

TEST(TraceLogTest, SourcePositionLinesAreNotFilteredAndNeedAPath)
{
    TraceRecorder recorder;
    CTraceLog::Instance().WritePosition(nullptr, 12, L"!!!! TQComException Error !!!!");
    EXPECT_TRUE(recorder.pieces.empty());
    CTraceLog::Instance().WritePosition(L"core\\x.cpp", 12, L"~~~~ Caught TQComException ~~~~");
    CTraceLog::Instance().WritePosition(L"y.cpp", 3, nullptr);
    EXPECT_EQ(L"core\\x.cpp(12) : ~~~~ Caught TQComException ~~~~\ny.cpp(3) : \n", recorder.Text());
}

TEST(TraceLogTest, BeginWritesTheEnterLineOnlyAboveLevelOne)
{
    {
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
    EXPECT_EQ(L"&TQCE& !!!! to outer\n", outer.Text());
}

class MemberTraceTest : public MemberTest {};

TEST_F(MemberTraceTest, AMemberFailingAtItsFirstCallWritesFourLinesInOrder)
{
    const HRESULT failure = static_cast<HRESULT>(0x80040154L);
    workspace->FailOperation(L"CreateServiceCall", failure, InjectedError{L"Service is down", L"TQDBExplorerSvcs"});
    TraceRecorder recorder;
    ScopedBstr sets;
    EXPECT_EQ(failure, services->GetUnitSets(workspace->Dispatch(), sets.Receive()));

    const auto lines = recorder.Lines();
    ASSERT_EQ(4u, lines.size()) << Narrow(recorder.Text());
    EXPECT_EQ(L"&TQCE& !!!! <TQError Desc=\"Service is down\" Src=\"TQDBExplorerSvcs\" HR=\"0x80040154\" />\n",
              lines[0]);
    EXPECT_NE(std::wstring::npos, lines[1].find(L") : !!!! TQComException Error !!!!\n")) << Narrow(lines[1]);
    EXPECT_NE(std::wstring::npos, lines[1].find(L"dataservicecall.cpp(")) << "the position of the failing check";
    EXPECT_EQ(L"&TQCE& !!!! <TQError Desc=\"Service is down\" HR=\"0x80040154\" />\n", lines[2]);
    EXPECT_NE(std::wstring::npos, lines[3].find(L") : ~~~~ Caught TQComException ~~~~\n")) << Narrow(lines[3]);
    EXPECT_NE(std::wstring::npos, lines[3].find(L"memberframe.h(")) << "the position of the catch";
    EXPECT_EQ(std::wstring::npos, recorder.Text().find(L"Enter"));
    // Each piece is handed over on its own.
    ASSERT_GE(recorder.pieces.size(), 4u);
    EXPECT_EQ(L"&TQCE&", recorder.pieces[0]);
    EXPECT_EQ(L" !!!! ", recorder.pieces[1]);
}

TEST_F(MemberTraceTest, AnExceptionOfAnotherKindWritesTheUnhandledLine)
{
    TraceRecorder recorder;
    const HRESULT hr = RunMember(kMember, [](CActivity&) { throw 7; });
    EXPECT_EQ(E_UNEXPECTED, hr);
    const auto lines = recorder.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::wstring::npos, lines[0].find(L"memberframe.h(")) << Narrow(lines[0]);
    EXPECT_NE(std::wstring::npos, lines[0].find(L") : !!!! Unhandled Exception !!!!\n")) << Narrow(lines[0]);
}

} // namespace
