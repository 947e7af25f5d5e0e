/*
 * Converts texts and row lists between COM and C++ types for the components, and checks planned
 * rows against those offered.
 */
#include "standincomponent.h"

void AnswerText(BSTR* out, const std::wstring& text)
{
    if (!out) Fault(E_POINTER, L"No place for the answer");
    *out = NewBstr(text.data(), text.size());
}

std::wstring TextOf(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

SAFEARRAY* RowArray(const std::vector<long>& rows, VARTYPE type)
{
    // Every row needs an index from 0 that a LONG holds.
    const LONG count = LongCount(rows.size(), L"The selection");
    SAFEARRAY* array = SafeArrayCreateVector(type, 0, static_cast<ULONG>(count));
    if (!array) throw std::bad_alloc();
    for (LONG index = 0; index < count; ++index) {
        // SafeArrayPutElement reads the element through its address. A long has 32 bits on
        // Windows, so the same bytes fit VT_I4 and VT_UI4.
        LONG value = rows[static_cast<size_t>(index)];
        const HRESULT hr = SafeArrayPutElement(array, &index, &value);
        if (FAILED(hr)) {
            // Nothing else owns the array yet, so it is freed before the fault leaves the
            // function.
            SafeArrayDestroy(array);
            Fault(hr, L"The selection array cannot be filled");
        }
    }
    return array;
}

void CheckRows(const std::vector<long>& rows, size_t offered, const wchar_t* component, const std::wstring& plan)
{
    for (long row : rows) {
        // With 3 rows offered, -1 and 3 fault and 0 to 2 pass. An empty list passes, and so do
        // repeated rows.
        if (row < 0 || static_cast<size_t>(row) >= offered) {
            Fault(TQSI_E_BADPLAN, L"The dialog plan " + plan + L" chooses row " + std::to_wstring(row) + L" in " + component +
                                      L", which offers " + std::to_wstring(offered) + L" rows (counted from 0)");
        }
    }
}

std::wstring PlanQuoted(const CDialogPlan& plan)
{
    return L"\"" + plan.text + L"\"";
}
