// The stand-ins and the reference explorer at the sizes real projects have:
// generated projects of one folder holding 10^3 to 10^6 objects (4
// attributes each) and 10^4 objects of 100 attributes. For each: the
// project's load by the DOM (from the file and from its text, up to 10^5
// objects), the stand-in workspace's load, GetFolderContents through the
// library, the explorer's time from its start to the shown count, its peak
// memory, its time to leave the folder and to close; then the growth
// exponents between sizes. The explorer runs `--repeat` times (5 unless
// told), and its figures are the medians. One line per figure; the 64-bit
// figures carry the suffix -x64.
//
//   tqc_scale_bench [--timeout <seconds>] [--min-objects <n>] [--max-objects <n>] [--repeat <n>]
//
// Each step runs under the timeout (default 300 s); one that exceeds it
// prints "timeout" and goes on running until the program ends, which is why
// the largest project comes last.
#include "projectfile.h"
#include "scalesteps.h"

#include <windows.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#ifndef TQ_FIGURE_SUFFIX
#define TQ_FIGURE_SUFFIX ""
#endif

namespace {

const char kSuffix[] = TQ_FIGURE_SUFFIX;

struct Options
{
    double timeout = 300;
    long minObjects = 0;
    long maxObjects = 1000000;
    int repeat = 5;
};

// MSXML's own load, a reference figure, takes minutes beyond this size.
const long kMaxDomObjects = 100000;

Options ReadOptions(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring name = argv[i];
        if (name == L"--timeout") options.timeout = _wtof(argv[i + 1]);
        if (name == L"--min-objects") options.minObjects = _wtol(argv[i + 1]);
        if (name == L"--max-objects") options.maxObjects = _wtol(argv[i + 1]);
        if (name == L"--repeat") options.repeat = std::max(1, _wtoi(argv[i + 1]));
    }
    return options;
}

std::string ShapeName(const ProjectShape& shape)
{
    return std::to_string(shape.objects) + "x" + std::to_string(shape.attributes);
}

void PrintSeconds(const char* figure, const ProjectShape& shape, const StepResult& result, const char* target = "")
{
    if (result.outcome == StepOutcome::Done) {
        printf("scale %s-%s%s %.4f s%s\n", figure, ShapeName(shape).c_str(), kSuffix, result.seconds, target);
    } else {
        printf("scale %s-%s%s %s (%ls)\n", figure, ShapeName(shape).c_str(), kSuffix,
               result.outcome == StepOutcome::TimedOut ? "timeout" : "failed", result.detail.c_str());
    }
    fflush(stdout);
}

void PrintExponent(const char* figure, const std::map<long, double>& seconds, long from, long to)
{
    const auto a = seconds.find(from), b = seconds.find(to);
    if (a == seconds.end() || b == seconds.end() || a->second <= 0 || b->second <= 0) {
        printf("exponent %s-%ld-%ld%s unavailable (a size did not finish)\n", figure, from, to, kSuffix);
        return;
    }
    const double exponent = log(b->second / a->second) / log(static_cast<double>(to) / static_cast<double>(from));
    printf("exponent %s-%ld-%ld%s %.2f   (%.4f s / %.4f s, target <= 1.10)\n", figure, from, to, kSuffix, exponent,
           b->second, a->second);
}

// The median of the runs that finished, with every run's value beside it; a
// step that did not finish in any run reports the first run's outcome.
StepResult Median(const std::vector<StepResult>& runs, std::string& values)
{
    std::vector<double> seconds;
    for (const StepResult& run : runs) {
        if (run.outcome == StepOutcome::Done) seconds.push_back(run.seconds);
    }
    values.clear();
    for (const double value : seconds) values += (values.empty() ? "" : " ") + std::to_string(value).substr(0, 6);
    if (seconds.size() < runs.size()) values += " (" + std::to_string(runs.size() - seconds.size()) + " did not finish)";
    if (seconds.empty()) return runs.front();
    std::sort(seconds.begin(), seconds.end());
    StepResult median;
    median.outcome = StepOutcome::Done;
    median.seconds = seconds[seconds.size() / 2];
    return median;
}

