// Helpers shared by the tests of the attribute, unit and workspace members:
// the call object's creation steps, caller-owned arrays of any shape, and
// BSTR out-parameters that start with a sentinel (SentinelBstr).
#pragma once

#include "core/scopedvariant.h"
#include "support/membertest.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// CreateServiceCall, Initialize(0), SetServer of the explorer service and
// SetMethod(method): the record both ways of obtaining a call object leave.
Steps Primed(const wchar_t* method);
Steps Join(Steps first, const Steps& second);

// A SAFEARRAY the test owns, destroyed at the end of its scope.
class TestArray
{
public:
    explicit TestArray(SAFEARRAY* array = nullptr) noexcept : m_array(array) {}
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

    SAFEARRAY* m_array;
    std::unique_ptr<ReferencedText> m_referenced;
};

TestArray NewVector(VARTYPE type, ULONG count, LONG lowerBound = 0);
// Texts in order; std::nullopt gives a null BSTR. Embedded NULs are kept.
TestArray TextVector(const std::vector<std::optional<std::wstring>>& texts, LONG lowerBound = 0);
// Variants holding these numbers as VT_I4.
TestArray NumberVariants(const std::vector<LONG>& numbers);

// A BSTR that keeps embedded NULs.
ScopedBstr Text(const std::wstring& text);
