// GetObjectAttributes' request: the case list read from the caller's array of
// any shape, the flags, the texts; the array left as the caller gave it.
// SetObjectAttributes' text sent unchanged.
#include "attributetest.h"
#include "support/stubdispatch.h"

#include <functional>

namespace {

const wchar_t kActivity[] = L"ITQQExplorerServices::GetObjectAttributes";

// The record of a call with the fixture's arguments; `caseIds` absent means
// an empty case list ("AllCases"), present the CaseId values sent.
Steps ExpectedRecord(const std::optional<Steps>& caseIds)
{
    // The steps are compared in order, so the position of each one matters. With no case list,
    // AllCases comes straight after StartElement and ahead of OID; with one, that step is absent
    // and OID follows StartElement directly.
    Steps steps = Join({Primed(L"GetObjectAttributes"), {L"StartElement(\"Attributes\")"}});
    if (!caseIds) steps.push_back(L"AddAttribute(\"AllCases\", VT_I4 1)");
    // These literals mirror the arguments that Call passes: 7, an empty text, one true flag and
    // four false ones, then SI, Process and Design. Changing a value in one place means changing
    // it in the other.
    steps = Join({steps, {L"AddAttribute(\"OID\", VT_I4 7)", L"AddAttribute(\"MultipleOIDs\", VT_BSTR \"\")",
                         L"AddAttribute(\"AllAttributes\", VT_BOOL -1)",
                         L"AddAttribute(\"IncludeAssociations\", VT_BOOL 0)",
                         L"AddAttribute(\"IncludeSystem\", VT_BOOL 0)",
                         L"AddAttribute(\"IncludeDeprecated\", VT_BOOL 0)",
                         L"AddAttribute(\"ForceAttributeView\", VT_BOOL 0)",
                         L"AddAttribute(\"UnitSet\", VT_BSTR \"SI\")",
                         L"AddAttribute(\"ClassView\", VT_BSTR \"Process\")",
                         L"AddAttribute(\"CaseName\", VT_BSTR \"Design\")",
                         L"AddAttribute(\"SpecificAttributes\", VT_BSTR \"\")"}});
    // CaseOrder is a child element, so it follows every attribute. An engaged but empty list still
    // gives the StartElement and EndElement pair with nothing between; that is how a list whose
    // elements are all unusable differs from an absent list.
    if (caseIds) {
        steps.push_back(L"StartElement(\"CaseOrder\")");
        for (const auto& id : *caseIds) steps.push_back(L"AddValueElement(\"CaseId\", VT_BSTR \"" + id + L"\")");
        steps.push_back(L"EndElement(\"CaseOrder\")");
    }
    return Join({steps, {L"EndElement(\"Attributes\")", L"Execute(0)", L"GetResponseXml"}});
}

class GetObjectAttributesTest : public MemberTest
{
protected:
    // Passes `cases` through untouched, so a test can hand over a null pointer, a pointer to a
    // null array or a real array. Everything else is fixed to the values written into
    // ExpectedRecord, and the response text is received and then dropped.
    HRESULT Call(SAFEARRAY** cases)
    {
        // The one empty text serves both MultipleOIDs and SpecificAttributes, and both are
        // expected back as an empty text, not as null.
        ScopedBstr empty(L""), unitSet(L"SI"), classView(L"Process"), caseName(L"Design");
        ScopedBstr result;
        return services->GetObjectAttributes(7, empty.Get(), VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                                             VARIANT_FALSE, VARIANT_FALSE, unitSet.Get(), classView.Get(),
                                             workspace->Dispatch(), caseName.Get(), cases, empty.Get(),
                                             result.Receive());
    }
};

// --- Case lists that count as empty ---------------------------------------

struct EmptyCaseList
{
    const char* name;
    // A builder rather than a finished array, so each test makes its own when it runs and no array
    // is shared between tests.
    std::function<TestArray()> make;
    // True passes a null SAFEARRAY**; false passes the address of whatever `make` returned, which
    // may itself hold a null array. The member has to cope with both levels of null.
    bool nullPointer;
};

// Builds a one-dimensional array that does hold elements, but of a type that is neither text nor
// VARIANT. Such an array must count as empty, even though a number inside a VARIANT is turned into
// text.
TestArray Filled(VARTYPE type, ULONG count)
{
    TestArray array = NewVector(type, count);
    // Any non-zero bytes: an element must not be read as text.
    if (type != VT_UNKNOWN && type != VT_DISPATCH) {
        // Writes only the first byte of each element, which is enough for every type used here:
        // two VT_I4 elements become 0x31 each on a little-endian machine. Interface arrays are
        // skipped because destroying one calls Release on each non-null element, and a made-up
        // pointer would crash there.
        for (ULONG i = 0; i < count; ++i) *static_cast<BYTE*>(array.At(static_cast<LONG>(i))) = 0x31;
    }
    return array;
}

TestArray TwoDimensionalTexts()
{
    // Each bound is an element count followed by a lower bound, so this is a 2 by 2 array with
    // indexes 0 and 1 in both dimensions. All four elements hold "7", which would be a usable case
    // identifier in a vector, so reading them by mistake would show up as CaseId steps.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    TestArray array(SafeArrayCreate(VT_BSTR, 2, bounds));
    for (LONG i = 0; i < 2; ++i) {
        for (LONG j = 0; j < 2; ++j) {
            LONG index[2] = {i, j};
            void* element = nullptr;
            // The element is written through its address, so the array takes over the new string
            // itself. SafeArrayPutElement would store a copy and leave the first string to be
            // freed here.
            EXPECT_EQ(S_OK, SafeArrayPtrOfIndex(array.Get(), index, &element));
            *static_cast<BSTR*>(element) = SysAllocString(L"7");
        }
    }
    return array;
}

// A descriptor that claims three texts but holds no data.
TestArray DescriptorWithoutData()
{
    // Only the descriptor is allocated, so pvData stays null while the bound says three elements.
    // A reader that trusts the element count alone would follow the null pointer.
    SAFEARRAY* array = nullptr;
    EXPECT_EQ(S_OK, SafeArrayAllocDescriptorEx(VT_BSTR, 1, &array));
    array->rgsabound[0].cElements = 3;
    array->rgsabound[0].lLbound = 0;
    return TestArray(array);
}

class EmptyCaseLists : public GetObjectAttributesTest, public testing::WithParamInterface<EmptyCaseList> {};

// Every shape must succeed and give the same record as passing no array at all: a list that can't
// be read is not an error but a request for all cases.
TEST_P(EmptyCaseLists, AskForAllCasesFirstAndSendNoCaseOrder)
{
    TestArray cases = GetParam().make();
    // The array is built even for the null pointer case, where it goes unused.
    EXPECT_EQ(S_OK, Call(GetParam().nullPointer ? nullptr : cases.Address()));
    ExpectRecords(ExpectedRecord(std::nullopt), workspace->Records());
}

// The two vectors with zero elements belong here, while a vector that holds only empty texts is
// expected to send an empty CaseOrder instead. The choice of AllCases thus depends on the array
// having elements to read, not on how many identifiers come out.
INSTANTIATE_TEST_SUITE_P(
    Shapes, EmptyCaseLists,
    testing::Values(EmptyCaseList{"EmptyTexts", [] { return NewVector(VT_BSTR, 0); }, false},
                    EmptyCaseList{"EmptyVariants", [] { return NewVector(VT_VARIANT, 0); }, false},
                    EmptyCaseList{"NullArray", [] { return TestArray(); }, false},
                    EmptyCaseList{"NullPointer", [] { return TestArray(); }, true},
                    EmptyCaseList{"TwoDimensions", TwoDimensionalTexts, false},
                    EmptyCaseList{"Longs", [] { return Filled(VT_I4, 2); }, false},
                    EmptyCaseList{"Shorts", [] { return Filled(VT_I2, 2); }, false},
                    EmptyCaseList{"Bytes", [] { return Filled(VT_UI1, 2); }, false},
                    EmptyCaseList{"Doubles", [] { return Filled(VT_R8, 2); }, false},
                    EmptyCaseList{"Booleans", [] { return Filled(VT_BOOL, 2); }, false},
                    EmptyCaseList{"Interfaces", [] { return Filled(VT_UNKNOWN, 2); }, false},
                    EmptyCaseList{"Dispatches", [] { return Filled(VT_DISPATCH, 2); }, false},
                    EmptyCaseList{"NoData", DescriptorWithoutData, false}),
    [](const testing::TestParamInfo<EmptyCaseList>& info) { return std::string(info.param.name); });

// --- Case lists with elements ----------------------------------------------

struct CaseListWithElements
{
    const char* name;
    std::function<TestArray()> make;
    // Expected CaseId values in element order, with skipped elements simply missing. An empty list
    // here means an empty CaseOrder, not AllCases.
    Steps caseIds;
};

// Texts, numbers, and values that give no text: empty, null, a null or empty
// text, an array.
TestArray MixedVariants()
{
    // Eight elements, of which three give a CaseId: element 0 gives "Design", element 6 gives "-2"
    // and element 7 gives "12". The skipped ones lie between them, so the test also shows that
    // skipping does not end the loop or disturb the order.
    TestArray array = NewVector(VT_VARIANT, 8);
    TestArray inner = NewVector(VT_I4, 2);
    array.VariantAt(0).vt = VT_BSTR;
    array.VariantAt(0).bstrVal = SysAllocString(L"Design");
    array.VariantAt(1).vt = VT_EMPTY;
    array.VariantAt(2).vt = VT_NULL;
    // Only the type is set, so the null text relies on NewVector leaving the element zeroed.
    // Element 4 is its counterpart, a real string of length zero.
    array.VariantAt(3).vt = VT_BSTR;
    array.VariantAt(4).vt = VT_BSTR;
    array.VariantAt(4).bstrVal = SysAllocString(L"");
    array.VariantAt(5).vt = VT_ARRAY | VT_I4;
    // Clearing a VARIANT that holds an array destroys that array. The inner wrapper must therefore
    // let go of it, or it would be destroyed twice.
    array.VariantAt(5).parray = inner.Get();
    *inner.Address() = nullptr; // now owned by the outer array
    array.VariantAt(6).vt = VT_I4;
    array.VariantAt(6).lVal = -2;
    array.VariantAt(7).vt = VT_I2;
    array.VariantAt(7).iVal = 12;
    return array;
}

// A VARIANT with VT_BYREF points at a BSTR held elsewhere, and the member has to follow that
// pointer to get the text.
TestArray ReferencedText()
{
    TestArray array = NewVector(VT_VARIANT, 1);
    array.VariantAt(0).vt = VT_BYREF | VT_BSTR;
    // Clearing a by-reference VARIANT does not free the string it points to. The text therefore
    // needs an owner of its own and must still be valid after the array has been returned from
    // here.
    array.VariantAt(0).pbstrVal = array.Referenced(L"Revamp");
    return array;
}

class CaseListsWithElements : public GetObjectAttributesTest,
                              public testing::WithParamInterface<CaseListWithElements> {};

// Compares the whole record, so an extra AllCases, a CaseId for a skipped element or a change of
// order all fail the test.
TEST_P(CaseListsWithElements, SendOneCaseIdPerUsableElementAndNoAllCases)
{
    TestArray cases = GetParam().make();
    EXPECT_EQ(S_OK, Call(cases.Address()));
    ExpectRecords(ExpectedRecord(GetParam().caseIds), workspace->Records());
}

// The lower bound cases catch a loop that counts from zero: three texts from bound 1 have indexes
// 1 to 3, and two from bound -5 have indexes -5 and -4. The text with a NUL is built with an
// explicit length of 3, since the literal alone would end at "7"; the record shows the NUL as \0.
// Case identifiers thus keep their full length, unlike the attribute texts, which end at their
// first NUL.
INSTANTIATE_TEST_SUITE_P(
    Elements, CaseListsWithElements,
    testing::Values(
        CaseListWithElements{"NumberVariants", [] { return NumberVariants({7, 3}); }, {L"7", L"3"}},
        CaseListWithElements{"TextsWithAnEmptyOne", [] { return TextVector({L"A", L"", L"B"}); }, {L"A", L"B"}},
        CaseListWithElements{"OnlyEmptyTexts", [] { return TextVector({L"", std::nullopt, L""}); }, {}},
        CaseListWithElements{"LowerBoundOne", [] { return TextVector({L"x", L"y", L"z"}, 1); }, {L"x", L"y", L"z"}},
        CaseListWithElements{"NegativeLowerBound", [] { return TextVector({L"p", L"q"}, -5); }, {L"p", L"q"}},
        CaseListWithElements{"MixedVariants", MixedVariants, {L"Design", L"-2", L"12"}},
        CaseListWithElements{"ReferencedText", ReferencedText, {L"Revamp"}},
        CaseListWithElements{"TextWithANul", [] { return TextVector({std::wstring(L"7\0x", 3)}); }, {L"7\\0x"}},
        CaseListWithElements{"QuotesAndEntities", [] { return TextVector({L"a\"b&amp;<c"}); }, {L"a\"b&amp;<c"}}),
    [](const testing::TestParamInfo<CaseListWithElements>& info) { return std::string(info.param.name); });

TEST_F(GetObjectAttributesTest, AMegabyteCaseIdIsSentWhole)
{
    // 1 << 20 is 1,048,576 characters, which takes twice as many bytes in a BSTR.
    const std::wstring big(1 << 20, L'9');
    TestArray cases = TextVector({big});
    EXPECT_EQ(S_OK, Call(cases.Address()));
    ExpectRecords(ExpectedRecord(Steps{big}), workspace->Records());
}

// --- The caller's array -----------------------------------------------------

// A value whose conversion to text looks at the case array while the member
// reads it.
class LockProbe final : public StubDispatch<>
{
public:
    explicit LockProbe(SAFEARRAY** array) : m_array(array) {}
    // The start value marks that Invoke has not run, so a lock count that was never read can't
    // pass for a real one.
    USHORT locksSeen = 0xFFFF;
    // Starts at one for the test's own hold. Release only counts and never deletes, because the
    // probe is a local variable.
    ULONG refs = 1;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        return QueryInterfaceFromTable({{IID_IDispatch, this}}, iid, ppv);
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        // Read before the result pointer is checked, so the count is noted even when the call is
        // then refused. The dispatch identifier and the arguments are ignored: any call gives the
        // same text.
        locksSeen = (*m_array)->cLocks;
        if (!result) return E_POINTER;
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(L"Probed");
        return S_OK;
    }

private:
    // Borrowed from the test; the array must still exist whenever Invoke is called.
    SAFEARRAY** m_array;
};

