#include "benchmark.h"

#include "server/custommodule.h"
#include "tqcexplorerservices.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long long> g_allocations{0};

struct Entry
{
    const char* name;
    void (*run)();
};

std::vector<Entry>& Registry()
{
    static std::vector<Entry> entries;
    return entries;
}

} // namespace

// Counts every C++ heap allocation of the process, the library's included.
void* operator new(size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

long long AllocationCount()
{
    return g_allocations;
}

BenchmarkRegistration::BenchmarkRegistration(const char* name, void (*run)())
{
    Registry().push_back({name, run});
}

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

PairTiming MeasurePair(const std::function<void()>& measured, const std::function<void()>& baseline, long iterations,
                       int repetitions)
{
    std::vector<double> a;
    std::vector<double> b;
    for (int r = 0; r < repetitions; ++r) {
        a.push_back(SecondsPerIteration(measured, iterations, 1));
        b.push_back(SecondsPerIteration(baseline, iterations, 1));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

void PrintRatio(const char* name, double measured, double baseline, double target)
{
    std::printf("ratio %s %.3f   (%.1f ns / %.1f ns, target <= %.2f)%s\n", name, measured / baseline, measured * 1e9,
                baseline * 1e9, target, measured / baseline <= target ? "" : "  MISSED");
}

void PrintScaling(const char* name, const std::function<void()>& tenfold, const std::function<void()>& onefold)
{
    const PairTiming timing = MeasurePair(tenfold, onefold, 1, 7);
    PrintRatio(name, timing.measured, timing.baseline, 11.0);
}

void PrintBreakdown(const char* name, double measured, double baseline)
{
    std::printf("ratio %s %.3f   (%.1f ns / %.1f ns, a breakdown, no target)\n", name, measured / baseline,
                measured * 1e9, baseline * 1e9);
}

void PrintAllocations(const char* name, long long count, long long target)
{
    std::printf("allocations %s %lld   (target %lld)%s\n", name, count, target, count <= target ? "" : "  MISSED");
}

int main(int argc, char** argv)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    _Module.Init(g_objectMap, GetModuleHandleW(nullptr), &LIBID_TQCExplorerSvcs);
    for (const Entry& entry : Registry()) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || std::string(argv[i]) == entry.name;
        if (wanted) entry.run();
        std::fflush(stdout);
    }
    _Module.Term();
    CoUninitialize();
    return 0;
}
