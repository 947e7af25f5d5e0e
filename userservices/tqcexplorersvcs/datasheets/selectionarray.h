// The chosen row positions a choice dialog hands out: an array of 32-bit
// elements (VT_I4 or VT_UI4) the member owns after TakeOverArray. Read by
// index of the first dimension, from the lower to the upper bound. Its
// failure messages name it as the dialog's selection, e.g.
// "SelectDatasheetsDlg selection: the array is null".
#pragma once

#include "datasheetarrays.h"

class CSelection
{
public:
    // Takes the array over (see TakeOverArray) and holds it locked.
    CSelection(SAFEARRAY* array, VARTYPE elementType, CArrayName name);
    ~CSelection();
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;

    ArrayBounds Bounds() const { return m_bounds; }
    CArrayName Name() const { return m_name; }
    // The element at `index` as its 32 bits; in an array of more dimensions,
    // at the lower bound of each other dimension. An index outside the
    // bounds is the array library's invalid-argument failure.
    ULONG At(LONGLONG index) const;

private:
    ScopedSafeArray m_array;
    CArrayName m_name;
    ArrayBounds m_bounds{0, 0};
    bool m_locked = false;
};
