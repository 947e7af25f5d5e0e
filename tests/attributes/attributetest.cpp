#include "attributetest.h"

Steps Primed(const wchar_t* method)
{
    return {L"CreateServiceCall", L"Initialize(0)", L"SetServer(\"TQDBExplorerSvcs.Main\")",
            std::wstring(L"SetMethod(\"") + method + L"\")"};
}

TestArray NewVector(VARTYPE type, ULONG count, LONG lowerBound)
{
    SAFEARRAYBOUND bound = {count, lowerBound};
    TestArray array(SafeArrayCreate(type, 1, &bound));
    EXPECT_NE(nullptr, array.Get());
    return array;
}

TestArray TextVector(const std::vector<std::optional<std::wstring>>& texts, LONG lowerBound)
{
    TestArray array = NewVector(VT_BSTR, static_cast<ULONG>(texts.size()), lowerBound);
    for (size_t i = 0; i < texts.size(); ++i) {
        // Elements of a new BSTR array are null, so skipping leaves a null text; an empty string
        // gets an allocated BSTR.
        if (!texts[i]) continue;
        *static_cast<BSTR*>(array.At(lowerBound + static_cast<LONG>(i))) = Text(*texts[i]).Release();
    }
    return array;
}

TestArray NumberVariants(const std::vector<LONG>& numbers)
{
    TestArray array = NewVector(VT_VARIANT, static_cast<ULONG>(numbers.size()));
    for (size_t i = 0; i < numbers.size(); ++i) {
        VARIANT& element = array.VariantAt(static_cast<LONG>(i));
        element.vt = VT_I4;
        element.lVal = numbers[i];
    }
    return array;
}

ScopedBstr Text(const std::wstring& text)
{
    ScopedBstr bstr;
    // The explicit length carries embedded NULs, where SysAllocString would stop at the first.
    bstr.Reset(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    return bstr;
}
