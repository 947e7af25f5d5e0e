// The cost of the member frame around the outside calls of GetUnitSets.
#include "barecalls.h"
#include "benchmark.h"
#include "support/lightworkspace.h"

#include "core/comptr.h"
#include "core/mingwruntime.h"
#include "core/tracelog.h"
#include "tqcexplorerservices.h"

namespace {

const long kIterations = 200000;

// A trace output that takes every piece and keeps nothing.
class DiscardingSink final : public ITraceSink
{
public:
    void Write(const wchar_t*, size_t length) override { written += length; }
    size_t written = 0;
};

// Takes the thread's error object and lets it go.
void TakeErrorInfo()
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) info->Release();
}

// The baseline of the failure figure: one error object made, set and taken.
void ErrorRound()
{
    ICreateErrorInfo* created = nullptr;
    CreateErrorInfo(&created);
    created->SetDescription(const_cast<LPOLESTR>(L"The data service failed"));
    IErrorInfo* info = nullptr;
    created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    SetErrorInfo(0, info);
    info->Release();
    created->Release();
    TakeErrorInfo();
}

// Makes an error object with a description and a source and sets it on the
// thread, as every publication must.
void PublishText(const wchar_t* description, const wchar_t* source)
{
    ICreateErrorInfo* created = nullptr;
    CreateErrorInfo(&created);
    created->SetSource(const_cast<LPOLESTR>(source));
    created->SetDescription(const_cast<LPOLESTR>(description));
    IErrorInfo* info = nullptr;
    created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    SetErrorInfo(0, info);
    info->Release();
    created->Release();
}

const wchar_t kInnerElement[] = L"<TQError Desc=\"The data service is busy\" HR=\"0x80040154\" />";
const wchar_t kTwoLines[] = L"<TQError Desc=\"The data service is busy\" HR=\"0x80040154\" />\r\n"
                            L"<TQError Desc=\"The data service is busy\" HR=\"0x80040154\" />";

struct ThrownFailure
{
    HRESULT hr;
    ComPtr<IErrorInfo> errorInfo;
    int level;
    const wchar_t* name;
};

// Throws as the library does: the exception is built from a holder in a
// frame further up, so no frame between the throw and the catch has a
// destructor to run.
__attribute__((noipa)) void ThrowFailure(const ComPtr<IErrorInfo>& held)
{
    throw ThrownFailure{static_cast<HRESULT>(0x80040154L), held, 1, L"TQCExplorerServices::GetUnitSets"};
}

// The same throw, passing one frame that has a destructor to run on the way
// to the catch.
__attribute__((noipa)) void ThrowPastCleanup(const ComPtr<IErrorInfo>& held)
{
    ComPtr<IErrorInfo> copy(held);
    ThrowFailure(copy);
}

// One throw and catch of a failure holding `info`; the holder lives in the
// catching frame, where its destructor costs the unwinding nothing. None of
// the three is inlined or tailored to its arguments, as the library's
// throw is compiled apart from its catch.
template <void (*Throw)(const ComPtr<IErrorInfo>&)>
__attribute__((noipa)) HRESULT CatchFailure(IErrorInfo* info) noexcept
{
    const ComPtr<IErrorInfo> held(info);
    try {
        Throw(held);
    } catch (ThrownFailure& failure) {
        return failure.hr;
    }
    return S_OK;
}

void ThrowAndCatch()
{
    CatchFailure<ThrowFailure>(nullptr);
}

void ThrowPastCleanupAndCatch()
{
    CatchFailure<ThrowPastCleanup>(nullptr);
}

void PublishTwoLines()
{
    PublishText(kTwoLines, L"TQCExplorerServices::GetUnitSets");
    TakeErrorInfo();
}

// What a GetUnitSets that fails at Execute must do after it, with no
// composition around it: the service's error object taken and read, the
// inner element and the two-line description published, one exception
// thrown and caught, and the result set on the thread.
void RequiredFailureSteps()
{
    IErrorInfo* serviceError = nullptr;
    GetErrorInfo(0, &serviceError);
    BSTR description = nullptr;
    BSTR source = nullptr;
    serviceError->GetDescription(&description);
    serviceError->GetSource(&source);
    PublishText(kInnerElement, source ? source : L"");
    PublishText(kTwoLines, L"TQCExplorerServices::GetUnitSets");
    IErrorInfo* published = nullptr;
    GetErrorInfo(0, &published);
    CatchFailure<ThrowFailure>(published);
    SetErrorInfo(0, published);
    published->Release();
    SysFreeString(source);
    SysFreeString(description);
    serviceError->Release();
}

} // namespace

