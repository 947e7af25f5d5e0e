// The chosen row positions a choice dialog hands out: an array of 32-bit
// elements (VT_I4 or VT_UI4) the member owns after TakeOverArray. Read by
// index of the first dimension, from the lower to the upper bound.
#pragma once

#include "datasheetarrays.h"

class CSelection
{
public:
    // Takes the array over (see TakeOverArray) and holds it locked.
    CSelection(SAFEARRAY* array, VARTYPE elementType);
    ~CSelection();
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;

    ArrayBounds Bounds() const { return m_bounds; }
    // The element at `index` as its 32 bits; in an array of more dimensions,
    // at the lower bound of each other dimension. An index outside the
    // bounds is the array library's invalid-argument failure.
    ULONG At(LONG index) const;

private:
    ScopedSafeArray m_array;
    ArrayBounds m_bounds{0, -1};
    bool m_locked = false;
};
