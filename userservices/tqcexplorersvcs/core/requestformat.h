// Request texts composed from our literal templates. "%d" and "%ld" take a
// signed 32-bit number; "%s" takes a wide text, written as attribute content
// (& < and " become their predefined entities; a null text is empty); "%%"
// gives "%".
#pragma once

#include "scopedbstr.h"
#include "textbuffer.h"

#include <cstdarg>

void FormatRequestV(CTextBuffer& out, const wchar_t* pattern, va_list arguments);

// Fixed-buffer formatting: composed in 200 characters on the stack. A request
// that does not fit moves to growable storage and is sent whole.
ScopedBstr FixedBufferRequest(const wchar_t* pattern, ...);

// Growable formatting: composed in storage that grows to the formatted
// length. It shares the fixed-buffer composition, which already grows.
template <class... Arguments>
ScopedBstr GrowableRequest(const wchar_t* pattern, Arguments... arguments)
{
    return FixedBufferRequest(pattern, arguments...);
}