TEST_F(GetObjectAttributesTest, TheArrayIsLockedWhileReadAndLeftAsItWas)
{
    TestArray cases = NewVector(VT_VARIANT, 2);
    LockProbe probe(cases.Address());
    cases.VariantAt(0).vt = VT_DISPATCH;
    // Stored without AddRef, so the array holds no counted reference to the probe.
    cases.VariantAt(0).pdispVal = &probe;
    cases.VariantAt(1).vt = VT_I4;
    cases.VariantAt(1).lVal = 5;
    // The baseline for the checks below, which ask for exactly one more lock during the conversion
    // and the same count afterwards.
    const USHORT locksBefore = cases.Get()->cLocks;
    void* const dataBefore = cases.Get()->pvData;

    EXPECT_EQ(S_OK, Call(cases.Address()));
    ExpectRecords(ExpectedRecord(Steps{L"Probed", L"5"}), workspace->Records());
    EXPECT_EQ(locksBefore + 1, probe.locksSeen);
    EXPECT_EQ(locksBefore, cases.Get()->cLocks);
    // The same data address shows that the elements were not moved or replaced by a new block.
    EXPECT_EQ(dataBefore, cases.Get()->pvData);
    EXPECT_EQ(VT_DISPATCH, cases.VariantAt(0).vt);
    EXPECT_EQ(&probe, cases.VariantAt(0).pdispVal);
    EXPECT_EQ(VT_I4, cases.VariantAt(1).vt); // converted into a copy, not in place
    EXPECT_EQ(5, cases.VariantAt(1).lVal);
    // The probe is declared after the array and so is destroyed before it. Without this reset,
    // clearing the element would call Release on an object that no longer exists.
    cases.VariantAt(0).vt = VT_EMPTY; // the probe lives on the stack
    // Back to the starting count: every reference taken during the call was given back.
    EXPECT_EQ(1u, probe.refs);
}

