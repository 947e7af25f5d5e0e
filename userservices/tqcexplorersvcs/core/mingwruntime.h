// Workarounds for the C++ runtime of the mingw-w64 toolchain, which is
// linked into the library, all in this one place.
//
// That runtime makes some of its own state on first use and ends the process
// when memory for it runs out: the per-thread state of exception handling
// (caught exceptions, the uncaught count) lives in emulated thread-local
// storage, allocated on a thread's first throw and aborting when it cannot
// be. So:
//
// - the exception state is kept here instead, one block per thread (per
//   fiber) in a fiber-local slot, and PrepareThreadForExceptions makes it at
//   a point where running out of memory can still be answered with an
//   HRESULT: every entry that may throw calls it first;
// - PrepareRuntimeAtLoad makes, while the library loads, what the runtime
//   would otherwise make on the first throw: the slot, the loading thread's
//   block and the unwinder's process-wide tables; without them the library
//   refuses to load rather than end the process later; and
//   ReleaseRuntimeAtUnload frees the runtime's reserve for exceptions, which
//   it allocates at load and never frees itself;
// - the library has no function-local statics with dynamic initialisation
//   (the runtime guards them with a once-flag): process-wide objects are
//   constant-initialised instead (see CTraceLog).
//
// The DLL is built with the win32-thread compilers (cmake/win32-thread-model.sh),
// whose runtime makes its locks at load and keeps no thread-local slot of
// its own. Built by another toolchain this is a no-op and the platform's
// runtime keeps its own state.
#pragma once

// True when the calling thread's exception state exists or was just made;
// false when there is no memory for it: the caller then fails with
// E_OUTOFMEMORY before anything can throw.
bool PrepareThreadForExceptions() noexcept;

// For the library's entry routine on process attach: true when the runtime's
// state for throwing exists (see above); false when no fiber-local slot or
// no memory is left for it.
bool PrepareRuntimeAtLoad() noexcept;

// For the library's entry routine when it is unloaded (not at process exit):
// gives back what the runtime made at load and would keep for good, the
// reserve it throws from when memory runs out; a host that loads the library
// again and again would otherwise lose it each time.
void ReleaseRuntimeAtUnload() noexcept;
