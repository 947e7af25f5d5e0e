// Open enumerations: the method choice from the flag, and option texts sent
// as they are.
#include "foldertest.h"

#include <optional>

namespace {

// Two parameterised suites run one body per table row, and a plain fixture covers null arguments.
// Each test calls services with the workspace and compares the steps recorded there, in order,
// with the expected ones; where a whole call is compared, Primed supplies the opening steps.
struct FlagCase
{
    // The rows 1 and 0x8000 matter because neither equals VARIANT_TRUE (-1): a comparison with
    // that constant would miss both, and a look at the low byte alone would miss 0x8000.
    VARIANT_BOOL flag;
    const wchar_t* method;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FlagCase; without it a failing row would be printed as raw bytes.
void PrintTo(const FlagCase& row, std::ostream* out)
{
    *out << "flag " << row.flag;
}

class GetOpenEnumerationsFlag : public MemberTest, public testing::WithParamInterface<FlagCase>
{
};

TEST_P(GetOpenEnumerationsFlag, ChoosesTheMethodAndWritesNoRequest)
{
    ScopedBstr result;
    EXPECT_EQ(S_OK, services->GetOpenEnumerations(workspace->Dispatch(), GetParam().flag, result.Receive()));
    // Execute directly follows the primed steps, which proves that no element was written.
    ExpectRecords(Join({Primed(GetParam().method), {L"Execute(0)", L"GetResponseXml"}}), workspace->Records());
}

// Any non-zero flag asks for the component enumerations.
INSTANTIATE_TEST_SUITE_P(Cases, GetOpenEnumerationsFlag,
                         testing::Values(FlagCase{VARIANT_FALSE, L"GetAllOpenEnumerations"},
                                         FlagCase{VARIANT_TRUE, L"GetComponentOpenEnumerations"},
                                         FlagCase{1, L"GetComponentOpenEnumerations"},
                                         FlagCase{static_cast<VARIANT_BOOL>(0x8000), L"GetComponentOpenEnumerations"}));

struct ReplacementCase
{
    const char* label;
    // No value stands for a null BSTR, which is distinct from an allocated BSTR of length zero.
    std::optional<std::wstring> replacement;
    const wchar_t* record;
};

void PrintTo(const ReplacementCase& row, std::ostream* out)
{
    *out << row.label;
}

class ModifyReplacement : public MemberTest, public testing::WithParamInterface<ReplacementCase>
{
};

// Whether an empty replacement removes or clears is the service's business:
// the attribute is always sent.
TEST_P(ModifyReplacement, IsAlwaysSent)
{
    ScopedBstr name(L"Material");
    ScopedBstr original(L"Bronze");
    ScopedBstr replacement;
    // SysAllocString turns L"" into a non-null, zero-length string; without a value the BSTR stays
    // null and is recorded as such.
    if (GetParam().replacement) replacement.Reset(SysAllocString(GetParam().replacement->c_str()));
    ScopedBstr result;
    EXPECT_EQ(S_OK, services->ModifyOpenEnumerationOption(workspace->Dispatch(), name.Get(), original.Get(),
                                                          replacement.Get(), result.Receive()));
    ExpectRecords(Join({Primed(L"ModifyOpenEnumerationOption"),
                        {L"StartElement(\"ModifyOpenEnumerationOption\")",
                         L"AddAttribute(\"EnumerationName\", VT_BSTR \"Material\")",
                         L"AddAttribute(\"OptionToReplace\", VT_BSTR \"Bronze\")", GetParam().record,
                         L"EndElement(\"ModifyOpenEnumerationOption\")", L"Execute(0)", L"GetResponseXml"}}),
                  workspace->Records());
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModifyReplacement,
    testing::Values(ReplacementCase{"Empty", L"", L"AddAttribute(\"ReplacementOption\", VT_BSTR \"\")"},
                    ReplacementCase{"Null", std::nullopt, L"AddAttribute(\"ReplacementOption\", VT_BSTR null)"}),
    [](const testing::TestParamInfo<ReplacementCase>& info) { return std::string(info.param.label); });

class EnumerationOptionTest : public MemberTest
{
};

TEST_F(EnumerationOptionTest, NullNamesAndOptionsAreSentAsNullStrings)
{
    ScopedBstr result;
    EXPECT_EQ(S_OK, services->AddOpenEnumerationOption(workspace->Dispatch(), nullptr, nullptr, result.Receive()));
    EXPECT_EQ(S_OK, services->QueryEnumerationOptionUsage(workspace->Dispatch(), nullptr, nullptr, result.Receive()));
    const Steps& records = workspace->Records();
    // Both calls add to the same records, ten steps each, with the two attributes at offsets 5 and
    // 6: indexes 5 and 6, then 15 and 16. A wrong count has to stop the test here, or the slices
    // below could run past the end.
    ASSERT_EQ(20u, records.size());
    ExpectRecords({L"AddAttribute(\"EnumerationName\", VT_BSTR null)", L"AddAttribute(\"NewOption\", VT_BSTR null)"},
                  Steps(records.begin() + 5, records.begin() + 7));
    ExpectRecords({L"AddAttribute(\"EnumerationName\", VT_BSTR null)", L"AddAttribute(\"Option\", VT_BSTR null)"},
                  Steps(records.begin() + 15, records.begin() + 17));
}

} // namespace
