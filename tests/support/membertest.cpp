#include "membertest.h"

#include "mallocspy.h"

Steps Join(std::initializer_list<Steps> parts)
{
    Steps joined;
    for (const Steps& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

void ExpectRecords(const Steps& expected, const Steps& actual)
{
    std::string want;
    std::string got;
    for (const auto& step : expected) want += "  " + Narrow(step) + "\n";
    for (const auto& step : actual) got += "  " + Narrow(step) + "\n";
    EXPECT_EQ(want, got);
}

void MemberTest::SetUp()
{
    ClearThreadError();
    // The baseline is taken before the service and the workspace exist, so blocks they leave
    // behind show up in TearDown.
    m_taskBlocksBefore = LiveTaskBlocks();
    services = NewServices();
    workspace = std::make_unique<RecordingWorkspace>();
}

void MemberTest::TearDown()
{
    services.Reset();
    workspace.reset();
    // An error object still on the thread could hold strings of its own, so it goes before the
    // blocks are counted.
    ClearThreadError();
    EXPECT_EQ(0, LiveTestObjects()) << "a test double was not released";
    EXPECT_EQ(m_taskBlocksBefore, LiveTaskBlocks()) << "BSTRs or SAFEARRAYs were not freed";
}

namespace {

// The records with the request text replaced by "SetRequestXml(<request>)"
// where the expected steps hold that placeholder.
Steps WithPlaceholdersOf(const Steps& expected, Steps records)
{
    // Steps are matched by position, and surplus records stay as they are so that the comparison
    // still shows them.
    for (size_t i = 0; i < expected.size() && i < records.size(); ++i) {
        if (expected[i] == kRequestPlaceholder && records[i].rfind(L"SetRequestXml(", 0) == 0) {
            records[i] = kRequestPlaceholder;
        }
    }
    return records;
}

} // namespace

void RunFaultSweep(const SweepCase& sweep)
{
    ASSERT_FALSE(sweep.steps.empty());
    const HRESULT injected = static_cast<HRESULT>(0x80040154L);
    // The caller may hold doubles of its own, such as the fixture's workspace, so the sweep
    // compares with this count and not with zero.
    const int liveBefore = LiveTestObjects();
    for (size_t step = 0; step < sweep.steps.size(); ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step) + ": " + Narrow(sweep.steps[step]));
        ClearThreadError();
        {
            // A new workspace restarts the step index at 0, and the inner block destroys it before
            // the live count is checked below.
            ComPtr<ITQCExplorerServices> services = NewServices();
            RecordingWorkspace workspace;
            if (sweep.prepare) sweep.prepare(workspace);
            const std::wstring description = L"injected failure at step " + std::to_wstring(step);
            workspace.FailAt({step, injected, InjectedError{description, L"RecordingService"}});

            bool untouched = false;
            const HRESULT hr = sweep.call(services.Get(), workspace.Dispatch(), untouched);
            EXPECT_EQ(injected, hr);
            // The failing step is itself recorded, hence the + 1: a failure at step 2 expects the
            // first three records and nothing after them.
            const Steps made(sweep.steps.begin(), sweep.steps.begin() + static_cast<Steps::difference_type>(step) + 1);
            ExpectRecords(made, WithPlaceholdersOf(made, workspace.Records()));
            EXPECT_TRUE(untouched) << "the result was written on a failure";
            const auto error = TakeErrorObject();
            // ASSERT_TRUE leaves the function on failure, which ends the sweep and keeps the empty
            // optional from being dereferenced.
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(sweep.activity, error->source);
            EXPECT_NE(std::wstring::npos, error->description.find(description)) << Narrow(error->description);
        }
        EXPECT_EQ(liveBefore, LiveTestObjects()) << "a test double was not released";
    }
}