TEST_F(GetObjectAttributesTest, TheArrayIsUnlockedOnFailureAndKeepsTheCallersOwnLock)
{
    TestArray cases = TextVector({L"A", L"B"});
    // Keeps the string's address, so the later check can tell that the element is still the same
    // string and not an equal copy.
    const BSTR first = *static_cast<BSTR*>(cases.At(0));
    // The caller's own lock brings the count to 1. After the failed call it must be 1 again: 2
    // would mean the member kept its lock, 0 that it also removed the caller's.
    ASSERT_EQ(S_OK, SafeArrayLock(cases.Get()));
    workspace->FailOperation(L"AddValueElement", E_FAIL);
    EXPECT_EQ(E_FAIL, Call(cases.Address()));
    EXPECT_EQ(1u, cases.Get()->cLocks);
    // The caller's lock has to go first, because SafeArrayDestroy refuses an array that is still
    // locked. The wrapper's pointer is cleared at the end so that the destroyed array is not
    // destroyed again.
    EXPECT_EQ(S_OK, SafeArrayUnlock(cases.Get()));
    EXPECT_EQ(first, *static_cast<BSTR*>(cases.At(0)));
    EXPECT_EQ(L"A", FromBstr(first));
    // Unlocked again: the caller can destroy it.
    EXPECT_EQ(S_OK, SafeArrayDestroy(cases.Get()));
    *cases.Address() = nullptr;
}

