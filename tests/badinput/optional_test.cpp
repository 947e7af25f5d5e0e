// The optional class view of GetAttributeProperties as every variant type,
// by value and by reference: "none" only for the three tags that mean it,
// the platform's conversion to text for everything else, and a clear
// failure (before any request is executed) when that conversion fails.
#include "badinputcase.h"

#include <functional>

namespace {

// These tests put one optional argument through a long list of variant shapes and check what
// GetAttributeProperties records for each. Storage holds the values, and each VariantCase is a
// closure that copies one of them, or its address, into a fresh VARIANT. The test fills Storage
// first, since the closures read it only when they run. For each case and route, ExpectedFor works
// out the answer with the platform's own conversion, then the member is called and the workspace's
// records are searched for the matching line. The variants borrow everything, so Storage and the
// owners of its text, object and array must outlive every call.
struct Storage
{
    SHORT i2 = -12;
    LONG i4 = 123456;
    FLOAT r4 = 1.5f;
    DOUBLE r8 = -2.25;
    // Zero until the test fills it through VarCyFromI4; the decimal below is filled the same way.
    CY cy = {};
    DATE date = 45000.5;
    BSTR text = nullptr;
    BSTR nullText = nullptr;
    IDispatch* dispatch = nullptr;
    IUnknown* unknown = nullptr;
    SCODE error = DISP_E_PARAMNOTFOUND;
    VARIANT_BOOL flag = VARIANT_TRUE;
    VARIANT inner = {};
    // Needs no later setup, because VT_EMPTY is 0 and zero-initialisation already gives that tag.
    VARIANT innerEmpty = {};
    VARIANT innerMissing = {};
    DECIMAL decimal = {};
    CHAR i1 = -3;
    // From here the unsigned values lie above the signed maximum of their width, so a conversion
    // with the wrong sign shows in the text: 200 would read as -56 and 65000 as -536.
    BYTE ui1 = 200;
    USHORT ui2 = 65000;
    ULONG ui4 = 4000000000UL;
    // Outside the 32-bit range, so cutting it to a LONG would change the text.
    LONGLONG i8 = -9000000000LL;
    ULONGLONG ui8 = 18000000000000000000ULL;
    INT intValue = -5;
    UINT uintValue = 5;
    SAFEARRAY* array = nullptr;
};

// A label for the failure trace and the function that shapes the variant. The closures hold member
// pointers and no Storage, so the list can be built independently of one.
struct VariantCase
{
    std::string what;
    std::function<void(VARIANT&, Storage&)> make;
};

// Field ties the Storage member to the VARIANT member, so a pair of different types does not
// compile. The tag is not tied to them and has to be matched by hand. Pointers are copied as they
// are, without a new reference or a new string.
template <class Field>
VariantCase Value(const char* what, VARTYPE type, Field Storage::*field, Field VARIANT::*member)
{
    return {what, [=](VARIANT& v, Storage& s) {
                v.vt = type;
                v.*member = s.*field;
            }};
}

// Sets the tag and leaves the payload alone, for tags that carry no value or that are not valid in
// a variant by value.
VariantCase Tag(const char* what, VARTYPE type)
{
    return {what, [=](VARIANT& v, Storage&) { v.vt = type; }};
}

// Points the variant at the Storage field itself, so a callee that writes through the reference
// changes Storage for the cases after it. VT_I4 (3) becomes 0x4003 with VT_BYREF (0x4000).
template <class Field>
VariantCase Reference(const char* what, VARTYPE type, Field Storage::*field, Field* VARIANT::*member)
{
    return {what, [=](VARIANT& v, Storage& s) {
                // The cast is needed because the bitwise or yields an int.
                v.vt = static_cast<VARTYPE>(VT_BYREF | type);
                v.*member = &(s.*field);
            }};
}

// Writes the untyped byref member, so it also serves tags that have no pointer member of their
// own, such as VT_EMPTY or the undefined 0x0FFF.
VariantCase NullReference(const char* what, VARTYPE type)
{
    return {what, [=](VARIANT& v, Storage&) {
                v.vt = static_cast<VARTYPE>(VT_BYREF | type);
                v.byref = nullptr;
            }};
}

std::vector<VariantCase> Cases()
{
    std::vector<VariantCase> cases = {
        Tag("VT_EMPTY", VT_EMPTY),
        Tag("VT_NULL", VT_NULL),
        Value("VT_ERROR missing", VT_ERROR, &Storage::error, &VARIANT::scode),
        {"VT_ERROR E_FAIL", [](VARIANT& v, Storage&) {
             // An error code other than "parameter not found": ExpectedFor treats every VT_ERROR
             // as no class view, whatever its code.
             v.vt = VT_ERROR;
             v.scode = E_FAIL;
         }},
        Value("VT_I2", VT_I2, &Storage::i2, &VARIANT::iVal),
        Value("VT_I4", VT_I4, &Storage::i4, &VARIANT::lVal),
        Value("VT_R4", VT_R4, &Storage::r4, &VARIANT::fltVal),
        Value("VT_R8", VT_R8, &Storage::r8, &VARIANT::dblVal),
        Value("VT_CY", VT_CY, &Storage::cy, &VARIANT::cyVal),
        Value("VT_DATE", VT_DATE, &Storage::date, &VARIANT::date),
        Value("VT_BSTR", VT_BSTR, &Storage::text, &VARIANT::bstrVal),
        Value("VT_BSTR null", VT_BSTR, &Storage::nullText, &VARIANT::bstrVal),
        Value("VT_DISPATCH without a value", VT_DISPATCH, &Storage::dispatch, &VARIANT::pdispVal),
        {"VT_DISPATCH null", [](VARIANT& v, Storage&) {
             v.vt = VT_DISPATCH;
             v.pdispVal = nullptr;
         }},
        Value("VT_BOOL", VT_BOOL, &Storage::flag, &VARIANT::boolVal),
        Tag("VT_VARIANT by value", VT_VARIANT),
        Value("VT_UNKNOWN", VT_UNKNOWN, &Storage::unknown, &VARIANT::punkVal),
        {"VT_UNKNOWN null", [](VARIANT& v, Storage&) {
             v.vt = VT_UNKNOWN;
             v.punkVal = nullptr;
         }},
        {"VT_DECIMAL", [](VARIANT& v, Storage& s) {
             // The decimal has to be copied before the tag is set: DECIMAL overlays the whole
             // VARIANT and its reserved first word lies on vt, so the other order would wipe out
             // the tag.
             v.decVal = s.decimal;
             v.vt = VT_DECIMAL;
         }},
        Value("VT_I1", VT_I1, &Storage::i1, &VARIANT::cVal),
        Value("VT_UI1", VT_UI1, &Storage::ui1, &VARIANT::bVal),
        Value("VT_UI2", VT_UI2, &Storage::ui2, &VARIANT::uiVal),
        Value("VT_UI4", VT_UI4, &Storage::ui4, &VARIANT::ulVal),
        Value("VT_I8", VT_I8, &Storage::i8, &VARIANT::llVal),
        Value("VT_UI8", VT_UI8, &Storage::ui8, &VARIANT::ullVal),
        Value("VT_INT", VT_INT, &Storage::intValue, &VARIANT::intVal),
        Value("VT_UINT", VT_UINT, &Storage::uintValue, &VARIANT::uintVal),
        Tag("VT_VOID", VT_VOID),
        Tag("VT_HRESULT", VT_HRESULT),
        Tag("VT_PTR", VT_PTR),
        Tag("VT_SAFEARRAY", VT_SAFEARRAY),
        Tag("VT_CARRAY", VT_CARRAY),
        Tag("VT_USERDEFINED", VT_USERDEFINED),
        Tag("VT_LPSTR", VT_LPSTR),
        Tag("VT_LPWSTR", VT_LPWSTR),
        {"VT_RECORD without record information", [](VARIANT& v, Storage&) {
             v.vt = VT_RECORD;
             // Both pointers are cleared, so there is neither a record nor a description of one to
             // convert from.
             v.pvRecord = nullptr;
             v.pRecInfo = nullptr;
         }},
        Tag("VT_INT_PTR", VT_INT_PTR),
        Tag("VT_FILETIME", VT_FILETIME),
        Tag("VT_BLOB", VT_BLOB),
        Tag("VT_CLSID", VT_CLSID),
        Tag("VT_BSTR_BLOB", VT_BSTR_BLOB),
        Tag("no such type", 0x7FFF),
        Value("VT_ARRAY|VT_I4", VT_ARRAY | VT_I4, &Storage::array, &VARIANT::parray),
        {"VT_ARRAY|VT_I4 null", [](VARIANT& v, Storage&) {
             v.vt = VT_ARRAY | VT_I4;
             v.parray = nullptr;
         }},
        Reference("VT_BYREF|VT_I2", VT_I2, &Storage::i2, &VARIANT::piVal),
        Reference("VT_BYREF|VT_I4", VT_I4, &Storage::i4, &VARIANT::plVal),
        Reference("VT_BYREF|VT_R4", VT_R4, &Storage::r4, &VARIANT::pfltVal),
        Reference("VT_BYREF|VT_R8", VT_R8, &Storage::r8, &VARIANT::pdblVal),
        Reference("VT_BYREF|VT_CY", VT_CY, &Storage::cy, &VARIANT::pcyVal),
        Reference("VT_BYREF|VT_DATE", VT_DATE, &Storage::date, &VARIANT::pdate),
        Reference("VT_BYREF|VT_BSTR", VT_BSTR, &Storage::text, &VARIANT::pbstrVal),
        Reference("VT_BYREF|VT_BSTR to null", VT_BSTR, &Storage::nullText, &VARIANT::pbstrVal),
        Reference("VT_BYREF|VT_DISPATCH", VT_DISPATCH, &Storage::dispatch, &VARIANT::ppdispVal),
        Reference("VT_BYREF|VT_ERROR", VT_ERROR, &Storage::error, &VARIANT::pscode),
        Reference("VT_BYREF|VT_BOOL", VT_BOOL, &Storage::flag, &VARIANT::pboolVal),
        Reference("VT_BYREF|VT_VARIANT to VT_I4", VT_VARIANT, &Storage::inner, &VARIANT::pvarVal),
        Reference("VT_BYREF|VT_VARIANT to VT_EMPTY", VT_VARIANT, &Storage::innerEmpty, &VARIANT::pvarVal),
        Reference("VT_BYREF|VT_VARIANT to a missing one", VT_VARIANT, &Storage::innerMissing, &VARIANT::pvarVal),
        Reference("VT_BYREF|VT_UNKNOWN", VT_UNKNOWN, &Storage::unknown, &VARIANT::ppunkVal),
        Reference("VT_BYREF|VT_DECIMAL", VT_DECIMAL, &Storage::decimal, &VARIANT::pdecVal),
        Reference("VT_BYREF|VT_I1", VT_I1, &Storage::i1, &VARIANT::pcVal),
        Reference("VT_BYREF|VT_UI1", VT_UI1, &Storage::ui1, &VARIANT::pbVal),
        Reference("VT_BYREF|VT_UI2", VT_UI2, &Storage::ui2, &VARIANT::puiVal),
        Reference("VT_BYREF|VT_UI4", VT_UI4, &Storage::ui4, &VARIANT::pulVal),
        Reference("VT_BYREF|VT_I8", VT_I8, &Storage::i8, &VARIANT::pllVal),
        Reference("VT_BYREF|VT_UI8", VT_UI8, &Storage::ui8, &VARIANT::pullVal),
        Reference("VT_BYREF|VT_INT", VT_INT, &Storage::intValue, &VARIANT::pintVal),
        Reference("VT_BYREF|VT_UINT", VT_UINT, &Storage::uintValue, &VARIANT::puintVal),
        Reference("VT_BYREF|VT_ARRAY|VT_I4", VT_ARRAY | VT_I4, &Storage::array, &VARIANT::pparray),
        NullReference("VT_BYREF|VT_I4 to nothing", VT_I4),
        NullReference("VT_BYREF|VT_BSTR to nothing", VT_BSTR),
        NullReference("VT_BYREF|VT_VARIANT to nothing", VT_VARIANT),
        NullReference("VT_BYREF|VT_DISPATCH to nothing", VT_DISPATCH),
        NullReference("VT_BYREF|VT_EMPTY", VT_EMPTY),
        NullReference("VT_BYREF|VT_NULL", VT_NULL),
        NullReference("VT_BYREF|no such type", 0x0FFF),
    };
    return cases;
}

// What the member must make of `value`: the class view text (null: none) or
// the conversion's failure.
struct Expected
{
    HRESULT hr = S_OK;
    // Empty both for the tags that mean none and for a conversion that gives a null BSTR. After a
    // failed conversion it is also empty, but the test then does not look at it.
    std::optional<std::wstring> classView;
};

// Uses the platform conversion as the reference instead of fixed texts, since the text of a date
// or a fraction can depend on the locale.
Expected ExpectedFor(const VARIANT& value)
{
    Expected expected;
    // The whole tag is compared, so a reference to an error or to a missing variant is not taken
    // for none here; it goes through the conversion like any other value.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL || value.vt == VT_ERROR) return expected;
    VARIANT converted;
    VariantInit(&converted);
    // The API takes a non-const source, hence the cast. The result goes to a separate variant, so
    // the caller's value is not converted in place.
    expected.hr = VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, VT_BSTR);
    // An error object left on the thread by the conversion must not be mistaken for one set by the
    // member called next.
    ClearThreadError();
    if (SUCCEEDED(expected.hr)) {
        // Folds every success code into S_OK, because the test compares the member's result for
        // equality.
        expected.hr = S_OK;
        expected.classView = converted.bstrVal ? std::wstring(converted.bstrVal) : std::wstring();
        // A null BSTR is recorded differently from an empty text, so it must not stay an empty
        // string here.
        if (!converted.bstrVal) expected.classView.reset();
    }
    // Frees the converted BSTR, which has been copied by now.
    VariantClear(&converted);
    return expected;
}

