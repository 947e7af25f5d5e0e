// The array helpers the datasheet members share: result arrays, taking over
// a dialog's array, and the copy-in with its checks.
#include "datasheettest.h"

#include "core/argumenterror.h"
#include "core/memberframe.h"
#include "datasheets/datasheetarrays.h"
#include "datasheets/selectionarray.h"

#include <climits>

namespace {

// Runs the action and hands back the message of the argument error it throws. The message is
// returned as a string of its own, because the exception is gone once the handler is left. Other
// exceptions pass through to the caller.
std::wstring ArgumentMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CArgumentError& error) {
        // Checked here once, so that each test that asks for a message also checks the HRESULT.
        EXPECT_EQ(E_INVALIDARG, error.hr);
        return error.message;
    }
    // Equal to none of the expected messages, so an action that fails to throw shows up as a
    // mismatch in the calling test.
    return L"no failure";
}

TEST(DatasheetArraysTest, AResultArrayOfThreeValuesHasBoundsZeroToTwoAndVtI4Elements)
{
    ScopedSafeArray result = NewLongArray({812, -1, 7});
    ASSERT_NE(nullptr, result.Get());
    EXPECT_EQ(1u, SafeArrayGetDim(result.Get()));
    VARTYPE type = VT_EMPTY;
    EXPECT_EQ(S_OK, SafeArrayGetVartype(result.Get(), &type));
    EXPECT_EQ(VT_I4, type);
    // Both bounds start at a value that is wrong for this array, as the results of the two calls
    // below are not checked.
    LONG lower = -1;
    LONG upper = -1;
    SafeArrayGetLBound(result.Get(), 1, &lower);
    SafeArrayGetUBound(result.Get(), 1, &upper);
    EXPECT_EQ(0, lower);
    EXPECT_EQ(2, upper);
    std::vector<LONG> values;
    // The platform takes the address of an index value, not a position; with lower bound 0 the two
    // are the same.
    for (LONG i = 0; i <= 2; ++i) {
        LONG value = 0;
        SafeArrayGetElement(result.Get(), &i, &value);
        values.push_back(value);
    }
    EXPECT_EQ((std::vector<LONG>{812, -1, 7}), values);
}

TEST(DatasheetArraysTest, AnEmptyResultArrayHasNoElements)
{
    ScopedSafeArray result = NewLongArray({});
    ASSERT_NE(nullptr, result.Get());
    LONG lower = -1;
    // Starts at 5 and not at -1, because -1 is the right answer here and an upper bound never
    // written would pass.
    LONG upper = 5;
    SafeArrayGetLBound(result.Get(), 1, &lower);
    SafeArrayGetUBound(result.Get(), 1, &upper);
    EXPECT_EQ(0, lower);
    EXPECT_EQ(-1, upper);
}

// The longest name an argument message takes.
const wchar_t kLongestName[] = L"N23456789012345678901234567890123456789012345678901234567890123";
// sizeof counts the terminating nul too, hence the - 1. If the limit changes, the name must change
// with it, or the rows below that use it no longer test the longest message.
static_assert(sizeof(kLongestName) / sizeof(wchar_t) - 1 == CArrayName::kMaxLength);

