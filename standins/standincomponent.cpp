#include "standincomponent.h"

void AnswerText(BSTR* out, const std::wstring& text)
{
    if (!out) Fault(E_POINTER, L"No place for the answer");
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy) throw std::bad_alloc();
    *out = copy;
}

std::wstring TextOf(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

SAFEARRAY* RowArray(const std::vector<long>& rows, VARTYPE type)
{
    SAFEARRAY* array = SafeArrayCreateVector(type, 0, static_cast<ULONG>(rows.size()));
    if (!array) throw std::bad_alloc();
    for (size_t i = 0; i < rows.size(); ++i) {
        LONG index = static_cast<LONG>(i);
        LONG value = rows[i];
        const HRESULT hr = SafeArrayPutElement(array, &index, &value);
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            Fault(hr, L"The selection array cannot be filled");
        }
    }
    return array;
}

void CheckRows(const std::vector<long>& rows, size_t offered, const wchar_t* component, const std::wstring& plan)
{
    for (long row : rows) {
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