std::string MedianNote(const std::string& values, const char* target)
{
    return std::string(target) + "   (median of: " + values + ")";
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const Options options = ReadOptions(argc, argv);
    const std::vector<ProjectShape> shapes = {{1000, 4}, {10000, 4}, {10000, 100}, {100000, 4}, {1000000, 4}};
    std::map<std::string, std::map<long, double>> narrow; // figure -> objects -> seconds, 4 attributes
    bool abandoned = false;
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    for (const ProjectShape& shape : shapes) {
        if (shape.objects > options.maxObjects || shape.objects < options.minObjects) continue;
        const std::wstring path = std::wstring(folder) + L"tq-scale-" + std::to_wstring(shape.objects) + L"x" +
                                  std::to_wstring(shape.attributes) + L".xml";
        const unsigned long long size = WriteGeneratedProject(path, shape);
        if (size == 0) {
            printf("scale %s%s unavailable (the project could not be written)\n", ShapeName(shape).c_str(), kSuffix);
            continue;
        }
        printf("scale project-size-%s%s %.1f MB\n", ShapeName(shape).c_str(), kSuffix, static_cast<double>(size) / 1e6);

        StepResult byFile, byText;
        if (shape.objects <= kMaxDomObjects) {
            byFile = MeasureDomLoad(path, DomLoadPath::File, options.timeout);
            PrintSeconds("dom-load-file", shape, byFile);
            byText = MeasureDomLoad(path, DomLoadPath::Text, options.timeout);
            PrintSeconds("dom-load-text", shape, byText);
        }
        if (byText.outcome == StepOutcome::Done) {
            printf("scale dom-memory-%s%s %.1f MB   (%.2f times the project file)\n", ShapeName(shape).c_str(), kSuffix,
                   static_cast<double>(byText.bytes) / 1e6, static_cast<double>(byText.bytes) / static_cast<double>(size));
        }
        abandoned |= byFile.outcome == StepOutcome::TimedOut || byText.outcome == StepOutcome::TimedOut;

        const StandInTimes standIn = MeasureStandIn(path, shape.objects, options.timeout);
        PrintSeconds("standin-load", shape, standIn.load);
        if (standIn.load.outcome == StepOutcome::Done) {
            printf("scale standin-memory-%s%s %.1f MB   (%.2f times the project file)\n", ShapeName(shape).c_str(), kSuffix,
                   static_cast<double>(standIn.load.bytes) / 1e6,
                   static_cast<double>(standIn.load.bytes) / static_cast<double>(size));
        }
        PrintSeconds("standin-contents", shape, standIn.contents);
        PrintSeconds("standin-contents-first", shape, standIn.firstContents);
        abandoned |= standIn.load.outcome == StepOutcome::TimedOut || standIn.contents.outcome == StepOutcome::TimedOut;

        std::vector<StepResult> shownRuns, leaveRuns, closeRuns;
        std::vector<unsigned long long> peaks;
        for (int run = 0; run < options.repeat; ++run) {
            const ExplorerTimes times =
                MeasureExplorer(path, std::to_wstring(shape.objects) + L" objects in " + kGeneratedFolderName,
                                std::wstring(L"0 objects in ") + kEmptyFolderName, options.timeout);
            shownRuns.push_back(times.shown);
            leaveRuns.push_back(times.leave);
            closeRuns.push_back(times.close);
            if (times.peakBytes > 0) peaks.push_back(times.peakBytes);
            abandoned |= times.shown.outcome == StepOutcome::TimedOut;
            if (times.shown.outcome != StepOutcome::Done) break; // the same again: no use repeating it
        }
        std::string values;
        ExplorerTimes explorer;
        explorer.shown = Median(shownRuns, values);
        const char* target = shape.objects == 100000 ? "   (target <= 1.5 s)" : shape.objects == 1000000 ? "   (target <= 15 s)" : "";
        PrintSeconds("explorer-shown", shape, explorer.shown, MedianNote(values, target).c_str());
        explorer.leave = Median(leaveRuns, values);
        PrintSeconds("explorer-leave", shape, explorer.leave,
                     MedianNote(values, shape.objects == 1000000 ? "   (target <= 0.5 s)" : "").c_str());
        explorer.close = Median(closeRuns, values);
        PrintSeconds("explorer-close", shape, explorer.close,
                     MedianNote(values, shape.objects == 1000000 ? "   (target <= 0.5 s)" : "").c_str());
        if (!peaks.empty()) {
            std::sort(peaks.begin(), peaks.end());
            explorer.peakBytes = peaks[peaks.size() / 2];
            printf("scale explorer-peak-%s%s %.1f MB   (%.2f times the project file%s; median of %u)\n",
                   ShapeName(shape).c_str(), kSuffix, static_cast<double>(explorer.peakBytes) / 1e6,
                   static_cast<double>(explorer.peakBytes) / static_cast<double>(size),
                   shape.attributes == 100 || shape.objects >= 100000 ? ", target <= 3" : "",
                   static_cast<unsigned>(peaks.size()));
        }
        fflush(stdout);
        if (shape.attributes == 4) {
            const std::pair<const char*, const StepResult*> figures[] = {
                {"dom-load-file", &byFile}, {"dom-load-text", &byText}, {"standin-load", &standIn.load},
                {"standin-contents", &standIn.contents}, {"standin-contents-first", &standIn.firstContents},
                {"explorer-shown", &explorer.shown}};
            for (const auto& figure : figures) {
                if (figure.second->outcome == StepOutcome::Done) narrow[figure.first][shape.objects] = figure.second->seconds;
            }
        }
        DeleteFileW(path.c_str());
    }
    for (const auto& figure : narrow) {
        for (const auto& sizes : {std::make_pair(1000L, 10000L), {10000L, 100000L}, {100000L, 1000000L}, {1000L, 100000L},
                                  {10000L, 1000000L}}) {
            if (sizes.second <= options.maxObjects) PrintExponent(figure.first.c_str(), figure.second, sizes.first, sizes.second);
        }
    }
    fflush(stdout);
    // A step abandoned at its timeout still runs on its thread: end here.
    if (abandoned) TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