// --- Flags and texts --------------------------------------------------------

TEST_F(GetObjectAttributesTest, EveryNonZeroFlagIsSentAsVariantTrue)
{
    // VARIANT_BOOL is a 16-bit number, so a caller can pass values other than -1 and 0. Each
    // non-zero one, including both ends of the range, must arrive as -1; a flag of 2 passed on as
    // it is would fail.
    for (VARIANT_BOOL flag : {VARIANT_BOOL(1), VARIANT_BOOL(-1), VARIANT_BOOL(2), VARIANT_BOOL(0x7FFF),
                              VARIANT_BOOL(-0x8000), VARIANT_BOOL(0)}) {
        SCOPED_TRACE(flag);
        // A new recorder for each flag keeps the record at 20 steps and the positions below valid.
        RecordingWorkspace recording;
        ScopedBstr result;
        EXPECT_EQ(S_OK, services->GetObjectAttributes(1, nullptr, flag, flag, flag, flag, flag, nullptr, nullptr,
                                                      recording.Dispatch(), nullptr, nullptr, nullptr,
                                                      result.Receive()));
        const std::wstring sent = flag ? L"VT_BOOL -1)" : L"VT_BOOL 0)";
        const Steps& records = recording.Records();
        ASSERT_EQ(20u, records.size());
        // Four priming steps, StartElement, AllCases, OID and MultipleOIDs take positions 0 to 7,
        // so the five flags are at 8 to 12. Only the part from the type onwards is compared, since
        // the attribute names differ.
        for (size_t i = 8; i < 13; ++i) EXPECT_EQ(sent, records[i].substr(records[i].find(L"VT_")));
    }
}

