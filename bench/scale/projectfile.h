// Generated projects in the sample project's format for the scale
// benchmarks: one folder holding `objects` objects and an empty one, each with `attributes`
// attributes (a tag, a description, a design pressure per case, then plain
// texts), written as a UTF-8 file.
#pragma once

#include <string>

struct ProjectShape
{
    long objects = 1000;
    long attributes = 4;
};

// The name of the folder of objects, as the explorer's status bar shows it,
// and of the empty folder after it, which the explorer is sent to when it
// leaves the first.
extern const wchar_t kGeneratedFolderName[];
extern const wchar_t kEmptyFolderName[];

// Writes the project to `path`; answers the file's size in bytes (0 when it
// could not be written).
unsigned long long WriteGeneratedProject(const std::wstring& path, const ProjectShape& shape);