TEST(DatasheetArraysTest, ArgumentMessagesNameTheArrayAndTheIndexWhole)
{
    const std::wstring longest = kLongestName;
    const struct {
        const char* name;
        CArgumentError error;
        std::wstring expected;
    } cases[] = {
        {"null", CArgumentError(L"ObjectIds", ArrayFault::Null), L"ObjectIds: the array is null"},
        {"wrong element type", CArgumentError(L"ObjectIds", ArrayFault::WrongElementType),
         L"ObjectIds: the array does not hold elements of the expected type"},
        {"no bounds", CArgumentError(L"datasheetTemplateIds", ArrayFault::NoBounds),
         L"datasheetTemplateIds: the array has no bounds"},
        {"unreadable", CArgumentError(L"SelectDatasheetsDlg selection", ArrayFault::Unreadable),
         L"SelectDatasheetsDlg selection: the array cannot be read"},
        {"own index", CArgumentError(L"ObjectIds", 3), L"ObjectIds has no element at index 3"},
        {"index 0", CArgumentError(L"statuses", 0, L"documentIds"),
         L"statuses has no element at index 0, an index of documentIds"},
        {"index -1", CArgumentError(L"statuses", -1, L"documentIds"),
         L"statuses has no element at index -1, an index of documentIds"},
        {"index of another array", CArgumentError(L"datasheetTemplateIds", 2, L"ObjectIds"),
         L"datasheetTemplateIds has no element at index 2, an index of ObjectIds"},
        {"lowest index", CArgumentError(L"datasheetTemplateIds", LONG(INT_MIN), L"ObjectIds"),
         L"datasheetTemplateIds has no element at index -2147483648, an index of ObjectIds"},
        {"highest index", CArgumentError(L"datasheetTemplateIds", LONG(INT_MAX), L"ObjectIds"),
         L"datasheetTemplateIds has no element at index 2147483647, an index of ObjectIds"},
        {"the longest names with the longest index are not cut",
         CArgumentError(kLongestName, LONG(INT_MIN), kLongestName),
         longest + L" has no element at index -2147483648, an index of " + longest},
        {"the longest name with the longest fault is not cut",
         CArgumentError(kLongestName, ArrayFault::WrongElementType),
         longest + L": the array does not hold elements of the expected type"},
    };
    // The rows cover the two forms of message: a fault of the whole array, and a missing index
    // with or without the array the index came from. The index rows include 0, -1 and both ends of
    // LONG, where the number has the most characters: -2147483648 takes 11.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(E_INVALIDARG, c.error.hr);
        EXPECT_EQ(c.expected, c.error.message);
        EXPECT_EQ(c.error.text, c.error.message) << "composed into the exception's own text";
    }
}

TEST(DatasheetArraysTest, ACopiedArgumentErrorCarriesItsOwnMessage)
{
    std::wstring copied;
    std::wstring assigned;
    // Starts with another HRESULT and another message, so that the assignment has to replace both.
    CArgumentError target(E_FAIL, L"before");
    {
        const CArgumentError original(L"ObjectIds", 5, L"datasheetTemplateIds");
        const CArgumentError copy(original);
        // The target outlives the original. Its message is read again after the block, when a
        // message still referring to the original's text would refer to a destroyed object.
        target = original;
        EXPECT_EQ(copy.text, copy.message);
        EXPECT_EQ(target.text, target.message);
        copied = copy.message;
    }
    assigned = target.message;
    EXPECT_EQ(L"ObjectIds has no element at index 5, an index of datasheetTemplateIds", copied);
    EXPECT_EQ(L"ObjectIds has no element at index 5, an index of datasheetTemplateIds", assigned);
    EXPECT_EQ(E_INVALIDARG, target.hr);

    // A literal message is passed on as it is, also by a copy.
    const wchar_t* literal = L"The array must have one dimension";
    // This constructor is given the HRESULT and a finished message, so there is nothing to compose
    // and the text of the literal has to come through unchanged.
    const CArgumentError plain{E_INVALIDARG, literal};
    const CArgumentError plainCopy(plain);
    EXPECT_EQ(literal, plain.message);
    EXPECT_EQ(literal, plainCopy.message);
}

// The same messages as above, but now thrown by the helper functions and read in a handler, so
// they have to survive the throw. The last case leaves out the other array's name, and the message
// then ends after the index.
TEST(DatasheetArraysTest, ThrownArgumentErrorsCarryTheirMessageToTheCatch)
{
    EXPECT_EQ(L"ObjectIds: the array is null",
              ArgumentMessage([] { ThrowArrayFault(L"ObjectIds", ArrayFault::Null); }));
    EXPECT_EQ(L"statuses has no element at index -2147483648, an index of documentIds",
              ArgumentMessage([] { ThrowMissingElement(L"statuses", LONG(INT_MIN), L"documentIds"); }));
    EXPECT_EQ(L"SelectDatasheetsDlg selection has no element at index 2147483647",
              ArgumentMessage([] { ThrowMissingElement(L"SelectDatasheetsDlg selection", LONG(INT_MAX)); }));
}

