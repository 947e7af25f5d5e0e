#include "selectionarray.h"

CSelection::CSelection(SAFEARRAY* array, VARTYPE elementType, CArrayName name)
    : m_array(TakeOverArray(array, elementType, name)), m_name(name)
{
    if (!ArrayBounds::Of(m_array.Get(), m_bounds)) ThrowArrayFault(m_name, ArrayFault::NoBounds);
    if (FAILED(SafeArrayLock(m_array.Get()))) ThrowArrayFault(m_name, ArrayFault::Unreadable);
    m_locked = true;
}

CSelection::~CSelection()
{
    if (m_locked) SafeArrayUnlock(m_array.Get());
}

ULONG CSelection::At(LONGLONG index) const
{
    return *static_cast<const ULONG*>(FirstDimensionElement(m_array.Get(), m_bounds, index, m_name));
}
