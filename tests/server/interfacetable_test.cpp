// The framework's QueryInterface from an interface table: which row answers,
// that IUnknown is always the first row's pointer, that exactly the answered
// pointer is AddRef'd, and the failures.
#include "server/comobjectroot.h"
#include "support/comtest.h"

#include <oaidl.h>

#include <vector>

namespace {

// An interface part that counts its own references.
class CountingPart final : public IUnknown
{
public:
    ULONG refs = 0;
    STDMETHOD(QueryInterface)(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
};

// Three parts answering, in table order: IDispatch (row 0), IErrorInfo
// (row 1), ISupportErrorInfo and again IDispatch (row 2).
struct Parts
{
    CountingPart first, second, third;
    HRESULT Ask(REFIID iid, void** ppv)
    {
        return QueryInterfaceFromTable(
            {{IID_IDispatch, &first}, {IID_IErrorInfo, &second}, {IID_ISupportErrorInfo, &third}, {IID_IDispatch, &third}},
            iid, ppv);
    }
    std::vector<ULONG> Counts() const { return {first.refs, second.refs, third.refs}; }
};

struct Answer
{
    const char* name;
    const IID* iid;
    int row; // the part expected, -1 for none
};

void PrintTo(const Answer& answer, std::ostream* os)
{
    *os << answer.name;
}

class InterfaceTable : public testing::TestWithParam<Answer> {};

TEST_P(InterfaceTable, AnswersTheFirstRowNamingTheInterfaceAndCountsOneReferenceThere)
{
    const Answer& answer = GetParam();
    Parts parts;
    CountingPart* const rows[] = {&parts.first, &parts.second, &parts.third};
    void* out = reinterpret_cast<void*>(static_cast<INT_PTR>(-1));
    const HRESULT hr = parts.Ask(*answer.iid, &out);
    std::vector<ULONG> expected = {0, 0, 0};
    if (answer.row < 0) {
        EXPECT_EQ(E_NOINTERFACE, hr);
        EXPECT_EQ(nullptr, out);
    } else {
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(static_cast<IUnknown*>(rows[answer.row]), out);
        expected[static_cast<size_t>(answer.row)] = 1;
    }
    EXPECT_EQ(expected, parts.Counts());
}

INSTANTIATE_TEST_SUITE_P(Rows, InterfaceTable,
                         testing::Values(Answer{"IUnknown is the first row", &IID_IUnknown, 0},
                                         Answer{"the first of two rows for one interface", &IID_IDispatch, 0},
                                         Answer{"a middle row", &IID_IErrorInfo, 1},
                                         Answer{"the last row", &IID_ISupportErrorInfo, 2},
                                         Answer{"an interface no row names", &IID_IClassFactory, -1}),
                         [](const testing::TestParamInfo<Answer>& info) { return "Case" + std::to_string(info.index); });

TEST(InterfaceTableFailures, ANullOutPointerIsRefusedWithoutAReference)
{
    Parts parts;
    EXPECT_EQ(E_POINTER, parts.Ask(IID_IUnknown, nullptr));
    EXPECT_EQ(E_POINTER, parts.Ask(IID_ISupportErrorInfo, nullptr));
    EXPECT_EQ((std::vector<ULONG>{0, 0, 0}), parts.Counts());
}

TEST(InterfaceTableFailures, AnEmptyTableAnswersNothingNotEvenIUnknown)
{
    void* out = reinterpret_cast<void*>(static_cast<INT_PTR>(-1));
    EXPECT_EQ(E_NOINTERFACE, QueryInterfaceFromTable({}, IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
}

} // namespace
