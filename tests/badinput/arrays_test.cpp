// Every array parameter with arrays of every element type, of 0 to 3
// dimensions, with negative and huge lower bounds, locked and fixed-size:
// each is read as its member reads arrays, or refused with a clear HRESULT,
// and the caller's array is left exactly as it was.
#include "badinputcase.h"

#include <climits>
#include <cstring>

namespace {

const VARTYPE kElementTypes[] = {VT_I2,  VT_I4,   VT_R4, VT_R8,      VT_CY,  VT_DATE, VT_BSTR, VT_DISPATCH,
                                 VT_ERROR, VT_BOOL, VT_VARIANT, VT_UNKNOWN, VT_DECIMAL, VT_I1, VT_UI1, VT_UI2,
                                 VT_UI4, VT_I8,   VT_UI8, VT_INT, VT_UINT};
// The last two at the top of the index range: with 2 elements per dimension
// the platform's upper bound of the first is LONG's largest value, then it
// wraps past it; either way every element is read.
const LONG kLowerBounds[] = {0, -5, LONG(INT_MIN), LONG(INT_MAX - 1), LONG(INT_MAX)};

// The state the array is in when the member gets it. Locked adds one to its lock count, FixedSize
// sets its FADF_FIXEDSIZE flag.
enum class Shape
{
    Plain,
    Locked,
    FixedSize,
};
const char* ShapeName(Shape shape)
{
    return shape == Shape::Plain ? "plain" : shape == Shape::Locked ? "locked" : "fixed-size";
}

// Cell k (in memory order) holds the number 7 + k in the element type.
void FillCell(VARTYPE type, void* cell, LONG number)
{
    // Currency and decimal go through the conversion functions because their storage is scaled: 7
    // as currency is stored as 70000. Booleans do not carry the number, all cells are true.
    // Strings belong to the array from here on and are freed with it.
    switch (type) {
    case VT_I2: *static_cast<SHORT*>(cell) = static_cast<SHORT>(number); break;
    case VT_I4: *static_cast<LONG*>(cell) = number; break;
    case VT_R4: *static_cast<FLOAT*>(cell) = static_cast<FLOAT>(number); break;
    case VT_R8: *static_cast<DOUBLE*>(cell) = number; break;
    case VT_DATE: *static_cast<DATE*>(cell) = number; break;
    case VT_CY: VarCyFromI4(number, static_cast<CY*>(cell)); break;
    case VT_DECIMAL: VarDecFromI4(number, static_cast<DECIMAL*>(cell)); break;
    case VT_BSTR: *static_cast<BSTR*>(cell) = SysAllocString(std::to_wstring(number).c_str()); break;
    case VT_ERROR: *static_cast<SCODE*>(cell) = number; break;
    case VT_BOOL: *static_cast<VARIANT_BOOL*>(cell) = VARIANT_TRUE; break;
    // New array memory is zeroed, so setting the type and the value is enough for a valid variant.
    case VT_VARIANT: {
        VARIANT* value = static_cast<VARIANT*>(cell);
        value->vt = VT_I4;
        value->lVal = number;
        break;
    }
    case VT_I1: *static_cast<CHAR*>(cell) = static_cast<CHAR>(number); break;
    case VT_UI1: *static_cast<BYTE*>(cell) = static_cast<BYTE>(number); break;
    case VT_UI2: *static_cast<USHORT*>(cell) = static_cast<USHORT>(number); break;
    case VT_UI4: *static_cast<ULONG*>(cell) = static_cast<ULONG>(number); break;
    case VT_I8: *static_cast<LONGLONG*>(cell) = number; break;
    case VT_UI8: *static_cast<ULONGLONG*>(cell) = static_cast<ULONGLONG>(number); break;
    case VT_INT: *static_cast<INT*>(cell) = number; break;
    case VT_UINT: *static_cast<UINT*>(cell) = static_cast<UINT>(number); break;
    default: break;   // interfaces stay null
    }
}

// An array of `dimensions` (1 to 3) dimensions of `count` elements each.
OwnedArray NewArray(VARTYPE type, UINT dimensions, LONG lowerBound, ULONG count = 2)
{
    // The dimensions are all alike, so their order in the descriptor does not matter.
    SAFEARRAYBOUND bounds[3];
    for (UINT d = 0; d < dimensions; ++d) bounds[d] = {count, lowerBound};
    OwnedArray array(SafeArrayCreate(type, dimensions, bounds));
    // Null means that the platform refused the type; callers must test for it.
    if (!array.Get()) return array;
    // The product of the dimensions: 3 dimensions of 2 elements give 8 cells, numbered 7 to 14.
    // With a count of 0 there are no cells and nothing is filled.
    ULONG cells = 1;
    for (UINT d = 0; d < dimensions; ++d) cells *= count;
    for (ULONG k = 0; k < cells; ++k) {
        // Writing straight into the data avoids index arithmetic, so the same loop serves negative
        // bounds and those at the end of the range.
        FillCell(type, static_cast<BYTE*>(array.Get()->pvData) + k * array.Get()->cbElements, static_cast<LONG>(7 + k));
    }
    return array;
}

// Everything of an array a callee could change.
struct Snapshot
{
    USHORT features = 0;
    ULONG locks = 0;
    USHORT dimensions = 0;
    std::vector<SAFEARRAYBOUND> bounds;
    void* data = nullptr;
    std::vector<BYTE> bytes;

