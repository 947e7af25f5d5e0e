/*
 * Collects the benchmarks that register themselves before main, runs them one after another and
 * turns their timings into printed figures. Each registration adds a name and a function to one
 * shared list, which main walks between starting and ending COM. Timing goes through
 * SecondsPerIteration; MeasureAlternating calls it with one repetition per round, so that it can
 * interleave the loops and take each median itself. Targets are judged in the printed text alone:
 * the exit code stays 0.
 */
#include "benchmark.h"

#include "server/custommodule.h"
#include "tqcexplorerservices.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#ifndef TQ_FIGURE_SUFFIX
#error "TQ_FIGURE_SUFFIX names the width of the build in every figure (bench/CMakeLists.txt)"
#endif

namespace {

// "" for 32 bits, "-x64" for 64 bits: the only place a figure's name gets it.
const char kFigureSuffix[] = TQ_FIGURE_SUFFIX;

struct Entry
{
    const char* name;
    void (*run)();
};

// The list is a static inside the function because registrations run during static initialisation,
// in an order across files that the language leaves open; the first call builds it, whichever file
// it comes from.
std::vector<Entry>& Registry()
{
    static std::vector<Entry> entries;
    return entries;
}

} // namespace

BenchmarkRegistration::BenchmarkRegistration(const char* name, void (*run)())
{
    Registry().push_back({name, run});
}

// Both iterations and repetitions must be at least 1. Taking the middle of the sorted samples,
// index 3 of 7, keeps one interrupted run from shifting the result; an even count gives the upper
// of the two middle samples.
double SecondsPerIteration(const std::function<void()>& body, long iterations, int repetitions)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> samples;
    for (int r = 0; r < repetitions; ++r) {
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceCounter(&start);
        for (long i = 0; i < iterations; ++i) body();
        QueryPerformanceCounter(&end);
        samples.push_back(static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart) /
                          static_cast<double>(iterations));
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

std::vector<double> MeasureAlternating(const std::vector<std::function<void()>>& loops, long iterations,
                                       int repetitions)
{
    std::vector<std::vector<double>> samples(loops.size());
    for (int r = 0; r < repetitions; ++r) {
        for (size_t i = 0; i < loops.size(); ++i) samples[i].push_back(SecondsPerIteration(loops[i], iterations, 1));
    }
    std::vector<double> medians;
    for (std::vector<double>& loop : samples) {
        std::sort(loop.begin(), loop.end());
        medians.push_back(loop[loop.size() / 2]);
    }
    return medians;
}

PairTiming MeasurePair(const std::function<void()>& measured, const std::function<void()>& baseline, long iterations,
                       int repetitions)
{
    const std::vector<double> medians = MeasureAlternating({measured, baseline}, iterations, repetitions);
    return {medians[0], medians[1]};
}

void PrintRatio(const char* name, double measured, double baseline, double target)
{
    // The unrounded quotient is compared, so 1.1004 against 1.10 prints as 1.100 and still reads
    // MISSED.
    std::printf("ratio %s%s %.3f   (%.1f ns / %.1f ns, target <= %.2f)%s\n", name, kFigureSuffix, measured / baseline,
                measured * 1e9, baseline * 1e9, target, measured / baseline <= target ? "" : "  MISSED");
}

void PrintJudgedBy(const char* name, double measured, double baseline, const char* judgedBy)
{
    std::printf("ratio %s%s %.3f   (%.1f ns / %.1f ns, judged by %s%s)\n", name, kFigureSuffix, measured / baseline,
                measured * 1e9, baseline * 1e9, judgedBy, kFigureSuffix);
}

void PrintScaling(const char* name, const std::function<void()>& tenfold, const std::function<void()>& onefold)
{
    // Each sample is a single call. Linear cost gives about 10, to which the target of 11 adds a
    // tenth of room; quadratic cost would come near 100.
    const PairTiming timing = MeasurePair(tenfold, onefold, 1, 7);
    PrintRatio(name, timing.measured, timing.baseline, 11.0);
}

void PrintBreakdown(const char* name, double measured, double baseline)
{
    std::printf("ratio %s%s %.3f   (%.1f ns / %.1f ns, a breakdown, no target)\n", name, kFigureSuffix,
                measured / baseline, measured * 1e9, baseline * 1e9);
}

void PrintAllocations(const char* name, long long count, long long target)
{
    std::printf("allocations %s%s %lld   (target %lld)%s\n", name, kFigureSuffix, count, target,
                count <= target ? "" : "  MISSED");
}

void PrintUnavailable(const char* name, const char* why)
{
    std::printf("ratio %s%s unavailable (%s)\n", name, kFigureSuffix, why);
}

int main(int argc, char** argv)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    _Module.Init(g_objectMap, GetModuleHandleW(nullptr), &LIBID_TQCExplorerSvcs);
    for (const Entry& entry : Registry()) {
        bool wanted = argc < 2;
        // An argument must equal the registered function name, such as frame_getunitsets, not the
        // printed frame-getunitsets; a name that matches nothing runs nothing.
        for (int i = 1; i < argc; ++i) wanted = wanted || std::string(argv[i]) == entry.name;
        if (wanted) entry.run();
        std::fflush(stdout);
    }
    _Module.Term();
    CoUninitialize();
    return 0;
}
