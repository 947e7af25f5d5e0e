// Number-to-text conversions for the hot paths (error composition, tracing,
// request lists), where the C library's printf family is comparatively slow.
#pragma once

#include <cstddef>

// Each writes a zero-terminated text into `out` (room for 12 characters is
// always enough) and returns its length.
size_t DecimalText(wchar_t* out, long value) noexcept;
// Lowercase hexadecimal digits without leading zeros ("0" for zero).
size_t HexText(wchar_t* out, unsigned long value) noexcept;