// Has to match the recorder's spelling character for character. The text View gives
// AddAttribute("ClassView", VT_BSTR "View"); quotes inside the text are not escaped.
std::wstring ClassViewRecord(const std::optional<std::wstring>& text)
{
    return text ? L"AddAttribute(\"ClassView\", VT_BSTR \"" + *text + L"\")" : L"AddAttribute(\"ClassView\", VT_BSTR null)";
}

TEST_F(BadInputTest, TheOptionalClassViewAsEveryVariantType)
{
    CaseCount count("optional variant");
    const Member& member = MemberNamed(L"GetAttributeProperties");
    ComPtr<IDispatch> object = NewNonWorkspace();
    OwnedArray array = NumberedVector(VT_I4, 0, 2);
    Storage storage;
    // Quotes, markup and printf directives, so escaping or formatting the class view on its way
    // would show in the record.
    ScopedBstr text(L"View \"<&>\" %s%n");
    storage.text = text.Get();
    // Borrowed without AddRef, so the reference counts compared below belong to the ComPtr and to
    // whatever the call takes.
    storage.dispatch = object.Get();
    storage.unknown = object.Get();
    storage.array = array.Get();
    storage.inner.vt = VT_I4;
    storage.inner.lVal = 99;
    storage.innerMissing.vt = VT_ERROR;
    storage.innerMissing.scode = DISP_E_PARAMNOTFOUND;
    VarCyFromI4(42, &storage.cy);
    VarDecFromI4(-77, &storage.decimal);

    for (const VariantCase& c : Cases()) {
        for (Route route : {Route::Table, Route::Name}) {
            SCOPED_TRACE(c.what + " " + RouteName(route));
            // Never passed to VariantClear: it would free the text or release the object that
            // Storage only borrows.
            VARIANT value;
            VariantInit(&value);
            c.make(value, storage);
            // Computed before the reference count is read, so that the conversion's own use of the
            // object stays out of the comparison.
            const Expected expected = ExpectedFor(value);
            const ULONG objectRefs = RefCount(object.Get());

            RecordingWorkspace fresh;
            CaseInputs inputs(member, fresh.Dispatch());
            inputs.SetOptional(value);
            const Outcome outcome = CallMember(member, services.Get(), inputs.Get(), route);
            CheckCase(member, inputs.Get(), outcome, fresh);
            // Fails both when the member keeps a reference and when it releases one it does not
            // own.
            EXPECT_EQ(objectRefs, RefCount(object.Get()));
            EXPECT_EQ(text.Get(), storage.text) << "the caller's text was replaced";
            count.Add();
            // The dispatch layer turned the variant away and the member never ran, so there is no
            // result to compare. The ownership checks above still apply and the case is counted.
            if (outcome.refusedByDispatch) continue;
            EXPECT_EQ(expected.hr, outcome.hr);
            const auto& records = fresh.Records();
            if (SUCCEEDED(expected.hr)) {
                // The record may stand anywhere in the sequence; its position is not checked here.
                EXPECT_NE(records.end(), std::find(records.begin(), records.end(), ClassViewRecord(expected.classView)))
                    << Narrow(ClassViewRecord(expected.classView));
            } else {
                // Earlier steps may have been recorded; only the execution of the request must be
                // absent.
                EXPECT_EQ(records.end(), std::find(records.begin(), records.end(), L"Execute(0)"));
            }
        }
    }
}

} // namespace
