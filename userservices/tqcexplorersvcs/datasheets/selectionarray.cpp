#include "selectionarray.h"

#include "../core/argumenterror.h"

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
    return *static_cast<const ULONG*>(FirstDimensionElement(m_array.Get(), m_bounds, index));
}
