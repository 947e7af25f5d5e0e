// Bad input from callers: odd array shapes and element types, variants that
// hold objects or arrays, very long texts. Each gives the usual request
// or a clear HRESULT, never a crash, and leaves the caller's data alone.
#include "foldertest.h"

#include <climits>

namespace {

class BadInputTest : public MemberTest
{
protected:
    // AddFolderContent on `list`; returns the ObjectID texts it wrote.
    std::vector<std::wstring> ObjectIds(SAFEARRAY* list)
    {
        RecordingWorkspace fresh;
        EXPECT_EQ(S_OK, services->AddFolderContent(fresh.Dispatch(), 12, list));
        std::vector<std::wstring> texts;
        for (const std::wstring& record : fresh.Records()) {
            if (record.rfind(L"AddText(\"", 0) == 0) texts.push_back(record.substr(9, record.size() - 11));
        }
        EXPECT_EQ(L"Execute(0)", fresh.Records().back());
        if (list) {
            EXPECT_EQ(0u, list->cLocks);
        }
        return texts;
    }
};

using Texts = std::vector<std::wstring>;

// Elements are read by position, so bounds near the ends of the index range
// and negative ones read like any other.
TEST_F(BadInputTest, BoundsAtTheEndsOfTheIndexRange)
{
    for (LONG lowerBound : {LONG(INT_MAX - 1), LONG(INT_MIN), LONG(-5)}) {
        TestArray list(SafeArrayCreateVector(VT_I4, lowerBound, 3));
        ASSERT_TRUE(list.Get());
        LONG* data = static_cast<LONG*>(list.Get()->pvData);
        data[0] = 1;
        data[1] = 2;
        data[2] = 3;
        EXPECT_EQ((Texts{L"1", L"2", L"3"}), ObjectIds(list.Get())) << lowerBound;
    }
}

// A descriptor whose element count times its element size exceeds the
// address space (what a size overflow at creation leaves) is not read.
TEST_F(BadInputTest, BoundsBeyondTheAddressSpaceAreNoList)
{
    VARIANT storage[2];
    for (VARIANT& element : storage) {
        element.vt = VT_I4;
        element.lVal = 6;
    }
    SAFEARRAY* list = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAllocDescriptorEx(VT_VARIANT, 1, &list));
    list->pvData = storage;
    for (ULONG count : {0x10000000UL, 0xFFFFFFFFUL, 2UL}) {
        list->rgsabound[0].cElements = count;
        EXPECT_EQ((count == 2 ? Texts{L"6", L"6"} : Texts{}), ObjectIds(list)) << count;
    }
    list->pvData = nullptr;
    list->rgsabound[0].cElements = 0;
    EXPECT_EQ(S_OK, SafeArrayDestroyDescriptor(list));
}

// Element types other than 16- and 32-bit integers and variants.
TEST_F(BadInputTest, OtherElementTypesAreNoList)
{
    for (VARTYPE type : {VT_UNKNOWN, VT_DISPATCH, VT_R8, VT_UI4, VT_INT, VT_I1, VT_BOOL, VT_ERROR}) {
        TestArray list(SafeArrayCreateVector(type, 0, 2));
        ASSERT_TRUE(list.Get()) << type;
        EXPECT_EQ(Texts{}, ObjectIds(list.Get())) << type;
    }
}

TEST_F(BadInputTest, ARecordArrayIsNoList)
{
    SAFEARRAY* records = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAllocDescriptorEx(VT_RECORD, 1, &records));
    records->cbElements = 8;
    records->rgsabound[0].cElements = 2;
    records->rgsabound[0].lLbound = 0;
    ASSERT_EQ(S_OK, SafeArrayAllocData(records));
    EXPECT_EQ(Texts{}, ObjectIds(records));
    // No record information was ever attached: free it as plain memory.
    records->fFeatures &= ~FADF_RECORD;
    EXPECT_EQ(S_OK, SafeArrayDestroy(records));
}

// An array whose element size does not match its type is not read at all.
TEST_F(BadInputTest, AnElementSizeThatDoesNotMatchTheTypeIsNoList)
{
    TestArray list = LongArray({1, 2});
    list.Get()->cbElements = 2;
    const Texts texts = ObjectIds(list.Get());
    list.Get()->cbElements = 4;
    EXPECT_EQ(Texts{}, texts);
}

