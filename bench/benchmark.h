// Timing and allocation counting for the benchmarks. Every figure is a ratio
// of two loops measured side by side in the same run: the median of several
// repetitions, each long enough to be far above the timer's resolution.
#pragma once

#include "core/comptr.h"
#include "tqcexplorerservices.h"

#include <windows.h>

#include <functional>
#include <string>

// A new service object, made in this process as the class factory makes it.
ComPtr<ITQCExplorerServices> NewServices();

// C++ heap allocations made since the process started (operator new).
long long AllocationCount();

// Median seconds per iteration of `body` over `repetitions` runs of `iterations`.
double SecondsPerIteration(const std::function<void()>& body, long iterations, int repetitions = 7);

// Measures two loops in alternating repetitions, so drift of the machine
// affects both alike; returns the median seconds per iteration of each.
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

// Prints "ratio <name> <value>" with both absolute times beside it.
void PrintRatio(const char* name, double measured, double baseline, double target);
// Prints a ratio that explains a figure and has no target of its own.
void PrintBreakdown(const char* name, double measured, double baseline);
// Prints "allocations <name> <count>".
void PrintAllocations(const char* name, long long count, long long target);

// Registers a benchmark figure; main runs them in order.
struct BenchmarkRegistration
{
    BenchmarkRegistration(const char* name, void (*run)());
};
#define TQ_BENCHMARK(name)                                                   \
    static void name();                                                      \
    static BenchmarkRegistration name##_registration(#name, &name);          \
    static void name()