    static Snapshot Of(SAFEARRAY* array)
    {
        Snapshot s;
        // Without an array the defaults stay, so two snapshots of null are equal.
        if (!array) return s;
        s.features = array->fFeatures;
        s.locks = array->cLocks;
        s.dimensions = array->cDims;
        s.bounds.assign(array->rgsabound, array->rgsabound + array->cDims);
        s.data = array->pvData;
        // A descriptor without dimensions has no cells; starting the product at 1 would count one.
        ULONG cells = array->cDims ? 1 : 0;
        for (USHORT d = 0; d < array->cDims; ++d) cells *= array->rgsabound[d].cElements;
        if (array->pvData) {
            const BYTE* bytes = static_cast<const BYTE*>(array->pvData);
            // The cells are copied as raw bytes. For strings and interfaces these are the
            // pointers, so a cell that was made to point elsewhere shows up as a change.
            s.bytes.assign(bytes, bytes + cells * array->cbElements);
        }
        return s;
    }
    bool operator==(const Snapshot& other) const
    {
        // SAFEARRAYBOUND has no comparison of its own, so the bounds are compared field by field,
        // after their number.
        if (bounds.size() != other.bounds.size()) return false;
        for (size_t i = 0; i < bounds.size(); ++i) {
            if (bounds[i].cElements != other.bounds[i].cElements || bounds[i].lLbound != other.bounds[i].lLbound) {
                return false;
            }
        }
        // The data pointer counts too: moving the same content to another block is also a change.
        return features == other.features && locks == other.locks && dimensions == other.dimensions &&
               data == other.data && bytes == other.bytes;
    }
};

// How the member reads the array at one input: what it must give.
struct ArrayExpectation
{
    // The number of items is compared only where the call is both expected to succeed and does.
    HRESULT hr = S_OK;
    ULONG items = 0;   // identifiers, case identifiers, datasheets or templates
};

// The description of one array, from which both the array itself and the expected result are
// worked out.
struct ArrayCase
{
    VARTYPE type;      // VT_EMPTY: no array
    UINT dimensions;   // 0: a descriptor without dimensions
    LONG lowerBound;
    ULONG count;
    bool nullPointer;  // by reference: the SAFEARRAY** itself is null
};

ArrayExpectation Expect(const Member& member, Param kind, const ArrayCase& c)
{
    const bool pairs = std::wstring(member.name) == L"CreateDatasheets";
    const bool array = c.type != VT_EMPTY;
    const ULONG first = array && c.dimensions ? c.count : 0;
    switch (KindOf(kind).reading) {
    case Reading::IntegerList: {
        // 16- and 32-bit integers and variants, one dimension; else no list.
        const bool read = array && c.dimensions == 1 && (c.type == VT_I2 || c.type == VT_I4 || c.type == VT_VARIANT);
        return {S_OK, read ? first : 0};
    }
    case Reading::TextList: {
        const bool read = array && c.dimensions == 1 && (c.type == VT_BSTR || c.type == VT_VARIANT);
        return {S_OK, read ? first : 0};
    }
    case Reading::Copied: {
        // Copied: only the one element type; CreateDatasheets wants one
        // dimension of both, ListDatasheetsByTemplate reads the first.
        const VARTYPE wanted = KindOf(kind).elements;
        if (!array || c.nullPointer || c.type != wanted || c.dimensions == 0) return {E_INVALIDARG, 0};
        if (pairs && c.dimensions != 1) return {E_INVALIDARG, 0};
        // At the top of the index range too, where the platform's own index
        // lookup of arrays of more dimensions overflows.
        return {S_OK, first};
    }
    default: return {};
    }
}

// The items the request carries, as recorded.
ULONG RecordedItems(const Member& member, const RecordingWorkspace& workspace)
{
    // Items show up either as writer calls in the records or inside a request sent as text, so
    // both are counted.
    ULONG items = 0;
    for (const std::wstring& record : workspace.Records()) {
        // Searching backwards from position 0 tests whether the record starts with the prefix.
        if (record.rfind(L"AddText(", 0) == 0 || record.rfind(L"AddValueElement(\"CaseId\"", 0) == 0) ++items;
    }
    for (const std::wstring& request : workspace.Requests()) {
        // The space after Datasheet keeps a longer element name, such as Datasheets, from being
        // counted.
        const std::wstring item = std::wstring(member.name) == L"CreateDatasheets" ? L"<Datasheet " : L"<TemplateId";
        for (size_t at = request.find(item); at != std::wstring::npos; at = request.find(item, at + 1)) ++items;
    }
    return items;
}

// The other array of CreateDatasheets, shaped like the one under test.
OwnedArray Partner(Param kind, const ArrayCase& c)
{
    // The partner has the type its own parameter wants and the same count, so a refusal comes from
    // the array under test. A case without dimensions gets a partner of one dimension with 2
    // elements, since NewArray needs at least one.
    const VARTYPE type = kind == Param::Longs ? VT_BSTR : VT_I4;
    return NewArray(type, c.dimensions ? c.dimensions : 1, c.lowerBound, c.dimensions ? c.count : 2);
}

struct Runner
{
    ITQCExplorerServices* services;
    CaseCount& count;

