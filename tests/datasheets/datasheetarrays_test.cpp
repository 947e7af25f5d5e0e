// The array helpers the datasheet members share: result arrays, taking over
// a dialog's array, and the copy-in with its checks.
#include "datasheettest.h"

#include "core/argumenterror.h"
#include "core/memberframe.h"
#include "datasheets/datasheetarrays.h"
#include "datasheets/selectionarray.h"

namespace {

std::wstring ArgumentMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CArgumentError& error) {
        EXPECT_EQ(E_INVALIDARG, error.hr);
        return error.message;
    }
    return L"no failure";
}

TEST(DatasheetArraysTest, AResultArrayOfThreeValuesHasBoundsZeroToTwoAndVtI4Elements)
{
    ScopedSafeArray result = NewResultArray({812, -1, 7});
    ASSERT_NE(nullptr, result.Get());
    EXPECT_EQ(1u, SafeArrayGetDim(result.Get()));
    VARTYPE type = VT_EMPTY;
    EXPECT_EQ(S_OK, SafeArrayGetVartype(result.Get(), &type));
    EXPECT_EQ(VT_I4, type);
    LONG lower = -1;
    LONG upper = -1;
    SafeArrayGetLBound(result.Get(), 1, &lower);
    SafeArrayGetUBound(result.Get(), 1, &upper);
    EXPECT_EQ(0, lower);
    EXPECT_EQ(2, upper);
    std::vector<LONG> values;
    for (LONG i = 0; i <= 2; ++i) {
        LONG value = 0;
        SafeArrayGetElement(result.Get(), &i, &value);
        values.push_back(value);
    }
    EXPECT_EQ((std::vector<LONG>{812, -1, 7}), values);
}

TEST(DatasheetArraysTest, AnEmptyResultArrayHasNoElements)
{
    ScopedSafeArray result = NewResultArray({});
    ASSERT_NE(nullptr, result.Get());
    LONG lower = -1;
    LONG upper = 5;
    SafeArrayGetLBound(result.Get(), 1, &lower);
    SafeArrayGetUBound(result.Get(), 1, &upper);
    EXPECT_EQ(0, lower);
    EXPECT_EQ(-1, upper);
}

TEST(DatasheetArraysTest, TakingOverADialogsArrayChecksItFirst)
{
    EXPECT_EQ(L"The array is null", ArgumentMessage([] { TakeOverArray(nullptr, VT_I4); }));
    EXPECT_EQ(L"The array does not hold elements of the expected type",
              ArgumentMessage([] { TakeOverArray(SafeArrayCreateVector(VT_I4, 0, 2), VT_UI4); }));
    SAFEARRAY* rows = SafeArrayCreateVector(VT_UI4, 0, 2);
    ScopedSafeArray owned = TakeOverArray(rows, VT_UI4);
    EXPECT_EQ(rows, owned.Get());
}

TEST(DatasheetArraysTest, ACopyCountsAndReadsByIndexValue)
{
    TestArray texts = TextArray(-1, {L"a", L"b\0c", nullptr});
    HRESULT hr = RunMember(L"DatasheetArraysTest::Frame", [&](CActivity& activity) {
        CArrayCopy copy(activity, texts.Address(), VT_BSTR);
        EXPECT_NE(texts.Get(), copy.Get());
        const ArrayBounds bounds = copy.Bounds();
        EXPECT_EQ(-1, bounds.lower);
        EXPECT_EQ(1, bounds.upper);
        EXPECT_EQ(3u, bounds.Count());
        EXPECT_EQ(0, bounds.IndexAt(1));
        EXPECT_EQ(L"a", FromBstr(copy.TextAt(-1).Get()));
        EXPECT_EQ(nullptr, copy.TextAt(1).Get());
        EXPECT_EQ(L"Array index out of bounds", ArgumentMessage([&] { copy.TextAt(2); }));
        EXPECT_EQ(L"Array index out of bounds", ArgumentMessage([&] { copy.TextAt(-2); }));
        EXPECT_EQ(L"The array does not hold elements of the expected type", ArgumentMessage([&] { copy.LongAt(0); }));
    });
    EXPECT_EQ(S_OK, hr);
}

TEST(DatasheetArraysTest, BoundsAtTheEdgesOfTheIndexRangeCount)
{
    EXPECT_EQ(0u, (ArrayBounds{0, -1}.Count()));
    EXPECT_EQ(2u, (ArrayBounds{2147483646, 2147483647}.Count()));
    EXPECT_EQ(2147483647, (ArrayBounds{2147483646, 2147483647}.IndexAt(1)));
    EXPECT_EQ(-2147483647 - 1, (ArrayBounds{-2147483647 - 1, 0}.IndexAt(0)));
}

TEST(DatasheetArraysTest, AnArrayAtTheTopOfTheIndexRangeIsReadWholeWithoutOverflow)
{
    SAFEARRAYBOUND bound = {2, 2147483646};
    TestArray longs(SafeArrayCreate(VT_I4, 1, &bound));
    ASSERT_NE(nullptr, longs.Get());
    std::vector<LONG> read;
    HRESULT hr = RunMember(L"DatasheetArraysTest::Frame", [&](CActivity& activity) {
        CArrayCopy copy(activity, longs.Address(), VT_I4);
        const ArrayBounds bounds = copy.Bounds();
        for (ULONG p = 0; p < bounds.Count(); ++p) read.push_back(copy.LongAt(bounds.IndexAt(p)));
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(2u, read.size());
}

// A VT_UI4 array whose first dimension (rows at `lower`) holds 100 + row and
// whose later columns hold 900 + row; `columns` may be 0.
SAFEARRAY* SelectionRows(LONG lower, ULONG rows, UINT dimensions, ULONG columns)
{
    // Bounds are given first dimension first.
    SAFEARRAYBOUND bounds[3] = {{rows, lower}, {columns, 5}, {columns, -3}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI4, dimensions, bounds);
    EXPECT_NE(nullptr, array);
    ULONG cells = rows;
    for (UINT d = 1; d < dimensions; ++d) cells *= columns;
    ULONG* data = static_cast<ULONG*>(array->pvData);
    // The first dimension varies fastest in storage.
    for (ULONG cell = 0; cell < cells; ++cell) data[cell] = (cell < rows ? 100 : 900) + cell % rows;
    return array;
}

TEST(DatasheetArraysTest, ASelectionIsReadAlongItsFirstDimensionAtEveryLowerBound)
{
    struct Case
    {
        const char* name;
        LONG lower;
        UINT dimensions;
        ULONG columns;
        bool readable;
    };
    const Case cases[] = {
        {"one dimension", 0, 1, 0, true},
        {"one dimension at the top of the index range", 2147483645, 1, 0, true},
        {"two dimensions", -1, 2, 2, true},
        {"two dimensions at the top of the index range", 2147483645, 2, 2, true},
        {"three dimensions at the top of the index range", 2147483645, 3, 2, true},
        {"a second dimension without elements", 0, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSelection selection(SelectionRows(c.lower, 3, c.dimensions, c.columns), VT_UI4);
        const ArrayBounds bounds = selection.Bounds();
        ASSERT_EQ(3u, bounds.Count());
        for (ULONG p = 0; p < 3; ++p) {
            if (c.readable) {
                EXPECT_EQ(100 + p, selection.At(bounds.IndexAt(p)));
            } else {
                EXPECT_EQ(L"Array index out of bounds", ArgumentMessage([&] { selection.At(bounds.IndexAt(p)); }));
            }
        }
        EXPECT_EQ(L"Array index out of bounds", ArgumentMessage([&] { selection.At(bounds.lower - 1); }));
    }
}

} // namespace
