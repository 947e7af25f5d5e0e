/*
 * Builds both sides of the folder tests: the call records they expect and the arrays they pass in.
 * ContentEditSteps puts a whole expected record together from Primed, the folder element and
 * ObjectIdSteps, so a change to the record format made in those two reaches the tests through it.
 * The element makers return closures that fill a VARIANT when called, and VariantArray runs them
 * one by one while it builds the array. The returned arrays are owned by their TestArray.
 */
#include "foldertest.h"

Steps Primed(const wchar_t* method, const wchar_t* server)
{
    return {L"CreateServiceCall", L"Initialize(0)", std::wstring(L"SetServer(\"") + server + L"\")",
            std::wstring(L"SetMethod(\"") + method + L"\")"};
}

// An empty list gives no steps, which Join then adds as nothing.
Steps ObjectIdSteps(std::initializer_list<const wchar_t*> texts)
{
    Steps steps;
    for (const wchar_t* text : texts) {
        steps.push_back(L"StartElement(\"ObjectID\")");
        steps.push_back(L"CloseStartTag");
        steps.push_back(std::wstring(L"AddText(\"") + text + L"\")");
        steps.push_back(L"EndElement(\"ObjectID\")");
    }
    return steps;
}

Steps ContentEditSteps(const wchar_t* name, LONG folder, std::initializer_list<const wchar_t*> texts)
{
    // The quoted name is shared by the start and the end record, so the two cannot drift apart.
    const std::wstring element = std::wstring(L"\"") + name + L"\"";
    return Join({Primed(name),
                 {L"StartElement(" + element + L")",
                  L"AddAttribute(\"FolderID\", VT_I4 " + std::to_wstring(folder) + L")", L"CloseStartTag"},
                 ObjectIdSteps(texts),
                 {L"EndElement(" + element + L")", L"Execute(0)"}});
}

VariantMaker I4(LONG value)
{
    return [value](VARIANT& v) {
        v.vt = VT_I4;
        v.lVal = value;
    };
}

VariantMaker I2(SHORT value)
{
    return [value](VARIANT& v) {
        v.vt = VT_I2;
        v.iVal = value;
    };
}

VariantMaker I8(LONGLONG value)
{
    return [value](VARIANT& v) {
        v.vt = VT_I8;
        v.llVal = value;
    };
}

VariantMaker R8(double value)
{
    return [value](VARIANT& v) {
        v.vt = VT_R8;
        v.dblVal = value;
    };
}

VariantMaker Bool(bool value)
{
    return [value](VARIANT& v) {
        v.vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so the bool must not be stored directly.
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    };
}

// The closure keeps the pointer and not a copy, so the text must live until the maker has run;
// string literals do. Each run allocates a new BSTR, which whoever holds the variant has to clear.
VariantMaker Text(const wchar_t* text)
{
    return [text](VARIANT& v) {
        v.vt = VT_BSTR;
        v.bstrVal = text ? SysAllocString(text) : nullptr;
    };
}

VariantMaker Empty()
{
    return [](VARIANT& v) { v.vt = VT_EMPTY; };
}

VariantMaker Null()
{
    return [](VARIANT& v) { v.vt = VT_NULL; };
}

TestArray VariantArray(const std::vector<VariantMaker>& elements, LONG lowerBound)
{
    // No elements give a real array of length zero, which is not the same as a null array.
    TestArray array(SafeArrayCreateVector(VT_VARIANT, lowerBound, static_cast<ULONG>(elements.size())));
    for (size_t i = 0; i < elements.size(); ++i) {
        VARIANT value;
        VariantInit(&value);
        elements[i](value);
        // SafeArrayPutElement takes the index in the array's own bounds: with a lower bound of 1
        // the third element goes to index 3.
        LONG index = lowerBound + static_cast<LONG>(i);
        EXPECT_EQ(S_OK, SafeArrayPutElement(array.Get(), &index, &value));
        // The array has stored a copy, so the text made by the maker must be freed here.
        VariantClear(&value);
    }
    return array;
}

TestArray LongArray(const std::vector<LONG>& elements, LONG lowerBound)
{
    TestArray array(SafeArrayCreateVector(VT_I4, lowerBound, static_cast<ULONG>(elements.size())));
    for (size_t i = 0; i < elements.size(); ++i) {
        LONG index = lowerBound + static_cast<LONG>(i);
        LONG value = elements[i];
        EXPECT_EQ(S_OK, SafeArrayPutElement(array.Get(), &index, &value));
    }
    return array;
}

TestArray ShortArray(const std::vector<SHORT>& elements)
{
    TestArray array(SafeArrayCreateVector(VT_I2, 0, static_cast<ULONG>(elements.size())));
    for (size_t i = 0; i < elements.size(); ++i) {
        LONG index = static_cast<LONG>(i);
        SHORT value = elements[i];
        EXPECT_EQ(S_OK, SafeArrayPutElement(array.Get(), &index, &value));
    }
    return array;
}

TestArray TextArray(const std::vector<const wchar_t*>& elements)
{
    TestArray array(SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(elements.size())));
    for (size_t i = 0; i < elements.size(); ++i) {
        LONG index = static_cast<LONG>(i);
        BSTR value = SysAllocString(elements[i]);
        // For BSTR elements the function takes the BSTR itself, not its address. It stores a copy,
        // which is why the local one is freed next.
        EXPECT_EQ(S_OK, SafeArrayPutElement(array.Get(), &index, value));
        SysFreeString(value);
    }
    return array;
}
