// Sizes handed to the platform where it counts in 32 bits in both widths: a
// BSTR's length (UINT), a SAFEARRAY's element count (ULONG) and indexes
// (LONG), a registry value's byte size (DWORD). Where size_t is 64 bits a
// plain cast would cut a larger size, and the platform would quietly work on
// a part of the text or list. These refuse such a size instead, with
// std::bad_alloc: the failure the platform gives for a size it cannot
// allocate, which the member frames turn into E_OUTOFMEMORY. In a 32-bit
// build nothing in memory is that large, so both widths give the same
// results.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

// True when `size` is within the range of the integer type Narrow.
template <class Narrow>
constexpr bool FitsIn(size_t size) noexcept
{
    static_assert(std::is_integral_v<Narrow>, "a size is narrowed to an integer type");
    using Unsigned = std::make_unsigned_t<Narrow>;
    constexpr Unsigned kMax = static_cast<Unsigned>(std::numeric_limits<Narrow>::max());
    // Compared only where the comparison can fail: a type at least as wide
    // as size_t (and unsigned) holds every size.
    if constexpr (sizeof(Unsigned) < sizeof(size_t) || (sizeof(Unsigned) == sizeof(size_t) && std::is_signed_v<Narrow>)) {
        return size <= kMax;
    } else {
        return true;
    }
}

// `size` as Narrow; std::bad_alloc when it does not fit.
template <class Narrow>
Narrow CheckedSize(size_t size)
{
    if (!FitsIn<Narrow>(size)) throw std::bad_alloc();
    return static_cast<Narrow>(size);
}

// A new BSTR holding the `length` characters at `text`, embedded NULs
// included; std::bad_alloc when a BSTR cannot hold that many or the
// platform cannot allocate it.
inline BSTR NewBstr(const wchar_t* text, size_t length)
{
    BSTR copy = SysAllocStringLen(text, CheckedSize<UINT>(length));
    if (!copy) throw std::bad_alloc();
    return copy;
}
