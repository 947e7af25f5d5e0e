// Helpers shared by the tests of the attribute, unit and workspace members:
// the call object's creation steps, caller-owned arrays of any shape, and
// BSTR out-parameters that start with a sentinel (SentinelBstr).
#pragma once

#include "core/scopedvariant.h"
#include "support/membertest.h"
#include "support/testarray.h"

#include <optional>
#include <string>
#include <vector>

// CreateServiceCall, Initialize(0), SetServer of the explorer service and
// SetMethod(method): the record both ways of obtaining a call object leave.
Steps Primed(const wchar_t* method);

TestArray NewVector(VARTYPE type, ULONG count, LONG lowerBound = 0);
// Texts in order; std::nullopt gives a null BSTR. Embedded NULs are kept.
TestArray TextVector(const std::vector<std::optional<std::wstring>>& texts, LONG lowerBound = 0);
// Variants holding these numbers as VT_I4.
TestArray NumberVariants(const std::vector<LONG>& numbers);

// A BSTR that keeps embedded NULs.
ScopedBstr Text(const std::wstring& text);
