// AddFolderContent and RemoveFolderContent: which elements of the caller's
// list become ObjectID elements, and that the list is left as it was.
#include "foldertest.h"
#include "support/stubdispatch.h"

#include <climits>

namespace {

// One row of the table: a caller's list and the ObjectID texts it must lead to. The list is a
// factory and not a finished array, so each test run builds an array of its own and a change made
// by one run cannot reach the next.
struct ListCase
{
    const char* label;
    std::function<TestArray()> list;
    // In the order of the list's elements. Empty means that no ObjectID element is written, not
    // that the call is left out: the folder element and Execute(0) are still expected.
    std::vector<std::wstring> objectIds;
};

// GoogleTest finds this by argument-dependent lookup and shows the label; without it a failing row
// would be printed as raw bytes.
void PrintTo(const ListCase& row, std::ostream* out)
{
    *out << row.label;
}

struct EditMember
{
    const char* label;
    const wchar_t* name;
    // Both members have this same signature, so one test body can drive either of them through the
    // pointer. The calling convention is part of the type and must match the interface's.
    HRESULT (STDMETHODCALLTYPE ITQCExplorerServices::*edit)(IDispatch*, LONG, SAFEARRAY*);
};

void PrintTo(const EditMember& row, std::ostream* out)
{
    *out << row.label;
}

const EditMember kEdits[] = {
    {"Add", L"AddFolderContent", &ITQCExplorerServices::AddFolderContent},
    {"Remove", L"RemoveFolderContent", &ITQCExplorerServices::RemoveFolderContent},
};

// Combines the two parameters, so a new row in kLists is tested with both members without further
// code.
class ContentList : public MemberTest, public testing::WithParamInterface<std::tuple<EditMember, ListCase>>
{
};

TEST_P(ContentList, WritesOneObjectIdPerReadableElement)
{
    const EditMember& member = std::get<0>(GetParam());
    const ListCase& row = std::get<1>(GetParam());
    TestArray list = row.list();
    // For the row "Null" list.Get() is a null array, which must succeed like an empty one.
    EXPECT_EQ(S_OK, (services.Get()->*member.edit)(workspace->Dispatch(), 12, list.Get()));

    Steps expected = Join({Primed(member.name),
                           {std::wstring(L"StartElement(\"") + member.name + L"\")",
                            L"AddAttribute(\"FolderID\", VT_I4 12)", L"CloseStartTag"}});
    // An element that cannot be read leaves no trace at all: {4, "pump", 6} gives the records for
    // 4 directly followed by those for 6, with no empty ObjectID between them.
    for (const std::wstring& id : row.objectIds) {
        expected.insert(expected.end(), {L"StartElement(\"ObjectID\")", L"CloseStartTag", L"AddText(\"" + id + L"\")",
                                         L"EndElement(\"ObjectID\")"});
    }
    // Expected for rows without identifiers too: the request is closed and executed even when
    // nothing in the list was readable.
    expected.insert(expected.end(), {std::wstring(L"EndElement(\"") + member.name + L"\")", L"Execute(0)"});
    ExpectRecords(expected, workspace->Records());
    EXPECT_FALSE(TakeErrorObject().has_value());
    // The row "Null" has no descriptor whose lock count could be looked at.
    if (list.Get()) {
        EXPECT_EQ(0u, list.Get()->cLocks) << "the list was left locked";
    }
}

// A two by two array holding a real value at [0, 0]. A reader that ignored the number of
// dimensions would write "5", while the row expects no ObjectID, so the stored value is what gives
// the row its force.
TestArray TwoDimensional()
{
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    TestArray array(SafeArrayCreate(VT_I4, 2, bounds));
    LONG index[2] = {0, 0};
    LONG value = 5;
    EXPECT_EQ(S_OK, SafeArrayPutElement(array.Get(), index, &value));
    return array;
}

// The element type of the array decides before the elements do: the text "7" inside a VARIANT is
// converted and sent, while an array of BSTR gives nothing although "4" and "5" are numbers. Among
// the conversions, VARIANT_TRUE is -1, an empty variant is 0, and a half is rounded to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
const ListCase kLists[] = {
    {"IntegerTextAndDouble", [] { return VariantArray({I4(5), Text(L"7"), R8(9.0)}); }, {L"5", L"7", L"9"}},
    // Read from index 1 to index 3.
    {"LowerBoundOne", [] { return LongArray({10, 20, 30}, 1); }, {L"10", L"20", L"30"}},
    {"VariantsFromLowerBoundOne", [] { return VariantArray({I4(10), I4(20), I4(30)}, 1); }, {L"10", L"20", L"30"}},
    {"Empty", [] { return VariantArray({}); }, {}},
    {"Null", [] { return TestArray(); }, {}},
    {"TwoDimensional", TwoDimensional, {}},
    {"Strings", [] { return TextArray({L"4", L"5"}); }, {}},
    {"UnconvertibleTextIsSkipped", [] { return VariantArray({I4(4), Text(L"pump"), I4(6)}); }, {L"4", L"6"}},
    {"AllUnconvertible", [] { return VariantArray({Text(L"a"), Text(L""), Null()}); }, {}},
    {"ShortIsSignExtended", [] { return ShortArray({-2, SHRT_MIN, SHRT_MAX}); }, {L"-2", L"-32768", L"32767"}},
    {"ShortInAVariant", [] { return VariantArray({I2(-2)}); }, {L"-2"}},
    {"LongRange", [] { return LongArray({INT_MIN, -1, 0, INT_MAX}); }, {L"-2147483648", L"-1", L"0", L"2147483647"}},
    // Values beyond 32 bits do not convert and are skipped.
    {"BeyondThirtyTwoBits",
     [] { return VariantArray({I8(4294967296LL), I4(8), R8(3e10), Text(L"99999999999"), I8(-2147483648LL)}); },
     {L"8", L"-2147483648"}},
    // The platform's conversion rules: booleans, empty variants, rounding.
    {"PlatformConversions", [] { return VariantArray({Bool(true), Empty(), R8(2.5), R8(3.5), Text(L" 12 ")}); },
     {L"-1", L"0", L"2", L"4", L"12"}},
};

// The generated names must be unique and made of letters, digits and underscores. Joining the
// labels gives, for example, Add_LowerBoundOne, so labels must not repeat within either table.
INSTANTIATE_TEST_SUITE_P(Cases, ContentList, testing::Combine(testing::ValuesIn(kEdits), testing::ValuesIn(kLists)),
                         [](const testing::TestParamInfo<std::tuple<EditMember, ListCase>>& info) {
                             return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
                         });

class ContentEditTest : public MemberTest
{
};

// The caller's list is neither changed nor kept locked, also on a failure.
TEST_F(ContentEditTest, TheListIsUnlockedAndUnchangedAfterAFailure)
{
    TestArray list = VariantArray({I4(4), Text(L"5")});
    // The failure comes inside the first ObjectID element, when part of the list has been read and
    // part has not.
    workspace->FailOperation(L"AddText", E_FAIL);
    EXPECT_EQ(E_FAIL, services->AddFolderContent(workspace->Dispatch(), 12, list.Get()));
    EXPECT_EQ(0u, list.Get()->cLocks);
    // Looks at the elements in place. A copy made by the array functions could not show as
    // directly that the types and values in the caller's own memory are still the same.
    const VARIANT* elements = static_cast<const VARIANT*>(list.Get()->pvData);
    EXPECT_EQ(VT_I4, elements[0].vt);
    EXPECT_EQ(4, elements[0].lVal);
    EXPECT_EQ(VT_BSTR, elements[1].vt);
    EXPECT_EQ(L"5", FromBstr(elements[1].bstrVal));
    // The failing AddText is itself the last record: no element is closed and Execute is not
    // reached.
    ExpectRecords(Join({Primed(L"AddFolderContent"),
                        {L"StartElement(\"AddFolderContent\")", L"AddAttribute(\"FolderID\", VT_I4 12)",
                         L"CloseStartTag", L"StartElement(\"ObjectID\")", L"CloseStartTag", L"AddText(\"4\")"}}),
                  workspace->Records());
}

// An object in a variant element: converted by the platform through its
// value property. It also sees whether the list is locked while it is read.
class ValueObject final : public StubDispatch<>
{
public:
    // The watched array is borrowed and must outlive the reads made through this object.
    ValueObject(LONG value, SAFEARRAY* watched) : m_value(value), m_watched(watched) {}

