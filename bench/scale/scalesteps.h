// The measured steps of the scale benchmarks. Each runs under a timeout on
// a thread of its own (with its own apartment); a step that exceeds it is
// abandoned and reported as timed out.
#pragma once

#include <string>

enum class StepOutcome { Done, TimedOut, Failed };

struct StepResult
{
    StepOutcome outcome = StepOutcome::Failed;
    double seconds = 0;
    std::wstring detail; // why it failed
    long long bytes = 0; // the memory a loaded document holds
};

enum class DomLoadPath { File, Text };

// An MSXML 6 DOM document loading the project: load(file), or the file read
// and converted here and handed to loadXML.
StepResult MeasureDomLoad(const std::wstring& path, DomLoadPath how, double timeout);

struct StandInTimes
{
    StepResult load;     // the workspace's ProjectFile (bytes: the memory the loaded project holds)
    StepResult contents;      // GetFolderContents of the one folder through the library: the fastest of three
    StepResult firstContents; // the first of them
};
StandInTimes MeasureStandIn(const std::wstring& path, long objects, double timeout);

struct ExplorerTimes
{
    StepResult shown;               // from its start until the status bar gives `count`
    unsigned long long peakBytes = 0; // the explorer process's peak memory
    StepResult leave;               // selecting the second top folder until the status bar gives `leftFor`
    StepResult close;               // WM_CLOSE until the process has ended
};
ExplorerTimes MeasureExplorer(const std::wstring& path, const std::wstring& count, const std::wstring& leftFor,
                              double timeout);
