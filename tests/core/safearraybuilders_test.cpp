// The builders of the arrays members hand out: each kind with lower bound 0,
// the values in order, each element the array's own copy.
#include "core/safearrays.h"
#include "support/comtest.h"

#include <gtest/gtest.h>

namespace {

// Type, dimension count and first-dimension bounds in one value, so that a single comparison
// checks them all and a failure prints them together.
struct Shape
{
    UINT dimensions;
    VARTYPE type;
    LONG lower;
    LONG upper;
    bool operator==(const Shape& other) const
    {
        return dimensions == other.dimensions && type == other.type && lower == other.lower && upper == other.upper;
    }
};

// The results of the calls are not checked here. A bound that could not be read stays -7 and a
// type VT_EMPTY, which match none of the expected shapes.
Shape ShapeOf(SAFEARRAY* array)
{
    Shape shape{SafeArrayGetDim(array), VT_EMPTY, -7, -7};
    SafeArrayGetVartype(array, &shape.type);
    SafeArrayGetLBound(array, 1, &shape.lower);
    SafeArrayGetUBound(array, 1, &shape.upper);
    return shape;
}

void PrintTo(const Shape& shape, std::ostream* out)
{
    *out << shape.dimensions << " dimension(s), type " << shape.type << ", bounds " << shape.lower << " to "
         << shape.upper;
}

TEST(SafeArrayBuildersTest, ATextArrayHoldsCopiesUpToTheFirstNulAndKeepsNullTexts)
{
    ScopedBstr alpha(L"alpha");
    ScopedBstr cut;
    // The BSTR's length is 5, but as a text ending at its first nul it has 2 characters.
    cut.Reset(NewBstr(L"be\0ta", 5));
    const std::vector<BSTR> values = {alpha.Get(), nullptr, cut.Get()};
    ScopedSafeArray result = NewTextArray(values);
    ASSERT_NE(nullptr, result.Get());
    EXPECT_EQ((Shape{1, VT_BSTR, 0, 2}), ShapeOf(result.Get()));
    BSTR* elements = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAccessData(result.Get(), reinterpret_cast<void**>(&elements)));
    EXPECT_EQ(L"alpha", FromBstr(elements[0]));
    EXPECT_NE(alpha.Get(), elements[0]); // the array's own copy
    // A null text stays null and is not turned into an allocated empty string.
    EXPECT_EQ(nullptr, elements[1]);
    // The length is asked of the BSTR itself: 2, not 5, shows that "ta" behind the nul was left
    // out of the copy.
    EXPECT_EQ(2u, SysStringLen(elements[2]));
    EXPECT_EQ(L"be", FromBstr(elements[2]));
    SafeArrayUnaccessData(result.Get());
}

TEST(SafeArrayBuildersTest, AVariantArrayHoldsCopiesOfEachValue)
{
    ScopedBstr text(L"pump");
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = -812;
    VARIANT word;
    word.vt = VT_BSTR;
    // The variant borrows the string. It is never cleared, so the ScopedBstr stays the one owner
    // that frees it.
    word.bstrVal = text.Get();
    VARIANT nothing;
    nothing.vt = VT_EMPTY;
    CActivity activity;
    ScopedSafeArray result = NewVariantArray(activity, {number, word, nothing});
    ASSERT_NE(nullptr, result.Get());
    EXPECT_EQ(S_OK, activity.Outcome());
    EXPECT_EQ((Shape{1, VT_VARIANT, 0, 2}), ShapeOf(result.Get()));
    VARIANT* elements = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAccessData(result.Get(), reinterpret_cast<void**>(&elements)));
    EXPECT_EQ(VT_I4, elements[0].vt);
    EXPECT_EQ(-812, elements[0].lVal);
    EXPECT_EQ(VT_BSTR, elements[1].vt);
    EXPECT_EQ(L"pump", FromBstr(elements[1].bstrVal));
    EXPECT_NE(text.Get(), elements[1].bstrVal); // the array's own copy
    EXPECT_EQ(VT_EMPTY, elements[2].vt);
    // The checks since the access do not leave the test when they fail, so the lock is released
    // before the array is destroyed.
    SafeArrayUnaccessData(result.Get());
}

TEST(SafeArrayBuildersTest, AValueThatCannotBeCopiedStopsTheActivityWithTheCopysHresult)
{
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = 1;
    // A type number that VariantCopy refuses. It stands second, behind a value that can be copied,
    // so the failure comes with the array already begun.
    VARIANT unknownType;
    unknownType.vt = 0x7FFF;
    unknownType.lVal = 0;
    CActivity activity;
    EXPECT_THROW(NewVariantArray(activity, {number, unknownType}), TQComException);
    // The HRESULT must be recorded in the activity as well as thrown.
    EXPECT_EQ(DISP_E_BADVARTYPE, activity.Outcome());
}

TEST(SafeArrayBuildersTest, EmptyArraysOfEachKindHaveNoElements)
{
    CActivity activity;
    ScopedSafeArray longs = NewLongArray({});
    ScopedSafeArray texts = NewTextArray({});
    ScopedSafeArray variants = NewVariantArray(activity, {});
    // The upper bound is lower + count - 1, so with no elements it is 0 + 0 - 1 = -1.
    EXPECT_EQ((Shape{1, VT_I4, 0, -1}), ShapeOf(longs.Get()));
    EXPECT_EQ((Shape{1, VT_BSTR, 0, -1}), ShapeOf(texts.Get()));
    EXPECT_EQ((Shape{1, VT_VARIANT, 0, -1}), ShapeOf(variants.Get()));
}

} // namespace