TEST(DatasheetArraysTest, TakingOverADialogsArrayChecksItFirst)
{
    EXPECT_EQ(L"SelectDatasheetsDlg selection: the array is null",
              ArgumentMessage([] { TakeOverArray(nullptr, VT_I4, L"SelectDatasheetsDlg selection"); }));
    EXPECT_EQ(L"SelectDatasheetsByTypeDlg selection: the array does not hold elements of the expected type",
              ArgumentMessage([] {
                  // VT_I4 and VT_UI4 elements are both 4 bytes wide, so a check by size would let
                  // this array through. The element type itself has to match.
                  TakeOverArray(SafeArrayCreateVector(VT_I4, 0, 2), VT_UI4, L"SelectDatasheetsByTypeDlg selection");
              }));
    EXPECT_EQ(L"datasheetsStatuses of CreateDatasheetByObject: the array does not hold elements of the expected type",
              ArgumentMessage([] {
                  // VT_INT is refused where VT_I4 is expected, although both are signed and 32
                  // bits wide.
                  TakeOverArray(SafeArrayCreateVector(VT_INT, 0, 1), VT_I4,
                                L"datasheetsStatuses of CreateDatasheetByObject");
              }));
    SAFEARRAY* rows = SafeArrayCreateVector(VT_UI4, 0, 2);
    ScopedSafeArray owned = TakeOverArray(rows, VT_UI4, L"SelectDatasheetsByTypeDlg selection");
    // The same pointer comes back: the array is taken over, not copied. From here on the
    // ScopedSafeArray owns it, and the test must not destroy it as well.
    EXPECT_EQ(rows, owned.Get());
}

TEST(DatasheetArraysTest, ACopyCountsAndReadsByIndexValue)
{
    // With lower bound -1 the three values have the index values -1, 0 and 1, so an accessor that
    // mixed up index and position would return the wrong text.
    TestArray texts = TextArray(-1, {L"a", L"b\0c", nullptr});
    // RunMember supplies the activity that CArrayCopy needs. The refused accesses are caught
    // inside the body by ArgumentMessage, so the member itself still has to end with S_OK.
    HRESULT hr = RunMember(L"DatasheetArraysTest::Frame", [&](CActivity& activity) {
        CArrayCopy copy(activity, texts.Address(), VT_BSTR, L"datasheetTemplateIds");
        EXPECT_NE(texts.Get(), copy.Get());
        const ArrayBounds bounds = copy.Bounds();
        EXPECT_EQ(-1, bounds.lower);
        EXPECT_EQ(3u, bounds.Count());
        // IndexAt turns a position counted from 0 into an index value: -1 + 2 = 1.
        EXPECT_EQ(1, bounds.IndexAt(2));
        EXPECT_EQ(0, bounds.IndexAt(1));
        EXPECT_EQ(L"a", FromBstr(copy.TextAt(-1).Get()));
        // Index 1 is present and holds a null text, which is returned as null and is not an error,
        // unlike index 2 below.
        EXPECT_EQ(nullptr, copy.TextAt(1).Get());
        EXPECT_EQ(L"datasheetTemplateIds has no element at index 2", ArgumentMessage([&] { copy.TextAt(2); }));
        EXPECT_EQ(L"datasheetTemplateIds has no element at index -2", ArgumentMessage([&] { copy.TextAt(-2); }));
        EXPECT_EQ(L"datasheetTemplateIds has no element at index -2147483648",
                  ArgumentMessage([&] { copy.TextAt(INT_MIN); }));
        // The distance from -1 to 2147483647 is 2147483648, one more than a LONG holds, so the
        // offset from the lower bound cannot be worked out in 32 bits.
        EXPECT_EQ(L"datasheetTemplateIds has no element at index 2147483647",
                  ArgumentMessage([&] { copy.TextAt(INT_MAX); }));
        // Index 0 exists, so it is the element type alone that makes this access fail.
        EXPECT_EQ(L"datasheetTemplateIds: the array does not hold elements of the expected type",
                  ArgumentMessage([&] { copy.LongAt(0); }));
    });
    EXPECT_EQ(S_OK, hr);
}

