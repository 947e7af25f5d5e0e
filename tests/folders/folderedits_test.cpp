// Folder edits: CreateFolder's reading of the new identifier and its
// out-pointer, the texts it sends, and PasteFolderContents' request.
#include "foldertest.h"

#include <optional>

namespace {

// Seeds the result variable with a value that is not the expected number of any parsed answer. As
// a LONG it is -559038737, so a written 0 can be told from nothing written.
const LONG kUntouched = static_cast<LONG>(0xdeadbeefUL);

struct AnswerCase
{
    const char* label;
    // No value stands for a null response and is kept apart from an empty one, although both must
    // leave the result alone.
    std::optional<std::wstring> response;
    LONG expected;
};

// Shows the label in GoogleTest's messages in place of the bytes of the row.
void PrintTo(const AnswerCase& row, std::ostream* out)
{
    *out << row.label;
}

class CreateFolderAnswer : public MemberTest, public testing::WithParamInterface<AnswerCase>
{
};

TEST_P(CreateFolderAnswer, IsReadAsDecimalText)
{
    const AnswerCase& row = GetParam();
    workspace->SetResponse(row.response);
    ScopedBstr bstrClass(L"Area");
    ScopedBstr name(L"North");
    // Starting from 0 would make the row "Letter", which must write 0, look the same as the rows
    // that must write nothing.
    LONG oid = kUntouched;
    EXPECT_EQ(S_OK, services->CreateFolder(bstrClass.Get(), name.Get(), 5, workspace->Dispatch(), &oid));
    EXPECT_EQ(row.expected, oid);
    EXPECT_FALSE(TakeErrorObject().has_value());
}

// Reading stops at the first character that does not belong to the number, so "17</OID>" gives 17
// and "x" gives 0. Values outside the LONG range end at its nearest limit. The lower limit is
// written as a cast because 2147483648 does not fit a signed LONG before the minus sign is
// applied.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateFolderAnswer,
    testing::Values(AnswerCase{"Number", L"42", 42}, AnswerCase{"LeadingSpacesAndSign", L"  -7", -7},
                    AnswerCase{"PlusSign", L"+5", 5}, AnswerCase{"SpacesThenPlusSign", L" +12", 12},
                    AnswerCase{"Letter", L"x", 0}, AnswerCase{"AngleBracket", L"<a/>", 0},
                    AnswerCase{"DigitsThenText", L"17</OID>", 17}, AnswerCase{"Zero", L"0", 0},
                    AnswerCase{"TrailingZero", L"10", 10}, AnswerCase{"NegativeZero", L"-0", 0},
                    AnswerCase{"LeadingZeros", L"007", 7},
                    AnswerCase{"BeyondTheRangeIsClamped", L"99999999999", 2147483647},
                    AnswerCase{"BelowTheRangeIsClamped", L"-99999999999", static_cast<LONG>(0x80000000UL)},
                    AnswerCase{"SmallestValue", L"-2147483648", static_cast<LONG>(0x80000000UL)},
                    AnswerCase{"EmptyLeavesTheResult", L"", kUntouched},
                    AnswerCase{"NullLeavesTheResult", std::nullopt, kUntouched}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.label); });

class CreateFolderTest : public MemberTest
{
};

// Checked before any outside call, so even without a workspace.
TEST_F(CreateFolderTest, ANullResultPointerFailsWithEPointerBeforeAnyCall)
{
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    // A good workspace, none, and an object that is not a workspace must all give the same
    // E_POINTER, which shows that the result pointer is checked before the workspace.
    for (IDispatch* candidate : {workspace->Dispatch(), static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
        ScopedBstr bstrClass(L"Area");
        EXPECT_EQ(E_POINTER, services->CreateFolder(bstrClass.Get(), nullptr, 5, candidate, nullptr));
        // Taking the error object in each round keeps the next round from passing on the one left
        // by the round before.
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(L"TQCExplorerServices::CreateFolder", error->source);
        EXPECT_EQ(L"<TQError Desc=\"Invalid pointer passed to method TQCExplorerServices::CreateFolder\" "
                  L"Src=\"TQCExplorerServices::CreateFolder\" HR=\"E_POINTER\" />",
                  error->description);
    }
    EXPECT_TRUE(workspace->Records().empty());
}

TEST_F(CreateFolderTest, TextsAreCopiedUpToTheirFirstNulAndNullStaysNull)
{
    ScopedBstr bstrClass;
    // The length of 11 counts the NUL in the middle: 4 + 1 + 6. SysAllocString would stop at that
    // NUL and the hidden part would never reach the member.
    bstrClass.Reset(SysAllocStringLen(L"Area\0Hidden", 11));
    LONG oid = 0;
    EXPECT_EQ(S_OK, services->CreateFolder(bstrClass.Get(), nullptr, -3, workspace->Dispatch(), &oid));
    const Steps& records = workspace->Records();
    // Skips the four records of Primed at the front and the last two at the back, leaving the
    // CreateFolder element alone. The range needs at least six records to be valid.
    ExpectRecords({L"StartElement(\"CreateFolder\")", L"AddAttribute(\"Class\", VT_BSTR \"Area\")",
                   L"AddAttribute(\"DisplayName\", VT_BSTR null)", L"AddAttribute(\"ParentOID\", VT_I4 -3)",
                   L"EndElement(\"CreateFolder\")"},
                  Steps(records.begin() + 4, records.end() - 2));
}

class PasteRequest : public MemberTest, public testing::WithParamInterface<std::optional<std::wstring>>
{
};

// The caller's text is the whole request, even an empty or a null one.
TEST_P(PasteRequest, IsSentAsItIsAndExecuted)
{
    // Stays a null BSTR when the parameter holds no value.
    ScopedBstr request;
    // An empty parameter gives a BSTR of length zero that is not null, so the two cases reach the
    // member as different arguments.
    if (GetParam()) request.Reset(SysAllocString(GetParam()->c_str()));
    EXPECT_EQ(S_OK, services->PasteFolderContents(request.Get(), workspace->Dispatch()));
    const std::wstring sent = GetParam() ? L"SetRequestXml(\"" + *GetParam() + L"\")" : L"SetRequestXml(null)";
    ExpectRecords(Join({Primed(L"PasteFolderContents"), {sent, L"Execute(0)"}}), workspace->Records());
}

// The last text is not well-formed XML; it must arrive unescaped and unparsed.
INSTANTIATE_TEST_SUITE_P(Cases, PasteRequest,
                         testing::Values(std::optional<std::wstring>(L""), std::optional<std::wstring>(),
                                         std::optional<std::wstring>(L"not a request & <")));

} // namespace
