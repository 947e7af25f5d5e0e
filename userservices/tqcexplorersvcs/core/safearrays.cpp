#include "safearrays.h"

#include "checkedsize.h"

#include <climits>
#include <new>

namespace {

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
        array->cbElements != ArrayElementSize(elementType)) {
        ThrowArrayFault(name, ArrayFault::WrongElementType);
    }
    if (!DataSizeFits(array)) ThrowArrayFault(name, ArrayFault::Unreadable);
}

// SysStringLen(text) == 0 without a call into the platform per element: a
// BSTR's byte length is stored just before its first character, as 32 bits
// in both widths.
bool EmptyBstr(BSTR text) noexcept
{
    return !text || reinterpret_cast<const UINT*>(text)[-1] < sizeof(OLECHAR);
}

// The platform's conversion of an element, which either converts it, finds it
// unconvertible (false: the element is skipped) or runs out of memory.
bool Converted(VARIANT* converted, const void* element, VARTYPE type)
{
    const HRESULT hr = VariantChangeType(converted, const_cast<VARIANT*>(static_cast<const VARIANT*>(element)), 0, type);
    if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
    return SUCCEEDED(hr);
}

} // namespace

ULONG ArrayElementSize(VARTYPE type) noexcept
{
    switch (type) {
    case VT_I2: return sizeof(SHORT);
    case VT_I4:
    case VT_UI4: return sizeof(LONG);
    case VT_BSTR: return sizeof(BSTR);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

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

ScopedSafeArray TakeOverArray(SAFEARRAY* array, VARTYPE elementType, CArrayName name)
{
    ScopedSafeArray owned;
    owned.Reset(array);
    CheckElementType(array, elementType, name);
    return owned;
}

namespace {

// A vector of `type` with lower bound 0 and `count` elements, and its data.
ScopedSafeArray NewVector(VARTYPE type, size_t count)
{
    // Indexes from 0 are LONGs, so the last value's index must be one: where
    // sizes are 64 bits, more values than that cannot be handed out and fail
    // as out of memory rather than give bounds past the index range.
    const LONG size = CheckedSize<LONG>(count);
    ScopedSafeArray result;
    result.Reset(SafeArrayCreateVector(type, 0, static_cast<ULONG>(size)));
    if (!result.Get()) throw std::bad_alloc();
    return result;
}

// Fills an array from NewVector element by element; `fill` gets the data.
template <typename Element, typename Fill>
void FillVector(SAFEARRAY* array, Fill&& fill)
{
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) throw std::bad_alloc();
    struct Unaccess
    {
        SAFEARRAY* array;
        ~Unaccess() { SafeArrayUnaccessData(array); }
    } unaccess{array};
    fill(static_cast<Element*>(data));
}

} // namespace

ScopedSafeArray NewLongArray(const std::vector<LONG>& values)
{
    ScopedSafeArray result = NewVector(VT_I4, values.size());
    if (values.empty()) return result;
    FillVector<LONG>(result.Get(), [&](LONG* elements) {
        for (size_t i = 0; i < values.size(); ++i) elements[i] = values[i];
    });
    return result;
}

ScopedSafeArray NewTextArray(const std::vector<BSTR>& values)
{
    ScopedSafeArray result = NewVector(VT_BSTR, values.size());
    if (values.empty()) return result;
    // The array owns each copy as it is stored: destroying it frees them.
    FillVector<BSTR>(result.Get(), [&](BSTR* elements) {
        for (size_t i = 0; i < values.size(); ++i) elements[i] = ScopedBstr(values[i]).Release();
    });
    return result;
}

ScopedSafeArray NewVariantArray(CActivity& activity, const std::vector<VARIANT>& values)
{
    ScopedSafeArray result = NewVector(VT_VARIANT, values.size());
    if (values.empty()) return result;
    FillVector<VARIANT>(result.Get(), [&](VARIANT* elements) {
        for (size_t i = 0; i < values.size(); ++i) {
            const HRESULT copied = VariantCopy(&elements[i], const_cast<VARIANT*>(&values[i]));
            if (copied == E_OUTOFMEMORY) throw std::bad_alloc();
            TQ_CHECK(activity, copied);
        }
    });
    return result;
}

// List readers.
VARTYPE CSafeArrayList::DeclaredType(SAFEARRAY* array) noexcept
{
    if (!array) return VT_EMPTY;
    if (array->fFeatures & FADF_BSTR) return VT_BSTR;
    if (array->fFeatures & FADF_VARIANT) return VT_VARIANT;
    if (array->fFeatures & FADF_UNKNOWN) return VT_UNKNOWN;
    if (array->fFeatures & FADF_DISPATCH) return VT_DISPATCH;
    VARTYPE stored = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &stored))) return VT_EMPTY;
    return stored;
}

CSafeArrayList::CSafeArrayList(SAFEARRAY* array, std::initializer_list<VARTYPE> accepted) noexcept
{
    if (!array || SafeArrayGetDim(array) != 1) return;
    const VARTYPE type = DeclaredType(array);
    bool wanted = false;
    for (VARTYPE candidate : accepted) wanted = wanted || candidate == type;
    // An element size that does not match its type would be read wrongly.
    if (!wanted || array->cbElements != ArrayElementSize(type)) return;
    const ULONG count = array->pvData ? array->rgsabound[0].cElements : 0;
    // The platform counts an array's data size in 32 bits, in both widths.
    // A byte size beyond that means bounds that are not the array's own (a
    // size that overflowed when it was made), so nothing is read through them;
    // on 64 bits such a size would fit the address space and be read.
    if (count > ULONG_MAX / array->cbElements) return;
    if (FAILED(SafeArrayLock(array))) return;
    m_locked = array;
    m_type = type;
    m_count = count;
}

CSafeArrayList::~CSafeArrayList()
{
    if (m_locked) SafeArrayUnlock(m_locked);
}

const void* CSafeArrayList::ElementAt(ULONG position) const noexcept
{
    if (!m_locked || position >= m_count) return nullptr;
    return static_cast<const BYTE*>(m_locked->pvData) + static_cast<size_t>(position) * m_locked->cbElements;
}

bool CTextList::TextAt(ULONG position, VARIANT& view, ScopedVariant& holder) const
{
    const void* element = ElementAt(position);
    if (!element) return false;
    // What VariantInit does, without the call.
    view.vt = VT_EMPTY;
    BSTR text = nullptr;
    if (ElementType() == VT_BSTR) {
        text = *static_cast<const BSTR*>(element);
    } else {
        VARIANT* converted = holder.Receive();
        if (!Converted(converted, element, VT_BSTR)) return false;
        text = converted->bstrVal;
    }
    if (EmptyBstr(text)) return false;
    view.vt = VT_BSTR;
    view.bstrVal = text;
    return true;
}

bool CIntegerList::IntegerAt(ULONG position, LONG& value) const
{
    const void* element = ElementAt(position);
    if (!element) return false;
    switch (ElementType()) {
    case VT_I2:
        value = *static_cast<const SHORT*>(element);
        return true;
    case VT_I4:
        value = *static_cast<const LONG*>(element);
        return true;
    default: {
        ScopedVariant converted;
        if (!Converted(converted.Receive(), element, VT_I4)) return false;
        value = converted.Get().lVal;
        return true;
    }
    }
}
