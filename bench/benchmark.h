// Timing and allocation counting for the benchmarks. Every figure is a ratio
// of two loops measured side by side in the same run: the median of several
// repetitions, each long enough to be far above the timer's resolution.
#pragma once

#include "core/comptr.h"
#include "tqcexplorerservices.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A new service object, made in this process as the class factory makes it.
ComPtr<ITQCExplorerServices> NewServices();

// C++ heap allocations made since the process started (operator new).
long long AllocationCount();

// Median seconds per iteration of `body` over `repetitions` runs of `iterations`.
double SecondsPerIteration(const std::function<void()>& body, long iterations, int repetitions = 7);

// Measures several loops in alternating repetitions, so drift of the machine
// affects all alike; returns the median seconds per iteration of each, in
// the order given. Figures that share a loop share its median, so a quotient
// of two figures is the quotient of their measured loops.
std::vector<double> MeasureAlternating(const std::vector<std::function<void()>>& loops, long iterations,
                                       int repetitions = 15);

// Measures two loops in alternating repetitions; the median seconds per
// iteration of each.
struct PairTiming
{
    double measured;
    double baseline;
};
PairTiming MeasurePair(const std::function<void()>& measured, const std::function<void()>& baseline, long iterations,
                       int repetitions = 15);

// How cost grows with the work: one call at 10x the work against one at 1x,
// in alternating repetitions; prints the ratio against the target of 11.
void PrintScaling(const char* name, const std::function<void()>& tenfold, const std::function<void()>& onefold);

// Every figure is printed by one of these, which give its name the suffix of
// the build's width ("" for 32 bits, "-x64" for 64 bits).
//
// Prints "ratio <name> <value>" with both absolute times beside it.
void PrintRatio(const char* name, double measured, double baseline, double target);
// Prints a ratio whose target is judged by another figure, `judgedBy`,
// which takes out a cost the member cannot leave out.
void PrintJudgedBy(const char* name, double measured, double baseline, const char* judgedBy);
// Prints a ratio that explains a figure and has no target of its own.
void PrintBreakdown(const char* name, double measured, double baseline);
// Prints "allocations <name> <count>".
void PrintAllocations(const char* name, long long count, long long target);
// Prints "ratio <name> unavailable (<why>)".
void PrintUnavailable(const char* name, const char* why);

// Registers a benchmark figure; main runs them in order.
struct BenchmarkRegistration
{
    BenchmarkRegistration(const char* name, void (*run)());
};
#define TQ_BENCHMARK(name)                                                   \
    static void name();                                                      \
    static BenchmarkRegistration name##_registration(#name, &name);          \
    static void name()
