// A client that never reads the error object leaves each failure's object on
// the thread. An outside call that fails later and sets none of its own must
// not hand that object back as its error: the description stays the size of
// one failure's, however many failures went before, and memory stays flat.
// What an outside component left on the thread is still taken, and so is
// what an inner member has just published for the member that called it.
#include "core/memberframe.h"
#include "support/comtest.h"
#include "support/processmemory.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const wchar_t kMember[] = L"TQCExplorerServices::GetUnitSets";
const wchar_t kInner[] = L"TQCExplorerServices::NewDataServiceCall";
const HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154L);

// A member whose one outside call fails and leaves no error object.
HRESULT FailingMember()
{
    return RunMember(kMember, [](CActivity& a) { TQ_CHECK(a, kClassNotRegistered); });
}

class LeftErrorObjectTest : public testing::Test
{
protected:
    void SetUp() override { ClearThreadError(); }
    void TearDown() override { ClearThreadError(); }

    // The description of one failure on a thread that held nothing.
    static std::wstring OneFailure()
    {
        ClearThreadError();
        EXPECT_EQ(kClassNotRegistered, FailingMember());
        const auto error = TakeErrorObject();
        return error ? error->description : L"(none)";
    }
};

// 10,000 failures in a row, none of their objects taken: the last call's
// description is exactly the first's, and memory after the first thousand
// grows by less than 256 KB over the other nine thousand (each failure
// wrapping the one before grows it by megabytes).
TEST_F(LeftErrorObjectTest, FailuresWhoseObjectsAreNeverTakenStayTheSizeOfOne)
{
    const std::wstring first = OneFailure();
    ASSERT_EQ(2u, static_cast<size_t>(std::count(first.begin(), first.end(), L'\n')) + 1) << Narrow(first);
    const int kCalls = 10000;
    const int kWarmUp = 1000;
    SIZE_T warm = 0;
    for (int i = 0; i < kCalls; ++i) {
        if (i == kWarmUp) warm = CommittedPrivateBytes();
        ASSERT_EQ(kClassNotRegistered, FailingMember()) << "call " << i;
    }
    const SIZE_T after = CommittedPrivateBytes();
    const auto last = TakeErrorObject();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(first, last->description) << last->description.size() << " characters against " << first.size() << ": "
                                        << Narrow(last->description.substr(0, 300));
    EXPECT_EQ(kMember, last->source);
    EXPECT_LT(after, warm + 256 * 1024) << "grew from " << warm << " to " << after << " bytes";
    std::printf("[ figures  ] last description %zu characters, first %zu; private memory %zu bytes after %d calls, "
                "%zu after %d\n",
                last->description.size(), first.size(), static_cast<size_t>(warm), kWarmUp, static_cast<size_t>(after),
                kCalls);
}

// What an outside component left on the thread, even long before, is still
// the failing call's error; so is one it left over an object of ours that
// was never taken.
TEST_F(LeftErrorObjectTest, AnOutsideComponentsObjectIsStillTaken)
{
    const std::wstring foreignElement = L"<TQError Desc=\"Left by the service\" Src=\"TQDBExplorerSvcs\" HR=\"0x80040154\" />";
    const std::wstring expected = L"<TQError Desc=\"Left by the service\" HR=\"0x80040154\" />\r\n" + foreignElement;
    {
        SCOPED_TRACE("on a thread that held nothing of ours");
        SetThreadError(L"Left by the service", L"TQDBExplorerSvcs");
        EXPECT_EQ(kClassNotRegistered, FailingMember());
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(expected, error->description) << Narrow(error->description);
    }
    {
        SCOPED_TRACE("over a failure of ours that was never taken");
        EXPECT_EQ(kClassNotRegistered, FailingMember());
        SetThreadError(L"Left by the service", L"TQDBExplorerSvcs");
        EXPECT_EQ(kClassNotRegistered, FailingMember());
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(expected, error->description) << Narrow(error->description);
    }
}

// An inner member publishes its object for the member that called it, which
// wraps it; an object of ours left over from an earlier call is taken by
// neither, not even when the client took it and set it on the thread again.
TEST_F(LeftErrorObjectTest, AnInnerMembersObjectIsTakenAndAnEarlierOneIsNot)
{
    const std::wstring one = OneFailure();
    const std::wstring system = one.substr(0, one.find(L"\r\n"));
    EXPECT_EQ(kClassNotRegistered, FailingMember()); // left on the thread
    const HRESULT hr = RunMember(kMember, [](CActivity& a) {
        TQ_CHECK(a, RunMember(kInner, [](CActivity& b) { TQ_CHECK(b, kClassNotRegistered); }));
    });
    EXPECT_EQ(kClassNotRegistered, hr);
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    // Our headline, the inner member's headline, its element: no fourth line
    // from the failure before.
    EXPECT_EQ(system + L"\r\n" + one, error->description) << Narrow(error->description);

    EXPECT_EQ(kClassNotRegistered, FailingMember());
    ComPtr<IErrorInfo> taken;
    ASSERT_EQ(S_OK, GetErrorInfo(0, taken.Receive()));
    ASSERT_EQ(S_OK, SetErrorInfo(0, taken.Get()));
    EXPECT_EQ(kClassNotRegistered, FailingMember());
    const auto wrapped = TakeErrorObject();
    ASSERT_TRUE(wrapped.has_value());
    EXPECT_EQ(one, wrapped->description) << Narrow(wrapped->description);
}

} // namespace
