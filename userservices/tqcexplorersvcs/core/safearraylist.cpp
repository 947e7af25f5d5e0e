#include "safearraylist.h"

#include <climits>
#include <new>

namespace {

// The size an element of this type must have; 0 for types we never read.
ULONG ElementSize(VARTYPE type)
{
    switch (type) {
    case VT_I2: return sizeof(SHORT);
    case VT_I4: return sizeof(LONG);
    case VT_BSTR: return sizeof(BSTR);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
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
    if (!wanted || array->cbElements != ElementSize(type)) return;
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
