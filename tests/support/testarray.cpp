#include "testarray.h"

#include <gtest/gtest.h>

TestArray::~TestArray()
{
    if (m_array) {
        EXPECT_EQ(S_OK, SafeArrayDestroy(m_array)) << "the array is still locked";
    }
}

void* TestArray::At(LONG index) const
{
    void* element = nullptr;
    EXPECT_EQ(S_OK, SafeArrayPtrOfIndex(m_array, &index, &element));
    return element;
}

BSTR* TestArray::Referenced(const wchar_t* text)
{
    m_referenced = std::make_unique<ReferencedText>(text);
    return &m_referenced->bstr;
}