    // Starts at one for the test's own hold on the object, so a balanced use by the member brings
    // it back to one.
    ULONG refs = 1;
    ULONG locksSeen = 0;
    int valueReads = 0;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        return QueryInterfaceFromTable({{IID_IDispatch, this}}, iid, ppv);
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    // Counts without deleting, because the object is a local variable of the test.
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(Invoke)(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        // Converting an object to a number asks for its default property, DISPID_VALUE; other
        // requests are refused.
        if (dispid != DISPID_VALUE || !result) return DISP_E_MEMBERNOTFOUND;
        ++valueReads;
        // Taken at the moment of the read, since the count is back to zero by the time the test
        // can look.
        locksSeen = m_watched->cLocks;
        result->vt = VT_I4;
        result->lVal = m_value;
        return S_OK;
    }

private:
    LONG m_value;
    SAFEARRAY* m_watched;
};

TEST_F(ContentEditTest, AnObjectElementIsReadThroughItsValueWhileTheListIsLocked)
{
    TestArray list(SafeArrayCreateVector(VT_VARIANT, 0, 2));
    ValueObject object(77, list.Get());
    // The elements are written directly and not with SafeArrayPutElement, which would copy the
    // variant and add a reference, so refs would no longer start from one.
    VARIANT* elements = static_cast<VARIANT*>(list.Get()->pvData);
    elements[0].vt = VT_DISPATCH;
    elements[0].pdispVal = &object;
    elements[1].vt = VT_I4;
    elements[1].lVal = 3;
    EXPECT_EQ(S_OK, services->AddFolderContent(workspace->Dispatch(), 12, list.Get()));
    ExpectRecords(ContentEditSteps(L"AddFolderContent", 12, {L"77", L"3"}), workspace->Records());
    // One read per element: a second one could run the object's code again and bring a different
    // value.
    EXPECT_EQ(1, object.valueReads);
    EXPECT_EQ(1u, object.locksSeen);
    EXPECT_EQ(0u, list.Get()->cLocks);
    EXPECT_EQ(1u, object.refs);
    // Destroying an array of variants releases the objects in it. The object is declared after the
    // list and so is destroyed before it, which would leave the array with a dangling pointer.
    elements[0].vt = VT_EMPTY;   // the object lives on the stack
}

} // namespace