TEST_F(BadInputTest, VariantsHoldingObjectsAndArraysAreSkipped)
{
    ComPtr<IDispatch> withoutValue = NewNonWorkspace();   // its Invoke answers E_NOTIMPL
    TestArray inner = LongArray({5});
    TestArray list(SafeArrayCreateVector(VT_VARIANT, 0, 7));
    VARIANT* elements = static_cast<VARIANT*>(list.Get()->pvData);
    elements[0].vt = VT_I4;
    elements[0].lVal = 1;
    elements[1].vt = VT_DISPATCH;
    elements[1].pdispVal = withoutValue.Get();
    elements[2].vt = VT_DISPATCH;
    elements[2].pdispVal = nullptr;
    elements[3].vt = VT_UNKNOWN;
    elements[3].punkVal = withoutValue.Get();
    elements[4].vt = VT_ARRAY | VT_I4;
    elements[4].parray = inner.Get();
    elements[5].vt = VT_UNKNOWN;
    elements[5].punkVal = nullptr;
    elements[6].vt = VT_I4;
    elements[6].lVal = 2;
    const ULONG refsBefore = RefCount(withoutValue.Get());
    EXPECT_EQ((Texts{L"1", L"2"}), ObjectIds(list.Get()));
    EXPECT_EQ(refsBefore, RefCount(withoutValue.Get()));
    EXPECT_EQ(VT_DISPATCH, elements[1].vt);
    EXPECT_EQ(withoutValue.Get(), elements[1].pdispVal);
    // The array does not own these: leave nothing for its destruction to release.
    for (int i = 0; i < 7; ++i) elements[i].vt = VT_EMPTY;
}

TEST_F(BadInputTest, OddVariantsAreSkippedOrConvertedByThePlatform)
{
    LONG referenced = 41;
    TestArray list(SafeArrayCreateVector(VT_VARIANT, 0, 5));
    VARIANT* elements = static_cast<VARIANT*>(list.Get()->pvData);
    elements[0].vt = VT_BSTR;   // a null text is the empty text: no number
    elements[0].bstrVal = nullptr;
    elements[1].vt = VT_BYREF | VT_I4;
    elements[1].plVal = &referenced;
    elements[2].vt = VT_ERROR;
    elements[2].scode = DISP_E_PARAMNOTFOUND;
    elements[3].vt = VT_NULL;
    elements[4].vt = VT_I4;
    elements[4].lVal = 9;
    const Texts texts = ObjectIds(list.Get());
    for (int i = 0; i < 5; ++i) elements[i].vt = VT_EMPTY;
    EXPECT_EQ((Texts{L"41", L"9"}), texts);
}

TEST_F(BadInputTest, ALongListIsWrittenWhole)
{
    const LONG count = 100000;
    TestArray list(SafeArrayCreateVector(VT_I4, 0, count));
    LONG* data = static_cast<LONG*>(list.Get()->pvData);
    for (LONG i = 0; i < count; ++i) data[i] = i - 50000;
    const Texts texts = ObjectIds(list.Get());
    ASSERT_EQ(static_cast<size_t>(count), texts.size());
    EXPECT_EQ(L"-50000", texts.front());
    EXPECT_EQ(L"49999", texts.back());
}

// Texts of a megabyte reach the service whole.
TEST_F(BadInputTest, MegabyteTextsAreSentWhole)
{
    const std::wstring big(1 << 20, L'x');
    ScopedBstr text(big.c_str());
    ScopedBstr result;

    EXPECT_EQ(S_OK, services->GetFolderContents(workspace->Dispatch(), 1, text.Get(), text.Get(), result.Receive()));
    EXPECT_EQ(S_OK, services->PasteFolderContents(text.Get(), workspace->Dispatch()));
    EXPECT_EQ(S_OK, services->ModifyOpenEnumerationOption(workspace->Dispatch(), text.Get(), text.Get(), text.Get(),
                                                          result.Receive()));
    LONG oid = 0;
    EXPECT_EQ(S_OK, services->CreateFolder(text.Get(), text.Get(), 1, workspace->Dispatch(), &oid));

    size_t whole = 0;
    for (const std::wstring& record : workspace->Records()) {
        if (record.find(big) != std::wstring::npos) ++whole;
    }
    // Filter and data request, the paste request, three option texts, class and name.
    EXPECT_EQ(8u, whole);
    EXPECT_EQ(big, workspace->Requests().at(0));
}

// References and records that point nowhere: the platform refuses them.
TEST_F(BadInputTest, VariantsThatPointNowhereAreSkipped)
{
    TestArray list(SafeArrayCreateVector(VT_VARIANT, 0, 6));
    VARIANT* elements = static_cast<VARIANT*>(list.Get()->pvData);
    elements[0].vt = VT_BYREF | VT_I4;
    elements[0].plVal = nullptr;
    elements[1].vt = VT_BYREF | VT_VARIANT;
    elements[1].pvarVal = nullptr;
    elements[2].vt = VT_RECORD;
    elements[2].pvRecord = nullptr;
    elements[2].pRecInfo = nullptr;
    elements[3].vt = VT_BYREF | VT_BSTR;
    elements[3].pbstrVal = nullptr;
    elements[4].vt = VT_I4;
    elements[4].lVal = 8;
    elements[5].vt = static_cast<VARTYPE>(0x7FFF);   // no such type
    const Texts texts = ObjectIds(list.Get());
    for (int i = 0; i < 6; ++i) elements[i].vt = VT_EMPTY;
    EXPECT_EQ(Texts{L"8"}, texts);
}

} // namespace
