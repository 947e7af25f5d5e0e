// Random SAFEARRAY shapes and element types through both list readers: no
// crash, the count and the readable elements as the array says, and the
// array's lock count back where it was.
#include "fuzz.h"

#include "core/safearrays.h"

#include <vector>

namespace {

// Holds the three types the integer reader takes, VT_I2, VT_I4 and VT_VARIANT, beside others for
// which it must report no elements.
const VARTYPE kTypes[] = {VT_I2, VT_I4, VT_R8, VT_BSTR, VT_VARIANT, VT_UI1, VT_BOOL, VT_UNKNOWN, VT_DISPATCH, VT_I8,
                          VT_UI4, VT_DECIMAL, VT_CY, VT_DATE, VT_ERROR};

// Overwrites without clearing, so the variant must own nothing on entry; elements of a newly
// created array are zeroed and meet this.
void FillVariant(FuzzRandom& random, VARIANT& value)
{
    switch (random() % 6) {
    case 0: value.vt = VT_I4; value.lVal = static_cast<LONG>(random()); break;
    // Ranges up to about 4.29e12, so most of these values are too large for a LONG and exercise
    // the failing conversion.
    case 1: value.vt = VT_R8; value.dblVal = static_cast<double>(random()) * 1e3; break;
    case 2: value.vt = VT_BSTR; value.bstrVal = SysAllocString(random() % 2 ? L"12" : L"not a number"); break;
    case 3: value.vt = VT_NULL; break;
    case 4: value.vt = VT_BOOL; value.boolVal = VARIANT_TRUE; break;
    default: value.vt = VT_EMPTY; break;
    }
}

// Returns an unlocked array that the caller destroys, or null if it could not be created.
SAFEARRAY* RandomArray(FuzzRandom& random)
{
    const UINT dims = 1 + random() % 3;
    std::vector<SAFEARRAYBOUND> bounds(dims);
    for (auto& bound : bounds) {
        bound.cElements = random() % 6;
        const int kind = static_cast<int>(random() % 4);
        // Lower bounds of 0, -999 to 0, 1, or close to the largest LONG. With at most five
        // elements the last index from 0x7FFFFFF0 is 0x7FFFFFF4, which still fits.
        bound.lLbound = kind == 0 ? 0 : kind == 1 ? -static_cast<LONG>(random() % 1000) : kind == 2 ? 0x7FFFFFF0 : 1;
    }
    const VARTYPE type = kTypes[random() % (sizeof(kTypes) / sizeof(kTypes[0]))];
    SAFEARRAY* array = SafeArrayCreate(type, dims, bounds.data());
    if (!array || SafeArrayLock(array) != S_OK) return array;
    ULONG total = 1;
    // One empty dimension makes the total 0 and the fill loop does nothing.
    for (const auto& bound : bounds) total *= bound.cElements;
    for (ULONG i = 0; i < total; ++i) {
        // The elements lie one after another in memory, so a single counter reaches them whatever
        // the number of dimensions.
        BYTE* element = static_cast<BYTE*>(array->pvData) + i * array->cbElements;
        if (type == VT_VARIANT) {
            FillVariant(random, *reinterpret_cast<VARIANT*>(element));
        } else if (type == VT_BSTR) {
            *reinterpret_cast<BSTR*>(element) = random() % 3 ? SysAllocString(L"case") : nullptr;
        } else if (type != VT_UNKNOWN && type != VT_DISPATCH) {
            // Interface pointers are left null and never get random bytes: SafeArrayDestroy would
            // call Release through them.
            for (ULONG b = 0; b < array->cbElements; ++b) element[b] = static_cast<BYTE>(random());
        }
    }
    // A locked array cannot be destroyed, so the lock must not outlive the fill.
    SafeArrayUnlock(array);
    return array;
}

// The integer at position p, read here from the array's data as the type it
// was made with; false where the integer reader must skip the element.
bool IntegerInData(SAFEARRAY* array, VARTYPE type, ULONG p, LONG& value)
{
    const BYTE* element = static_cast<const BYTE*>(array->pvData) + static_cast<size_t>(p) * array->cbElements;
    switch (type) {
    case VT_I2: value = *reinterpret_cast<const SHORT*>(element); return true;
    case VT_I4: value = *reinterpret_cast<const LONG*>(element); return true;
    case VT_VARIANT: {
        VARIANT converted;
        VariantInit(&converted);
        // Converts into a variant of its own, so the source element is left as it was for the
        // reader under test.
        const HRESULT hr =
            VariantChangeType(&converted, const_cast<VARIANT*>(reinterpret_cast<const VARIANT*>(element)), 0, VT_I4);
        // Meaningful only when the function returns true; the caller compares the number only in
        // that case.
        value = converted.lVal;
        VariantClear(&converted);
        return SUCCEEDED(hr);
    }
    default: return false;
    }
}

} // namespace

// Runs each array through both readers and checks them against the descriptor and the raw data.
// Problems are counted and the run goes on, so one call reports the total over its inputs.
int FuzzArrayReaders(FuzzRandom& random, long inputs)
{
    int problems = 0;
    for (long i = 0; i < inputs; ++i) {
        SAFEARRAY* array = RandomArray(random);
        if (!array) continue;
        const USHORT locksBefore = array->cLocks;
        {
            // The readers live in this inner block so that their destructors have run before the
            // lock count is compared.
            CTextList texts(array);
            CIntegerList integers(array);
            const bool oneDimension = SafeArrayGetDim(array) == 1;
            if (texts.Usable() && !oneDimension) ++problems;
            if (integers.Usable() && !oneDimension) ++problems;
            if (texts.Usable() && texts.Count() != array->rgsabound[0].cElements) ++problems;
            for (ULONG p = 0; p < texts.Count(); ++p) {
                VARIANT view;
                ScopedVariant holder;
                // A true answer promises a BSTR with at least one character. The view is not
                // initialised, so it may be looked at only after TextAt has returned true.
                if (texts.TextAt(p, view, holder) && (view.vt != VT_BSTR || SysStringLen(view.bstrVal) == 0)) {
                    ++problems;
                }
            }
            // Stays VT_EMPTY if the type cannot be read, which makes the expected count 0.
            VARTYPE type = VT_EMPTY;
            SafeArrayGetVartype(array, &type);
            const bool integerType = type == VT_I2 || type == VT_I4 || type == VT_VARIANT;
            const ULONG elements = oneDimension && integerType ? array->rgsabound[0].cElements : 0;
            if (integers.Count() != elements) ++problems;
            // Bounded by both counts, so a wrong Count() is reported above without this loop
            // reading past the array's data.
            for (ULONG p = 0; p < integers.Count() && p < elements; ++p) {
                LONG value = 0;
                LONG expected = 0;
                const bool read = integers.IntegerAt(p, value);
                // The two readings must agree on whether the element can be read and, if so, on
                // the number.
                if (read != IntegerInData(array, type, p, expected) || (read && value != expected)) ++problems;
            }
            // The position just past the last element must give null.
            if (texts.ElementAt(texts.Count()) != nullptr) ++problems;
        }
        if (array->cLocks != locksBefore) ++problems;
        SafeArrayDestroy(array);
    }
    return problems;
}
