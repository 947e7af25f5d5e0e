// Reads a caller's one-dimensional SAFEARRAY as a list, without owning it:
// the array stays locked while the reader lives and is never copied or
// changed. An array of another shape or element type counts as empty;
// unreadable elements are skipped by the flavours below. Running out of
// memory is not an unreadable element: a conversion that fails for want of
// memory throws std::bad_alloc, so the member fails rather than send a list
// with elements missing.
#pragma once

#include "scopedvariant.h"

#include <windows.h>
#include <oleauto.h>

#include <initializer_list>

class CSafeArrayList
{
public:
    // `accepted`: the element types this list reads. The element type comes
    // from the array's feature flags or, failing those, its stored type.
    CSafeArrayList(SAFEARRAY* array, std::initializer_list<VARTYPE> accepted) noexcept;
    ~CSafeArrayList();
    CSafeArrayList(const CSafeArrayList&) = delete;
    CSafeArrayList& operator=(const CSafeArrayList&) = delete;

    bool Usable() const noexcept { return m_locked != nullptr; }
    VARTYPE ElementType() const noexcept { return m_type; }
    // Upper bound minus lower bound plus one; 0 for an unusable array.
    ULONG Count() const noexcept { return m_count; }
    // Position i is array index lower bound plus i.
    const void* ElementAt(ULONG position) const noexcept;

    // The element type an array declares, or VT_EMPTY when it declares none.
    static VARTYPE DeclaredType(SAFEARRAY* array) noexcept;

private:
    SAFEARRAY* m_locked = nullptr;
    VARTYPE m_type = VT_EMPTY;
    ULONG m_count = 0;
};

// Text flavour: VT_BSTR and VT_VARIANT elements; variants are converted to
// text with the platform's rules. Empty and unconvertible elements are skipped.
class CTextList : public CSafeArrayList
{
public:
    explicit CTextList(SAFEARRAY* array) noexcept : CSafeArrayList(array, {VT_BSTR, VT_VARIANT}) {}

    // The element at `position` as a VT_BSTR variant in `view`, which is not
    // to be cleared: it borrows the element's own text or `holder`'s
    // converted one. False when the element is unreadable or empty;
    // std::bad_alloc when its conversion ran out of memory.
    bool TextAt(ULONG position, VARIANT& view, ScopedVariant& holder) const;
};

// Integer flavour: VT_I2 (sign-extended), VT_I4 and VT_VARIANT elements;
// variants are converted to VT_I4 with the platform's rules, and elements
// that do not convert are skipped.
class CIntegerList : public CSafeArrayList
{
public:
    explicit CIntegerList(SAFEARRAY* array) noexcept : CSafeArrayList(array, {VT_I2, VT_I4, VT_VARIANT}) {}

    // False when the element does not convert; std::bad_alloc when its
    // conversion ran out of memory.
    bool IntegerAt(ULONG position, LONG& value) const;
};