// A null text stays a null BSTR in the attribute and is not turned into an empty one, and no
// attribute is left out because its value is null. The null case list gives AllCases.
TEST_F(GetObjectAttributesTest, NullTextsAreSentAsNullTexts)
{
    ScopedBstr result;
    EXPECT_EQ(S_OK, services->GetObjectAttributes(-1, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, workspace->Dispatch(),
                                                  nullptr, nullptr, nullptr, result.Receive()));
    ExpectRecords(Join({Primed(L"GetObjectAttributes"),
                       {L"StartElement(\"Attributes\")", L"AddAttribute(\"AllCases\", VT_I4 1)",
                        L"AddAttribute(\"OID\", VT_I4 -1)", L"AddAttribute(\"MultipleOIDs\", VT_BSTR null)",
                        L"AddAttribute(\"AllAttributes\", VT_BOOL 0)",
                        L"AddAttribute(\"IncludeAssociations\", VT_BOOL 0)",
                        L"AddAttribute(\"IncludeSystem\", VT_BOOL 0)",
                        L"AddAttribute(\"IncludeDeprecated\", VT_BOOL 0)",
                        L"AddAttribute(\"ForceAttributeView\", VT_BOOL 0)", L"AddAttribute(\"UnitSet\", VT_BSTR null)",
                        L"AddAttribute(\"ClassView\", VT_BSTR null)", L"AddAttribute(\"CaseName\", VT_BSTR null)",
                        L"AddAttribute(\"SpecificAttributes\", VT_BSTR null)", L"EndElement(\"Attributes\")",
                        L"Execute(0)", L"GetResponseXml"}}),
                  workspace->Records());
}