TQ_BENCHMARK(frame_getunitsets)
{
    LightWorkspace workspace;
    workspace.call.response = L"<R/>";
    ComPtr<ITQCExplorerServices> services = NewServices();
    const auto bare = [&] {
        BSTR sets = nullptr;
        BareDirectCalls(workspace.Dispatch(), L"GetUnitSets", nullptr,
                        [&](IDataServiceCall* call) { call->GetResponseXml(&sets); });
        SysFreeString(sets);
    };
    const std::vector<double> timing = MeasureAlternating(
        {[&] {
             BSTR sets = nullptr;
             services->GetUnitSets(workspace.Dispatch(), &sets);
             SysFreeString(sets);
         },
         bare,
         // The step every member's entry takes before anything can throw.
         [&] {
             if (!PrepareThreadForExceptions()) return;
             bare();
         }},
        kIterations);
    PrintRatio("frame-getunitsets", timing[0], timing[1], 1.10);
    PrintBreakdown("frame-entry-preparation", timing[2], timing[1]);

    const long long before = AllocationCount();
    for (int i = 0; i < 1000; ++i) {
        BSTR sets = nullptr;
        services->GetUnitSets(workspace.Dispatch(), &sets);
        SysFreeString(sets);
    }
    PrintAllocations("getunitsets", (AllocationCount() - before) / 1000, 0);
}

TQ_BENCHMARK(failure_getunitsets)
{
    LightWorkspace workspace;
    workspace.call.response = L"<R/>";
    workspace.call.failExecute = true;
    ComPtr<ITQCExplorerServices> services = NewServices();
    const long iterations = kIterations / 10;
    auto failOnce = [&] {
        BSTR sets = nullptr;
        services->GetUnitSets(workspace.Dispatch(), &sets);
        TakeErrorInfo();
    };
    // The steps the failure path must take, written bare: the member is
    // judged against them, all three loops in alternating repetitions.
    auto requiredSteps = [&] {
        BareDirectCalls(workspace.Dispatch(), L"GetUnitSets", nullptr,
                        [](IDataServiceCall*) { RequiredFailureSteps(); });
        TakeErrorInfo();
    };
    const std::vector<double> timing = MeasureAlternating({failOnce, requiredSteps, ErrorRound}, iterations);
    PrintJudgedBy("failure-getunitsets", timing[0], timing[2], "failure-per-required-steps");
    PrintRatio("failure-per-required-steps", timing[0], timing[1], 1.25);

    // Not targets: what the required steps cost by themselves, against the
    // same round; one throw and catch against one publication; and what one
    // frame with a destructor between the throw and the catch adds to the
    // throw, which differs between the two widths' unwinders.
    PrintBreakdown("failure-required-steps", timing[1], timing[2]);
    const std::vector<double> pieces =
        MeasureAlternating({ThrowAndCatch, PublishTwoLines, ThrowPastCleanupAndCatch}, iterations);
    PrintBreakdown("failure-throw-per-publication", pieces[0], pieces[1]);
    PrintBreakdown("failure-throw-past-cleanup-per-throw", pieces[2], pieces[0]);

    // What the trace costs when somebody listens: the same failure with an
    // output that takes every line and keeps nothing, against no listener.
    DiscardingSink sink;
    const PairTiming traced = MeasurePair(
        [&] {
            ITraceSink* previous = CTraceLog::Instance().AttachSink(&sink);
            failOnce();
            CTraceLog::Instance().AttachSink(previous);
        },
        failOnce, iterations);
    PrintBreakdown("failure-listened-per-unlistened", traced.measured, traced.baseline);

    const long long before = AllocationCount();
    for (int i = 0; i < 100; ++i) failOnce();
    PrintAllocations("failure-getunitsets", (AllocationCount() - before) / 100, 1);
}
