// Scope-bound owner of one BSTR.
#pragma once

#include "checkedsize.h"

#include <windows.h>
#include <oleauto.h>

#include <cwchar>

class ScopedBstr
{
public:
    ScopedBstr() noexcept = default;
    // A copy of the text up to its first NUL; a null text stays null. The
    // length is measured here, not by the platform, so that a text longer
    // than a BSTR holds is refused rather than cut.
    explicit ScopedBstr(const wchar_t* text) : m_bstr(text ? NewBstr(text, wcslen(text)) : nullptr) {}
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;
    ScopedBstr(ScopedBstr&& other) noexcept : m_bstr(other.Release()) {}
    ~ScopedBstr() { Reset(); }

    BSTR Get() const noexcept { return m_bstr; }
    UINT Length() const noexcept { return SysStringLen(m_bstr); }
    bool Empty() const noexcept { return Length() == 0; }

    // Out-parameter for a call that hands over a new BSTR.
    BSTR* Receive() noexcept
    {
        Reset();
        return &m_bstr;
    }
    void Reset(BSTR bstr = nullptr) noexcept
    {
        if (m_bstr && m_bstr != bstr) SysFreeString(m_bstr);
        m_bstr = bstr;
    }
    // Hands the BSTR on to the caller.
    BSTR Release() noexcept
    {
        BSTR bstr = m_bstr;
        m_bstr = nullptr;
        return bstr;
    }

private:
    BSTR m_bstr = nullptr;
};