    // Builds the array once and passes it through both routes. Each route gets its own workspace
    // and inputs, and the lock or flag is set and undone within the route, so the second one meets
    // the array in its first state.
    void Run(const Member& member, size_t input, Param kind, const ArrayCase& c, Shape shape, const std::string& what)
    {
        OwnedArray array;
        if (c.type != VT_EMPTY) {
            if (c.dimensions == 0) {
                // A descriptor whose dimension count is 0, made by hand.
                SAFEARRAY* descriptor = nullptr;
                // The descriptor is allocated for one dimension, as the platform demands at least
                // one, and then set to 0. The end of this method undoes that.
                ASSERT_EQ(S_OK, SafeArrayAllocDescriptorEx(c.type, 1, &descriptor));
                descriptor->cDims = 0;
                array = OwnedArray(descriptor);
            } else {
                array = NewArray(c.type, c.dimensions, c.lowerBound, c.count);
            }
            // Leaves before anything is counted, so skipped types do not raise the number of
            // cases.
            if (!array.Get()) return;   // not an array type of this platform
        }
        for (Route route : {Route::Table, Route::Name}) {
            SCOPED_TRACE(Narrow(member.name) + " input " + std::to_string(input) + ": " + what + ", " +
                         ShapeName(shape) + ", " + RouteName(route));
            RecordingWorkspace fresh;
            CaseInputs inputs(member, fresh.Dispatch());
            inputs.SetArray(input, array.Get(), c.nullPointer);
            OwnedArray partner;
            if (std::wstring(member.name) == L"CreateDatasheets") {
                partner = Partner(kind, c);
                // The two arrays of CreateDatasheets are neighbours, numbers first: the partner of
                // the numbers is the next input, that of the texts the one before.
                inputs.SetArray(kind == Param::Longs ? input + 1 : input - 1, partner.Get());
            }
            if (array.Get() && shape == Shape::Locked) {
                // Locked before the snapshot, so the count to be found again after the call is 1,
                // not 0.
                ASSERT_EQ(S_OK, SafeArrayLock(array.Get()));
            }
            if (array.Get() && shape == Shape::FixedSize) array.Get()->fFeatures |= FADF_FIXEDSIZE;
            const Snapshot before = Snapshot::Of(array.Get());

            const Outcome outcome = CallMember(member, services, inputs.Get(), route);

            EXPECT_TRUE(before == Snapshot::Of(array.Get())) << "the caller's array was changed";
            if (array.Get() && shape == Shape::Locked) {
                // The lock has to go before the array is destroyed, because SafeArrayDestroy fails
                // on a locked array.
                EXPECT_EQ(S_OK, SafeArrayUnlock(array.Get()));
            }
            if (array.Get() && shape == Shape::FixedSize) array.Get()->fFeatures &= ~FADF_FIXEDSIZE;
            CheckCase(member, inputs.Get(), outcome, fresh);
            count.Add();
            // The member never ran, so its expected result does not apply; CheckCase has already
            // checked the refusal.
            if (outcome.refusedByDispatch) continue;
            const ArrayExpectation expected = Expect(member, kind, c);
            EXPECT_EQ(expected.hr, outcome.hr);
            if (SUCCEEDED(expected.hr) && SUCCEEDED(outcome.hr)) {
                EXPECT_EQ(expected.items, RecordedItems(member, fresh));
            }
        }
        // Gives the descriptor back the one dimension it was allocated with, empty, before its
        // owner destroys it.
        if (c.dimensions == 0 && array.Get()) {
            array.Get()->cDims = 1;
            array.Get()->rgsabound[0].cElements = 0;
        }
    }
};

TEST_F(BadInputTest, EveryArrayParameterWithArraysOfEveryKind)
{
    CaseCount count("arrays");
    Runner runner{services.Get(), count};
    for (const Member& member : Members()) {
        if (member.pattern == Pattern::Interactive) continue;
        size_t input = 0;
        for (Param kind : member.params) {
            if (!IsInput(kind)) continue;
            const size_t at = input++;
            if (!IsInputArray(kind)) continue;
            const bool byReference = KindOf(kind).byReference;
            runner.Run(member, at, kind, {VT_EMPTY, 1, 0, 0, false}, Shape::Plain, "a null array");
            if (byReference) runner.Run(member, at, kind, {VT_EMPTY, 1, 0, 0, true}, Shape::Plain, "a null reference");
            for (VARTYPE type : kElementTypes) {
                const std::string typeName = "type " + std::to_string(type);
                runner.Run(member, at, kind, {type, 0, 0, 0, false}, Shape::Plain, typeName + ", no dimensions");
                runner.Run(member, at, kind, {type, 1, 0, 0, false}, Shape::Plain, typeName + ", no elements");
                for (UINT dimensions = 1; dimensions <= 3; ++dimensions) {
                    for (LONG lowerBound : kLowerBounds) {
                        for (Shape s : {Shape::Plain, Shape::Locked, Shape::FixedSize}) {
                            runner.Run(member, at, kind, {type, dimensions, lowerBound, 2, false}, s,
                                       typeName + ", " + std::to_string(dimensions) + " dimensions from " +
                                           std::to_string(lowerBound));
                        }
                    }
                }
            }
        }
    }
}

} // namespace
