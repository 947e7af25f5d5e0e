// Bad texts for every text parameter of every member: null, empty, a
// megabyte, NUL inside, and the characters that XML, CDATA and printf treat
// specially. Each member succeeds and sends exactly its request.
#include "badinputcase.h"

namespace {

// The one test here sends each text of a fixed list through the members that have a text
// parameter, on both routes. The list owns its BSTRs and is built once, so it must outlive the
// calls that borrow from it. Each call gets its own workspace, whose records CheckCase receives
// together with the inputs.
std::vector<ScopedBstr> BadTexts()
{
    // The length is explicit because a constructor that looks for the end would stop at the NUL
    // and keep only "ab".
    const std::wstring withNul(L"ab\0cd<\"&", 8);
    std::vector<ScopedBstr> texts;
    texts.emplace_back();   // null
    texts.emplace_back(L"");
    texts.emplace_back(std::wstring(1 << 20, L'x').c_str());
    texts.emplace_back(std::wstring(1 << 20, L'&').c_str());
    // Written as entities, both halves grow: 524288 quotes at 6 characters and as many < at 4 make
    // 5242880.
    texts.emplace_back(std::wstring(1 << 19, L'"').append(1 << 19, L'<').c_str());
    ScopedBstr nul;
    *nul.Receive() = SysAllocStringLen(withNul.data(), static_cast<UINT>(withNul.size()));
    texts.push_back(std::move(nul));
    // Two characters of which the first is NUL: not empty by length, but empty when read up to the
    // NUL.
    ScopedBstr leadingNul;
    *leadingNul.Receive() = SysAllocStringLen(L"\0x", 2);
    texts.push_back(std::move(leadingNul));
    for (const wchar_t* hostile : {L"\"quoted\"", L"it's", L"R&D", L"a<b>c", L"]]>", L"<![CDATA[x]]>", L"%s%n%d",
                                   L"%ls%p%x%%%n%n%n%n", L"&amp;&#0;&#xD800;", L"'\"&<>]]>%s%n%d\r\n\t",
                                   L"</Attributes><Evil/>", L"\xFFFF\xD800"}) {
        texts.emplace_back(hostile);
    }
    return texts;
}

TEST_F(BadInputTest, TextsReachEveryMemberWholeAndEscaped)
{
    CaseCount count("texts");
    const std::vector<ScopedBstr> texts = BadTexts();
    for (const Member& member : Members()) {
        if (member.pattern == Pattern::Interactive) continue;
        for (Route route : {Route::Table, Route::Name}) {
            for (size_t t = 0; t < texts.size(); ++t) {
                RecordingWorkspace fresh;
                CaseInputs inputs(member, fresh.Dispatch());
                // Leaves only the loop over texts; a member without a text parameter adds nothing
                // to the count.
                if (!inputs.Has(Param::Text)) break;
                SCOPED_TRACE(Narrow(member.name) + " " + RouteName(route) + ", text " + std::to_string(t));
                inputs.SetTexts(texts[t].Get());
                const Outcome outcome = CallMember(member, services.Get(), inputs.Get(), route);
                EXPECT_EQ(S_OK, outcome.hr);
                CheckCase(member, inputs.Get(), outcome, fresh);
                count.Add();
            }
        }
    }
}

} // namespace
