// Random SAFEARRAY shapes and element types through both list readers: no
// crash, the count and the readable elements as the array says, and the
// array's lock count back where it was.
#include "fuzz.h"

#include "core/safearraylist.h"

#include <vector>

namespace {

const VARTYPE kTypes[] = {VT_I2, VT_I4, VT_R8, VT_BSTR, VT_VARIANT, VT_UI1, VT_BOOL, VT_UNKNOWN, VT_DISPATCH, VT_I8,
                          VT_UI4, VT_DECIMAL, VT_CY, VT_DATE, VT_ERROR};

void FillVariant(FuzzRandom& random, VARIANT& value)
{
    switch (random() % 6) {
    case 0: value.vt = VT_I4; value.lVal = static_cast<LONG>(random()); break;
    case 1: value.vt = VT_R8; value.dblVal = static_cast<double>(random()) * 1e3; break;
    case 2: value.vt = VT_BSTR; value.bstrVal = SysAllocString(random() % 2 ? L"12" : L"not a number"); break;
    case 3: value.vt = VT_NULL; break;
    case 4: value.vt = VT_BOOL; value.boolVal = VARIANT_TRUE; break;
    default: value.vt = VT_EMPTY; break;
    }
}

SAFEARRAY* RandomArray(FuzzRandom& random)
{
    const UINT dims = 1 + random() % 3;
    std::vector<SAFEARRAYBOUND> bounds(dims);
    for (auto& bound : bounds) {
        bound.cElements = random() % 6;
        const int kind = static_cast<int>(random() % 4);
        bound.lLbound = kind == 0 ? 0 : kind == 1 ? -static_cast<LONG>(random() % 1000) : kind == 2 ? 0x7FFFFFF0 : 1;
    }
    const VARTYPE type = kTypes[random() % (sizeof(kTypes) / sizeof(kTypes[0]))];
    SAFEARRAY* array = SafeArrayCreate(type, dims, bounds.data());
    if (!array || SafeArrayLock(array) != S_OK) return array;
    ULONG total = 1;
    for (const auto& bound : bounds) total *= bound.cElements;
    for (ULONG i = 0; i < total; ++i) {
        BYTE* element = static_cast<BYTE*>(array->pvData) + i * array->cbElements;
        if (type == VT_VARIANT) {
            FillVariant(random, *reinterpret_cast<VARIANT*>(element));
        } else if (type == VT_BSTR) {
            *reinterpret_cast<BSTR*>(element) = random() % 3 ? SysAllocString(L"case") : nullptr;
        } else if (type != VT_UNKNOWN && type != VT_DISPATCH) {
            for (ULONG b = 0; b < array->cbElements; ++b) element[b] = static_cast<BYTE>(random());
        }
    }
    SafeArrayUnlock(array);
    return array;
}

} // namespace

int FuzzArrayReaders(FuzzRandom& random, long inputs)
{
    int problems = 0;
    for (long i = 0; i < inputs; ++i) {
        SAFEARRAY* array = RandomArray(random);
        if (!array) continue;
        const USHORT locksBefore = array->cLocks;
        {
            CTextList texts(array);
            CIntegerList integers(array);
            const bool oneDimension = SafeArrayGetDim(array) == 1;
            if (texts.Usable() && !oneDimension) ++problems;
            if (integers.Usable() && !oneDimension) ++problems;
            if (texts.Usable() && texts.Count() != array->rgsabound[0].cElements) ++problems;
            for (ULONG p = 0; p < texts.Count(); ++p) {
                VARIANT view;
                ScopedVariant holder;
                if (texts.TextAt(p, view, holder) && (view.vt != VT_BSTR || SysStringLen(view.bstrVal) == 0)) {
                    ++problems;
                }
            }
            for (ULONG p = 0; p < integers.Count(); ++p) {
                LONG value = 0;
                integers.IntegerAt(p, value);
            }
            if (texts.ElementAt(texts.Count()) != nullptr) ++problems;
        }
        if (array->cLocks != locksBefore) ++problems;
        SafeArrayDestroy(array);
    }
    return problems;
}
