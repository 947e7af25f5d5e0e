#include "datasheetarrays.h"

#include "../core/checkedsize.h"

#include <climits>
#include <new>

namespace {

const wchar_t kDimensionMessage[] = L"Invalid object/data template array dimentions, show be 1";

// The size an element of `type` has in this build; 0 for types never read.
ULONG ElementSize(VARTYPE type) noexcept
{
    switch (type) {
    case VT_I4:
    case VT_UI4: return sizeof(LONG);
    case VT_BSTR: return sizeof(BSTR);
    default: return 0;
    }
}

// The platform counts an array's data size (its cells times the element
// size) in 32 bits, in both widths. Bounds whose data size goes beyond that
// are not the array's own: the data was allocated, and is copied, for the
// size cut to 32 bits. Reading by them would go past the data, at offsets
// that differ between the widths, so such an array is not read at all.
bool DataSizeFits(const SAFEARRAY* array) noexcept
{
    for (USHORT d = 0; d < array->cDims; ++d) {
        if (array->rgsabound[d].cElements == 0) return true; // no cells, no data
    }
    ULONGLONG size = array->cbElements;
    for (USHORT d = 0; d < array->cDims; ++d) {
        size *= array->rgsabound[d].cElements; // both factors below 2^32
        if (size > ULONG_MAX) return false;
    }
    return true;
}

// Null, element type and element size, and data size: everything about an
// array that is checked before anything is copied or read from it. An
// element size that does not match the type would be read wrongly.
void CheckElementType(SAFEARRAY* array, VARTYPE elementType, CArrayName name)
{
    if (!array) ThrowArrayFault(name, ArrayFault::Null);
    VARTYPE stored = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &stored)) || stored != elementType ||
        array->cbElements != ElementSize(elementType)) {
        ThrowArrayFault(name, ArrayFault::WrongElementType);
    }
    if (!DataSizeFits(array)) ThrowArrayFault(name, ArrayFault::Unreadable);
}

} // namespace

bool ArrayBounds::Of(const SAFEARRAY* array, ArrayBounds& bounds) noexcept
{
    if (!array || array->cDims == 0) return false;
    const SAFEARRAYBOUND& first = array->rgsabound[array->cDims - 1];
    bounds = {first.lLbound, first.cElements};
    return true;
}

// The first dimension varies fastest in storage, so its elements at the lower
// bound of every other dimension are the array's first ones. The element is
// found from the locked data, not through the platform's index lookup, whose
// LONG index cannot name the elements of an array at the top of the range.
const void* FirstDimensionElement(SAFEARRAY* array, const ArrayBounds& bounds, LONGLONG index, CArrayName name,
                                  CArrayName indexOf)
{
    if (!bounds.Holds(index) || !array->pvData) ThrowMissingElement(name, index, indexOf);
    // rgsabound holds the first dimension last; the others need an element.
    for (USHORT d = 0; d + 1 < array->cDims; ++d) {
        if (array->rgsabound[d].cElements == 0) ThrowMissingElement(name, index, indexOf);
    }
    // The array's data size was checked to fit 32 bits when it was taken in
    // (CheckElementType), so this byte offset does too, in both widths.
    const ULONG offset = static_cast<ULONG>(index - bounds.lower);
    return static_cast<const BYTE*>(array->pvData) + static_cast<size_t>(offset) * array->cbElements;
}

CArrayCopy::CArrayCopy(CActivity& activity, SAFEARRAY** array, VARTYPE elementType, CArrayName name)
    : m_type(elementType), m_name(name)
{
    CheckElementType(array ? *array : nullptr, elementType, name);
    // Copying numbers or texts fails only for want of memory: the library's
    // own exhaustion, not an answer to pass on as a component's.
    const HRESULT copied = SafeArrayCopy(*array, m_copy.Receive());
    if (copied == E_OUTOFMEMORY) throw std::bad_alloc();
    TQ_CHECK(activity, copied);
    if (!m_copy.Get()) ThrowArrayFault(name, ArrayFault::Null);
    TQ_CHECK(activity, SafeArrayLock(m_copy.Get()));
    m_locked = true;
}

CArrayCopy::~CArrayCopy()
{
    if (m_locked) SafeArrayUnlock(m_copy.Get());
}

ArrayBounds CArrayCopy::Bounds() const
{
    ArrayBounds bounds{0, 0};
    if (!ArrayBounds::Of(m_copy.Get(), bounds)) ThrowArrayFault(m_name, ArrayFault::NoBounds);
    return bounds;
}

const void* CArrayCopy::ElementAt(LONGLONG index, VARTYPE type, CArrayName indexOf) const
{
    if (type != m_type) ThrowArrayFault(m_name, ArrayFault::WrongElementType);
    return FirstDimensionElement(m_copy.Get(), Bounds(), index, m_name, indexOf);
}

LONG CArrayCopy::LongAt(LONGLONG index) const
{
    return *static_cast<const LONG*>(ElementAt(index, VT_I4, {}));
}

ScopedBstr CArrayCopy::TextAt(LONGLONG index) const
{
    return ScopedBstr(*static_cast<const BSTR*>(ElementAt(index, VT_BSTR, {})));
}

LONG CArrayCopy::LongAt(LONGLONG index, const CArrayCopy& indexOf) const
{
    return *static_cast<const LONG*>(ElementAt(index, VT_I4, indexOf.Name()));
}

ScopedBstr CArrayCopy::TextAt(LONGLONG index, const CArrayCopy& indexOf) const
{
    return ScopedBstr(*static_cast<const BSTR*>(ElementAt(index, VT_BSTR, indexOf.Name())));
}

void CheckOneDimension(CActivity& activity, const CArrayCopy& first, const CArrayCopy& second)
{
    if (first.Dimensions() != 1 || second.Dimensions() != 1) activity.Fail(E_INVALIDARG, kDimensionMessage);
}

ScopedSafeArray NewResultArray(const std::vector<LONG>& values)
{
    // Indexes from 0 are LONGs, so the last value's index must be one: where
    // sizes are 64 bits, more values than that cannot be handed out and fail
    // as out of memory rather than give bounds past the index range.
    const LONG count = CheckedSize<LONG>(values.size());
    ScopedSafeArray result;
    result.Reset(SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(count)));
    if (!result.Get()) throw std::bad_alloc();
    if (!values.empty()) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(result.Get(), &data))) throw std::bad_alloc();
        LONG* elements = static_cast<LONG*>(data);
        for (size_t i = 0; i < values.size(); ++i) elements[i] = values[i];
        SafeArrayUnaccessData(result.Get());
    }
    return result;
}

ScopedSafeArray TakeOverArray(SAFEARRAY* array, VARTYPE elementType, CArrayName name)
{
    ScopedSafeArray owned;
    owned.Reset(array);
    CheckElementType(array, elementType, name);
    return owned;
}
