#include "selectionarray.h"

#include "../core/argumenterror.h"

#include <vector>

namespace {

[[noreturn]] void ThrowArgumentError(const wchar_t* message)
{
    throw CArgumentError{E_INVALIDARG, message};
}

} // namespace

CSelection::CSelection(SAFEARRAY* array, VARTYPE elementType) : m_array(TakeOverArray(array, elementType))
{
    if (FAILED(SafeArrayGetLBound(m_array.Get(), 1, &m_bounds.lower)) ||
        FAILED(SafeArrayGetUBound(m_array.Get(), 1, &m_bounds.upper))) {
        ThrowArgumentError(L"The selection array has no bounds");
    }
    if (FAILED(SafeArrayLock(m_array.Get()))) ThrowArgumentError(L"The selection array cannot be read");
    m_locked = true;
}

CSelection::~CSelection()
{
    if (m_locked) SafeArrayUnlock(m_array.Get());
}

ULONG CSelection::At(LONG index) const
{
    if (index < m_bounds.lower || index > m_bounds.upper) ThrowArgumentError(L"Array index out of bounds");
    SAFEARRAY* array = m_array.Get();
    std::vector<LONG> indices(SafeArrayGetDim(array));
    for (UINT d = 2; d <= indices.size(); ++d) {
        if (FAILED(SafeArrayGetLBound(array, d, &indices[d - 1]))) ThrowArgumentError(L"Array index out of bounds");
    }
    indices[0] = index;
    void* element = nullptr;
    if (FAILED(SafeArrayPtrOfIndex(array, indices.data(), &element)) || !element) {
        ThrowArgumentError(L"Array index out of bounds");
    }
    return *static_cast<const ULONG*>(element);
}