// From lower bound 0x7FFFFFFF the platform's upper bound wraps to LONG's
// smallest value; the index values go on upwards instead.
TEST(DatasheetArraysTest, ACopyPastTheTopOfTheIndexRangeIsReadByIndexValuesBeyondIt)
{
    // Two values from 2147483647 on: the second has the index value 2147483648, which no LONG can
    // hold. That is why index values are handled in 64 bits.
    TestArray texts = TextArray(LONG(INT_MAX), {L"a", L"b"});
    TestArray longs = LongArray(LONG(INT_MAX), {10, 20});
    HRESULT hr = RunMember(L"DatasheetArraysTest::Frame", [&](CActivity& activity) {
        CArrayCopy saTemplates(activity, texts.Address(), VT_BSTR, L"datasheetTemplateIds");
        CArrayCopy saObjects(activity, longs.Address(), VT_I4, L"ObjectIds");
        const ArrayBounds bounds = saTemplates.Bounds();
        EXPECT_EQ(2u, bounds.Count());
        EXPECT_EQ(2147483648LL, bounds.IndexAt(1));
        EXPECT_EQ(L"a", FromBstr(saTemplates.TextAt(bounds.IndexAt(0)).Get()));
        // The second argument is the array the index was taken from. It does not change which
        // element is read; it is named in the message when the element is missing.
        EXPECT_EQ(L"b", FromBstr(saTemplates.TextAt(bounds.IndexAt(1), saObjects).Get()));
        EXPECT_EQ(20, saObjects.LongAt(2147483648LL));
        EXPECT_EQ(L"datasheetTemplateIds has no element at index 2147483649",
                  ArgumentMessage([&] { saTemplates.TextAt(2147483649LL); }));
        // -2147483648 is what 2147483648 becomes when cut to 32 bits. It must not be accepted as
        // another name for the second element.
        EXPECT_EQ(L"ObjectIds has no element at index -2147483648, an index of datasheetTemplateIds",
                  ArgumentMessage([&] { saObjects.LongAt(INT_MIN, saTemplates); }));
    });
    EXPECT_EQ(S_OK, hr);
}

TEST(DatasheetArraysTest, AnIndexOfAnotherArrayIsNamedWithIt)
{
    // The identifiers stand at 2147483646 and 2147483647 and the one template at -2147483648, so
    // the two arrays share no index value, and an index of one is missing in the other.
    TestArray objects = LongArray(LONG(INT_MAX) - 1, {10, 20});
    TestArray templates = TextArray(LONG(INT_MIN), {L"a"});
    HRESULT hr = RunMember(L"DatasheetArraysTest::Frame", [&](CActivity& activity) {
        CArrayCopy saObjects(activity, objects.Address(), VT_I4, L"ObjectIds");
        CArrayCopy saTemplates(activity, templates.Address(), VT_BSTR, L"datasheetTemplateIds");
        EXPECT_EQ(L"a", FromBstr(saTemplates.TextAt(INT_MIN, saObjects).Get()));
        // Index 2147483647 is position 1 of ObjectIds, hence 20, although the array passed along
        // has no such index.
        EXPECT_EQ(20, saObjects.LongAt(INT_MAX, saTemplates));
        EXPECT_EQ(L"datasheetTemplateIds has no element at index 2147483647, an index of ObjectIds",
                  ArgumentMessage([&] { saTemplates.TextAt(INT_MAX, saObjects); }));
        EXPECT_EQ(L"ObjectIds has no element at index -2147483648, an index of datasheetTemplateIds",
                  ArgumentMessage([&] { saObjects.LongAt(INT_MIN, saTemplates); }));
        // The index is present in ObjectIds, so the type is what fails. A fault of the whole array
        // is reported without the index or the other array's name.
        EXPECT_EQ(L"ObjectIds: the array does not hold elements of the expected type",
                  ArgumentMessage([&] { saObjects.TextAt(INT_MAX, saTemplates); }));
    });
    EXPECT_EQ(S_OK, hr);
}

