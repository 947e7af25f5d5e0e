// Reads a data service's answer that carries a new object's identifier as
// decimal text.
#pragma once

#include <windows.h>

// False for a null or empty text (the caller's value stays as it was).
// Otherwise `value` is: leading white space skipped, an optional sign, the
// digits up to the first other character, clamped to the 32-bit range; 0
// when the text does not start that way.
bool ReadDecimalIdentifier(const wchar_t* text, LONG& value) noexcept;
