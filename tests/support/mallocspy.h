// Counts the blocks of the COM task allocator that are alive: with
// OANOCACHE=1 in the environment every BSTR goes through it, and SAFEARRAYs
// always do. Tests compare the count before and after to prove balance.
#pragma once

#include <cstddef>

// Registers the spy for the process (after CoInitializeEx); false when the
// platform refuses it.
bool InstallMallocSpy();
bool MallocSpyInstalled();
// Task-allocator blocks allocated and not yet freed.
size_t LiveTaskBlocks();