TEST(DatasheetArraysTest, ACopyRefusesNullAndWrongTypeArraysByName)
{
    // Its address is a valid pointer to a null array, as against the null pointer in the first
    // row. Both have to end in the same message.
    TestArray nullArray;
    TestArray ints = IntArray(0, {1});
    const struct {
        const char* name;
        SAFEARRAY** array;
        std::wstring expected;
    } cases[] = {
        {"a null reference", nullptr, L"documentIds: the array is null"},
        {"a null array", nullArray.Address(), L"documentIds: the array is null"},
        {"VT_INT elements", ints.Address(), L"documentIds: the array does not hold elements of the expected type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled inside the member and compared after it, so that the HRESULT and the message can
        // be checked separately.
        std::wstring message;
        HRESULT hr = RunMember(L"DatasheetArraysTest::Frame", [&](CActivity& activity) {
            message = ArgumentMessage([&] { CArrayCopy copy(activity, c.array, VT_I4, L"documentIds"); });
        });
        // The argument error was caught before it reached RunMember, so the member sees no
        // failure.
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(c.expected, message);
    }
}

// ArrayBounds is the lower bound and the element count. {2147483646, 2} still ends within LONG, at
// 2147483647; {2147483647, 2} is the first to reach past it.
TEST(DatasheetArraysTest, BoundsAtTheEdgesOfTheIndexRangeCount)
{
    EXPECT_EQ(0u, (ArrayBounds{0, 0}.Count()));
    EXPECT_FALSE((ArrayBounds{0, 0}.Holds(0)));
    EXPECT_EQ(2u, (ArrayBounds{2147483646, 2}.Count()));
    EXPECT_EQ(2147483647, (ArrayBounds{2147483646, 2}.IndexAt(1)));
    // Past LONG's range the index values go on upwards, not round to LONG_MIN.
    EXPECT_EQ(2147483648LL, (ArrayBounds{2147483647, 2}.IndexAt(1)));
    EXPECT_TRUE((ArrayBounds{2147483647, 2}.Holds(2147483648LL)));
    // LONG's smallest value is where a wrapped index would land, so it must lie outside these
    // bounds.
    EXPECT_FALSE((ArrayBounds{2147483647, 2}.Holds(-2147483647LL - 1)));
    // The last index is 2147483647 + 2 - 1 = 2147483648, so the next one is already outside.
    EXPECT_FALSE((ArrayBounds{2147483647, 2}.Holds(2147483649LL)));
    EXPECT_EQ(-2147483647 - 1, (ArrayBounds{-2147483647 - 1, 1}.IndexAt(0)));
    EXPECT_TRUE((ArrayBounds{-2147483647 - 1, 1}.Holds(-2147483647LL - 1)));
}

TEST(DatasheetArraysTest, AnArrayAtTheTopOfTheIndexRangeIsReadWholeWithoutOverflow)
{
    // The last index is LONG's largest value. A LONG loop running up to and including it would
    // overflow on its final increment.
    TestArray longs = LongArray(2147483646, {-7, 2147483647});
    ASSERT_NE(nullptr, longs.Get());
    std::vector<LONG> read;
    HRESULT hr = RunMember(L"DatasheetArraysTest::Frame", [&](CActivity& activity) {
        CArrayCopy copy(activity, longs.Address(), VT_I4, L"ObjectIds");
        const ArrayBounds bounds = copy.Bounds();
        // The loop counts positions from 0 to Count() - 1 and has each one turned into an index
        // value, so the counter itself never comes near the end of the range.
        for (ULONG p = 0; p < bounds.Count(); ++p) read.push_back(copy.LongAt(bounds.IndexAt(p)));
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ((std::vector<LONG>{-7, 2147483647}), read);
}

// A VT_UI4 array whose first dimension (rows at `lower`) holds 100 + row and
// whose later columns hold 900 + row; `columns` may be 0.
SAFEARRAY* SelectionRows(LONG lower, ULONG rows, UINT dimensions, ULONG columns)
{
    // Bounds are given first dimension first.
    SAFEARRAYBOUND bounds[3] = {{rows, lower}, {columns, 5}, {columns, -3}};
    // The platform reads as many bounds as there are dimensions, so with one dimension the column
    // count has no effect.
    SAFEARRAY* array = SafeArrayCreate(VT_UI4, dimensions, bounds);
    EXPECT_NE(nullptr, array);
    ULONG cells = rows;
    // The cell count is rows times columns for each further dimension: 3 rows in three dimensions
    // with 2 columns each make 3 * 2 * 2 = 12. With 0 columns it is 0, and nothing is written
    // below.
    for (UINT d = 1; d < dimensions; ++d) cells *= columns;
    ULONG* data = static_cast<ULONG*>(array->pvData);
    // The first dimension varies fastest in storage.
    for (ULONG cell = 0; cell < cells; ++cell) data[cell] = (cell < rows ? 100 : 900) + cell % rows;
    return array;
}

// Each case has three rows. A value of 100 + p shows that row p was read in the first column of
// each later dimension; one from 900 on would mean that the reading had moved along the wrong
// dimension.
TEST(DatasheetArraysTest, ASelectionIsReadAlongItsFirstDimensionAtEveryLowerBound)
{
    struct Case
    {
        const char* name;
        LONG lower;
        UINT dimensions;
        ULONG columns;
        // False where a later dimension has no elements: the first dimension still counts three
        // rows, but there is no cell behind them.
        bool readable;
    };
    const Case cases[] = {
        {"one dimension", 0, 1, 0, true},
        {"one dimension at the top of the index range", 2147483645, 1, 0, true},
        {"two dimensions", -1, 2, 2, true},
        {"two dimensions at the top of the index range", 2147483645, 2, 2, true},
        {"three dimensions at the top of the index range", 2147483645, 3, 2, true},
        {"one dimension past the top of the index range", 2147483647, 1, 0, true},
        {"two dimensions past the top of the index range", 2147483646, 2, 2, true},
        {"one dimension from LONG's smallest value", -2147483647 - 1, 1, 0, true},
        {"a second dimension without elements", 0, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection is handed the new array directly, and the test keeps no pointer to it.
        CSelection selection(SelectionRows(c.lower, 3, c.dimensions, c.columns), VT_UI4,
                             L"SelectDatasheetsByTypeDlg selection");
        const ArrayBounds bounds = selection.Bounds();
        // The count comes from the first dimension alone, so it is 3 even in the case without
        // data.
        ASSERT_EQ(3u, bounds.Count());
        for (ULONG p = 0; p < 3; ++p) {
            if (c.readable) {
                EXPECT_EQ(100 + p, selection.At(bounds.IndexAt(p)));
            } else {
                // The index lies within the bounds and still fails, because the array has no data
                // for it.
                EXPECT_EQ(L"SelectDatasheetsByTypeDlg selection has no element at index " +
                              std::to_wstring(bounds.IndexAt(p)),
                          ArgumentMessage([&] { selection.At(bounds.IndexAt(p)); }));
            }
        }
        // Widened before the subtraction: below LONG's smallest value comes -2147483649, which a
        // LONG cannot hold.
        const LONGLONG below = LONGLONG(bounds.lower) - 1;
        EXPECT_EQ(L"SelectDatasheetsByTypeDlg selection has no element at index " + std::to_wstring(below),
                  ArgumentMessage([&] { selection.At(below); }));
    }
}

// A dialog's array whose bounds claim more data than the 32 bits the platform
// counts its data size in (a size overflow at creation, data for the size cut
// to 32 bits) is refused as a whole, in both widths alike, before any row is
// read past its data; so is one whose element size is not 32 bits.
TEST(DatasheetArraysTest, ASelectionWhoseDataIsNotWhatItsBoundsSayIsNotRead)
{
    {
        // Three dimensions of 0x10000, 0x10000 and 3 rows: 3 * 2^32 cells.
        SAFEARRAY* rows = SelectionRows(0, 3, 3, 1);
        // The bounds are changed after creation, so the data stays at 3 cells. A descriptor stores
        // its bounds last dimension first: entries 0 and 1 are the later dimensions, and entry 2
        // keeps the 3 rows. The cell count 3 * 0x10000 * 0x10000 is 0 in its low 32 bits.
        rows->rgsabound[0].cElements = 0x10000;
        rows->rgsabound[1].cElements = 0x10000;
        EXPECT_EQ(L"SelectDatasheetsByTypeDlg selection: the array cannot be read", ArgumentMessage([&] {
                      CSelection selection(rows, VT_UI4, L"SelectDatasheetsByTypeDlg selection");
                  }));
    }
    {
        // One dimension: 0x40000001 elements of 4 bytes, cut to 4 bytes.
        SAFEARRAY* rows = SelectionRows(0, 1, 1, 0);
        // 0x40000001 * 4 is 0x100000004, whose low 32 bits are 4. That is exactly the size of the
        // one element really present, so a comparison in 32 bits would find nothing wrong.
        rows->rgsabound[0].cElements = 0x40000001;
        EXPECT_EQ(L"SelectDatasheetsDlg selection: the array cannot be read", ArgumentMessage([&] {
                      CSelection selection(rows, VT_UI4, L"SelectDatasheetsDlg selection");
                  }));
    }
    {
        SAFEARRAY* rows = SelectionRows(0, 2, 1, 0);
        // The array still reports VT_UI4, so the type alone does not reveal the change; the
        // element size has to be checked too.
        rows->cbElements = 2;
        EXPECT_EQ(L"SelectDatasheetsDlg selection: the array does not hold elements of the expected type",
                  ArgumentMessage([&] { CSelection selection(rows, VT_UI4, L"SelectDatasheetsDlg selection"); }));
    }
}

TEST(DatasheetArraysTest, ASelectionIsNamedInItsFailuresAtTheEndsOfTheIndexRange)
{
    {
        // A single row at the top of the range. One step further, wrapped to 32 bits, would be
        // LONG's smallest value, and the selection must refuse that index rather than read its
        // row.
        CSelection selection(SelectionRows(LONG(INT_MAX), 1, 1, 0), VT_UI4, L"SelectDatasheetsByTypeDlg selection");
        EXPECT_EQ(100u, selection.At(INT_MAX));
        EXPECT_EQ(L"SelectDatasheetsByTypeDlg selection has no element at index -2147483648",
                  ArgumentMessage([&] { selection.At(INT_MIN); }));
    }
    {
        // The mirror case: one step below LONG's smallest value would wrap to its largest.
        CSelection selection(SelectionRows(LONG(INT_MIN), 1, 1, 0), VT_UI4, L"SelectDatasheetsDlg selection");
        EXPECT_EQ(100u, selection.At(INT_MIN));
        EXPECT_EQ(L"SelectDatasheetsDlg selection has no element at index 2147483647",
                  ArgumentMessage([&] { selection.At(INT_MAX); }));
    }
    EXPECT_EQ(L"SelectDatasheetsDlg selection: the array is null",
              ArgumentMessage([] { CSelection selection(nullptr, VT_I4, L"SelectDatasheetsDlg selection"); }));
    // A descriptor without dimensions has no bounds to read along.
    SAFEARRAY* descriptor = nullptr;
    // This allocates a descriptor without data and records its type. The type matches what the
    // selection expects, so the missing dimension is the only thing left to refuse.
    ASSERT_EQ(S_OK, SafeArrayAllocDescriptorEx(VT_I4, 1, &descriptor));
    // Set by hand after the allocation, which was made for one dimension.
    descriptor->cDims = 0;
    EXPECT_EQ(L"SelectDatasheetsDlg selection: the array has no bounds",
              ArgumentMessage([&] { CSelection selection(descriptor, VT_I4, L"SelectDatasheetsDlg selection"); }));
}

} // namespace
