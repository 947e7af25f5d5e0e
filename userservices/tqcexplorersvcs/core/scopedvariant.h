// Scope-bound owner of one VARIANT.
#pragma once

#include "checkedsize.h"

#include <windows.h>
#include <oleauto.h>

#include <cwchar>

class ScopedVariant
{
public:
    ScopedVariant() noexcept { m_var.vt = VT_EMPTY; }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    ~ScopedVariant() { Clear(); }

    static ScopedVariant Long(LONG value) noexcept
    {
        ScopedVariant v;
        v.m_var.vt = VT_I4;
        v.m_var.lVal = value;
        return v;
    }
    static ScopedVariant Bool(bool value) noexcept
    {
        ScopedVariant v;
        v.m_var.vt = VT_BOOL;
        v.m_var.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    // A fresh copy of the text up to its first NUL (measured as ScopedBstr
    // does); a null text stays null.
    static ScopedVariant Text(const wchar_t* text)
    {
        ScopedVariant v;
        // Typed only once the text is there: a refused one leaves it empty.
        v.m_var.bstrVal = text ? NewBstr(text, wcslen(text)) : nullptr;
        v.m_var.vt = VT_BSTR;
        return v;
    }

    ScopedVariant(ScopedVariant&& other) noexcept
    {
        m_var = other.m_var;
        other.m_var.vt = VT_EMPTY;
    }

    const VARIANT& Get() const noexcept { return m_var; }
    VARIANT* Receive() noexcept
    {
        Clear();
        return &m_var;
    }

private:
    // Values that own nothing need no call into the platform to be cleared;
    // request values are mostly such numbers and flags.
    void Clear() noexcept
    {
        switch (m_var.vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I2:
        case VT_I4:
        case VT_INT:
        case VT_BOOL:
        case VT_R8:
            m_var.vt = VT_EMPTY;
            break;
        case VT_BSTR:
            // What VariantClear does for a text; most request texts are null.
            if (m_var.bstrVal) SysFreeString(m_var.bstrVal);
            m_var.vt = VT_EMPTY;
            break;
        default:
            VariantClear(&m_var);
        }
    }

    VARIANT m_var;
};
