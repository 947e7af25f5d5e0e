// The SAFEARRAYs of the library, in one place: the owner of an array, the
// copies of arrays a caller hands in, the builders of arrays handed out, and
// the readers of a caller's array as a list.
//
// Copies (CArrayCopy, TakeOverArray) take VT_I4 or VT_BSTR arrays and work on
// the copy. A null array, a wrong element type or element size, bounds whose
// data size exceeds 32 bits and an index outside the bounds are the array
// library's invalid-argument failures (CArgumentError with E_INVALIDARG):
// exceptions of another kind, which end the member through OnOtherException.
// Their messages name the array, by the name each helper is given, and the
// index:
//   "ObjectIds: the array is null"
//   "ObjectIds: the array does not hold elements of the expected type"
//   "ObjectIds: the array has no bounds"
//   "ObjectIds: the array cannot be read"
//   "ObjectIds has no element at index 3"
//   "datasheetTemplateIds has no element at index 2, an index of ObjectIds"
//
// List readers (CSafeArrayList and its flavours) read a caller's
// one-dimensional array without owning it: the array stays locked while the
// reader lives and is never copied or changed. An array of another shape or
// element type counts as empty; unreadable elements are skipped by the
// flavours. Running out of memory is not an unreadable element: a conversion
// that fails for want of memory throws std::bad_alloc, so the member fails
// rather than send a list with elements missing.
#pragma once

#include "activity.h"
#include "argumenterror.h"
#include "scopedbstr.h"
#include "scopedvariant.h"

#include <windows.h>
#include <oleauto.h>

#include <initializer_list>
#include <vector>

// The size an element of `type` has in this build: VT_I2, VT_I4, VT_UI4,
// VT_BSTR and VT_VARIANT; 0 for types never read.
ULONG ArrayElementSize(VARTYPE type) noexcept;

// Scope-bound owner of one SAFEARRAY.
class ScopedSafeArray
{
public:
    ScopedSafeArray() noexcept = default;
    ScopedSafeArray(const ScopedSafeArray&) = delete;
    ScopedSafeArray& operator=(const ScopedSafeArray&) = delete;
    ScopedSafeArray(ScopedSafeArray&& other) noexcept : m_array(other.Release()) {}
    ~ScopedSafeArray() { Reset(); }

    SAFEARRAY* Get() const noexcept { return m_array; }
    SAFEARRAY** Receive() noexcept
    {
        Reset();
        return &m_array;
    }
    void Reset(SAFEARRAY* array = nullptr) noexcept
    {
        if (m_array && m_array != array) SafeArrayDestroy(m_array);
        m_array = array;
    }
    // Hands the array and its ownership on.
    SAFEARRAY* Release() noexcept
    {
        SAFEARRAY* array = m_array;
        m_array = nullptr;
        return array;
    }

private:
    SAFEARRAY* m_array = nullptr;
};

// Lower bound and element count of an array's first dimension, as the array
// holds them; loops run over the count from the lower bound. The count is
// never worked out from the upper bound: for an array at the top of the
// index range the platform's upper bound wraps past LONG's largest value.
// So are index values: from the lower bound up, in 64 bits.
struct ArrayBounds
{
    LONG lower;
    ULONG count;
    ULONG Count() const noexcept { return count; }
    // The index at `position` (0 to Count() - 1) from the lower bound.
    LONGLONG IndexAt(ULONG position) const noexcept { return static_cast<LONGLONG>(lower) + position; }
    bool Holds(LONGLONG index) const noexcept
    {
        return index >= lower && index < static_cast<LONGLONG>(lower) + static_cast<LONGLONG>(count);
    }
    // The first dimension's bounds of `array` (its rgsabound holds that
    // dimension last); false for an array without dimensions.
    static bool Of(const SAFEARRAY* array, ArrayBounds& bounds) noexcept;
};

// The element at `index` of a locked array's first dimension, every other
// dimension at its lower bound; `bounds` are the first dimension's, and the
// array one that CArrayCopy or TakeOverArray has checked. An index outside
// the bounds, or another dimension without elements, is the array library's
// invalid-argument failure "<name> has no element at index <index>",
// followed by ", an index of <indexOf>" when `indexOf` is given.
const void* FirstDimensionElement(SAFEARRAY* array, const ArrayBounds& bounds, LONGLONG index, CArrayName name,
                                  CArrayName indexOf = {});

// A caller's array, copied in: refuses a null array, another element type
// than `elementType` (VT_I4 or VT_BSTR) or another element size than that
// type has in this build ("does not hold elements of the expected type"),
// and bounds whose data size exceeds 32 bits ("cannot be read"); copies the
// whole array (the copy's HRESULT goes to the activity) and holds the copy
// locked while it lives. The caller's array is never changed. `name` is the
// parameter's name, which every failure message about the array begins with.
class CArrayCopy
{
public:
    CArrayCopy(CActivity& activity, SAFEARRAY** array, VARTYPE elementType, CArrayName name);
    ~CArrayCopy();
    CArrayCopy(const CArrayCopy&) = delete;
    CArrayCopy& operator=(const CArrayCopy&) = delete;

    SAFEARRAY* Get() const noexcept { return m_copy.Get(); }
    CArrayName Name() const noexcept { return m_name; }
    UINT Dimensions() const noexcept { return SafeArrayGetDim(m_copy.Get()); }
    ArrayBounds Bounds() const;
    // Elements by index value of the first dimension, bounds-checked; in an
    // array of more dimensions, at the lower bound of each other dimension.
    LONG LongAt(LONGLONG index) const;
    // A fresh copy of the text up to its first NUL; a null element stays null.
    ScopedBstr TextAt(LONGLONG index) const;
    // The same for an index taken from another array, `indexOf`, whose
    // elements are paired with these by index value: a failure names both.
    LONG LongAt(LONGLONG index, const CArrayCopy& indexOf) const;
    ScopedBstr TextAt(LONGLONG index, const CArrayCopy& indexOf) const;

private:
    const void* ElementAt(LONGLONG index, VARTYPE type, CArrayName indexOf) const;

    ScopedSafeArray m_copy;
    VARTYPE m_type;
    CArrayName m_name;
    bool m_locked = false;
};

// Builders of the arrays members hand out: one dimension, lower bound 0,
// the values in order, each element the array's own copy. std::bad_alloc
// for want of memory or for more values than LONG indexes from 0 reach.
ScopedSafeArray NewLongArray(const std::vector<LONG>& values);
// VT_BSTR: each text up to its first NUL; a null text stays null.
ScopedSafeArray NewTextArray(const std::vector<BSTR>& values);
// VT_VARIANT: each value copied with VariantCopy, whose failure other than
// for want of memory goes to the activity.
ScopedSafeArray NewVariantArray(CActivity& activity, const std::vector<VARIANT>& values);

// Becomes the owner of an array a dialog handed out, after checking it as
// CArrayCopy checks a caller's: not null, `elementType` elements of that
// type's size, a data size within 32 bits. `name` says what the array
// is, e.g. "SelectDatasheetsDlg selection".
ScopedSafeArray TakeOverArray(SAFEARRAY* array, VARTYPE elementType, CArrayName name);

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