TEST_F(GetObjectAttributesTest, TextsAreCopiedUpToTheirFirstNulAndOtherwiseUnchanged)
{
    const std::wstring big(1 << 20, L'o');
    // The explicit length of 6 keeps the part after the NUL in the string; without it the test
    // would only send "1,2". The text that starts with a NUL needs its length for the same reason,
    // and must arrive as an empty text, not as null.
    ScopedBstr withNul = Text(std::wstring(L"1,2\0,3", 6)), quoted(L"a\"b&amp;<c>"), huge = Text(big), empty(L"");
    ScopedBstr startsWithNul = Text(std::wstring(L"\0hidden", 7));
    ScopedBstr result;
    EXPECT_EQ(S_OK, services->GetObjectAttributes(0, withNul.Get(), 0, 0, 0, 0, 0, quoted.Get(), huge.Get(),
                                                  workspace->Dispatch(), empty.Get(), nullptr, startsWithNul.Get(),
                                                  result.Receive()));
    const Steps& records = workspace->Records();
    // Positions 7 and 13 to 16 are only meaningful in a record of this size, and the check stops
    // the test before a shorter one is indexed out of range.
    ASSERT_EQ(20u, records.size());
    EXPECT_EQ(L"AddAttribute(\"MultipleOIDs\", VT_BSTR \"1,2\")", records[7]);
    EXPECT_EQ(L"AddAttribute(\"UnitSet\", VT_BSTR \"a\"b&amp;<c>\")", records[13]);
    EXPECT_EQ(L"AddAttribute(\"ClassView\", VT_BSTR \"" + big + L"\")", records[14]);
    EXPECT_EQ(L"AddAttribute(\"CaseName\", VT_BSTR \"\")", records[15]);
    EXPECT_EQ(L"AddAttribute(\"SpecificAttributes\", VT_BSTR \"\")", records[16]);
}

// --- SetObjectAttributes ----------------------------------------------------

struct SentText
{
    const char* name;
    // Absent sends a null BSTR, while an empty string sends a BSTR of length zero. The two have
    // different records.
    std::optional<std::wstring> text;
    std::wstring record; // the SetRequestXml record
};

class SetObjectAttributesTexts : public MemberTest, public testing::WithParamInterface<SentText> {};

// The text is neither parsed nor escaped nor cut at a NUL before it is sent. The expected steps
// end with Execute, as this method has no result to fetch.
TEST_P(SetObjectAttributesTexts, AreSentUnchanged)
{
    ScopedBstr xml = GetParam().text ? Text(*GetParam().text) : ScopedBstr();
    EXPECT_EQ(S_OK, services->SetObjectAttributes(xml.Get(), workspace->Dispatch()));
    ExpectRecords(Join({Primed(L"SetObjectAttributes"), {GetParam().record, L"Execute(0)"}}), workspace->Records());
}

// A character that escaping would make longer, so a text altered on the way can't match the
// record.
const std::wstring kMegabyte(1 << 20, L'<');

INSTANTIATE_TEST_SUITE_P(
    Texts, SetObjectAttributesTexts,
    testing::Values(SentText{"NotXml", std::wstring(L"plain words & <stuff"),
                             L"SetRequestXml(\"plain words & <stuff\")"},
                    SentText{"Empty", std::wstring(), L"SetRequestXml(\"\")"},
                    SentText{"Null", std::nullopt, L"SetRequestXml(null)"},
                    SentText{"WithNul", std::wstring(L"<a>\0</a>", 8), L"SetRequestXml(\"<a>\\0</a>\")"},
                    SentText{"Megabyte", kMegabyte, L"SetRequestXml(\"" + kMegabyte + L"\")"}),
    [](const testing::TestParamInfo<SentText>& info) { return std::string(info.param.name); });

class SetObjectAttributesTest : public MemberTest {};

// The failure code comes back unchanged, and the error object names this method as its source. The
// description holds two entries separated by a line break: the first without a Src, the second
// with the source of the injected error.
TEST_F(SetObjectAttributesTest, ReturnsWhatExecuteAnswers)
{
    workspace->FailOperation(L"Execute", static_cast<HRESULT>(0x80040E14L),
                             InjectedError{L"Request is not XML", L"TQDB"});
    ScopedBstr xml(L"not xml");
    EXPECT_EQ(static_cast<HRESULT>(0x80040E14L), services->SetObjectAttributes(xml.Get(), workspace->Dispatch()));
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(L"TQCExplorerServices::SetObjectAttributes", error->source);
    EXPECT_EQ(L"<TQError Desc=\"Request is not XML\" HR=\"0x80040e14\" />\r\n"
              L"<TQError Desc=\"Request is not XML\" Src=\"TQDB\" HR=\"0x80040e14\" />",
              error->description);
}

} // namespace
