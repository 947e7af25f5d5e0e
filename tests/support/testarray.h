// A caller's SAFEARRAY that the test owns: destroyed at the end of its scope,
// which must find it unlocked (a member that leaves a caller's array locked
// fails there).
#pragma once

#include "core/scopedbstr.h"

#include <windows.h>
#include <oleauto.h>

#include <memory>

class TestArray
{
public:
    TestArray() noexcept = default;
    explicit TestArray(SAFEARRAY* array) noexcept : m_array(array) {}
    TestArray(TestArray&& other) noexcept : m_array(other.m_array), m_referenced(std::move(other.m_referenced))
    {
        other.m_array = nullptr;
    }
    TestArray(const TestArray&) = delete;
    TestArray& operator=(const TestArray&) = delete;
    ~TestArray();

    SAFEARRAY* Get() const noexcept { return m_array; }
    // The address a member receives as its SAFEARRAY** argument.
    SAFEARRAY** Address() noexcept { return &m_array; }
    void* At(LONG index) const;
    VARIANT& VariantAt(LONG index) const { return *static_cast<VARIANT*>(At(index)); }
    // A copy of `text` for an element to refer to (VT_BYREF | VT_BSTR): the
    // array does not own what its elements refer to, so it lives as long as
    // this object, and is freed after the array. One per array.
    BSTR* Referenced(const wchar_t* text);

private:
    struct ReferencedText
    {
        explicit ReferencedText(const wchar_t* text) : owner(text), bstr(owner.Get()) {}
        ScopedBstr owner;
        BSTR bstr;
    };

    SAFEARRAY* m_array = nullptr;
    std::unique_ptr<ReferencedText> m_referenced;
};
