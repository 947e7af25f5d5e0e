// Workarounds for the C++ runtime of the mingw-w64 toolchain, which is
// linked into the library, all in this one place.
//
// That runtime makes some of its own state on first use and ends the process
// when memory for it runs out: the per-thread state of exception handling
// (caught exceptions, the uncaught count) lives in emulated thread-local
// storage, allocated on a thread's first throw and aborting when it cannot
// be; the emulation's one-time set-up goes through a once-flag of the
// threads library that faults when it cannot allocate. So:
//
// - the exception state is kept here instead, one block per thread (per
//   fiber) in a fiber-local slot, and PrepareThreadForExceptions makes it at
//   a point where running out of memory can still be answered with an
//   HRESULT: every entry that may throw calls it first;
// - the library has no function-local statics with dynamic initialisation
//   (the runtime guards them with the same allocating once-flag): process-
//   wide objects are constant-initialised instead (see CTraceLog).
//
// Built by another toolchain this is a no-op and the platform's runtime
// keeps its own state.
#pragma once

// True when the calling thread's exception state exists or was just made;
// false when there is no memory for it: the caller then fails with
// E_OUTOFMEMORY before anything can throw.
bool PrepareThreadForExceptions() noexcept;
