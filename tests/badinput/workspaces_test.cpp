// Bad workspaces: answers that are null, a megabyte long or hostile, failures
// whose error objects carry hostile descriptions, objects that are no
// workspace, and null places for the results.
#include "badinputcase.h"

#include <cwctype>

namespace {

// These tests vary the workspace's side of a call: its answer, its failure at Execute, the object
// passed in its place and the places for results. Each walks the member table over both routes,
// gives every call a fresh RecordingWorkspace, and hands the outcome to CheckCase besides its own
// checks. Members are left out where a case cannot apply, by pattern, by a missing dispatch name
// or by the stops flags. This code is the HRESULT injected at Execute, and
// ExpectComposedDescription spells it out again as text, so the two must change together.
const HRESULT kInjected = static_cast<HRESULT>(0x80040154L);

struct Answer
{
    std::optional<std::wstring> text;   // null: a null BSTR
    // What a member that reads a new identifier from it makes of it; null:
    // CreateFolder leaves the caller's value as it was.
    std::optional<LONG> identifier;
};

// Texts that do not begin with a number are expected to read as 0, and numbers beyond a LONG as
// its nearest limit: -2147483649 gives -2147483648. That limit is written as a subtraction because
// 2147483648 does not fit a LONG. Answers with a NUL inside carry an explicit length, or they
// would be cut there.
std::vector<Answer> HostileAnswers()
{
    return {
        {std::nullopt, std::nullopt},
        {L"", std::nullopt},
        {std::wstring(1 << 20, L'r'), 0},
        {std::wstring(1 << 20, L'<'), 0},
        {std::wstring(L"<a>\0</a>", 8), 0},
        {L"<TQError ", 0},
        {L"<TQError Desc=\"from the answer\" HR=\"E_FAIL\" />", 0},
        {L"]]>", 0},
        {L"%s%n%d%ls", 0},
        {L"\"'&<>", 0},
        {std::wstring(L"True\0", 5), 0},
        {L" True", 0},
        {L"-2147483649", LONG(-2147483647 - 1)},
        {L"99999999999999999999", LONG(2147483647)},
        {std::wstring(1 << 20, L'9'), LONG(2147483647)},
        {L"\xFFFF\xD800", 0},
    };
}

// Compares kinds only, so it would find an input kind just as well.
bool HasOutput(const Member& member, Param kind)
{
    for (Param param : member.params) {
        if (param == kind) return true;
    }
    return false;
}

// A member without a dispatch name can be reached only through the table of functions.
bool Runs(const Member& member, Route route)
{
    return route == Route::Table || member.name != nullptr;
}

TEST_F(BadInputTest, HostileAnswersAreHandedBackUnchanged)
{
    CaseCount count("workspace answers");
    const std::vector<Answer> answers = HostileAnswers();
    for (const Member& member : Members()) {
        // These are left out because one kind may show dialogs and the other does nothing, so no
        // answer would be read.
        if (member.pattern == Pattern::Interactive || member.pattern == Pattern::NoEffect) continue;
        for (Route route : {Route::Table, Route::Name}) {
            for (size_t r = 0; r < answers.size(); ++r) {
                SCOPED_TRACE(Narrow(member.name) + " " + RouteName(route) + ", answer " + std::to_string(r));
                const Answer& answer = answers[r];
                RecordingWorkspace fresh;
                fresh.SetResponse(answer.text);
                CaseInputs inputs(member, fresh.Dispatch());
                const Outcome outcome = CallMember(member, services.Get(), inputs.Get(), route);
                EXPECT_EQ(S_OK, outcome.hr);
                CheckCase(member, inputs.Get(), outcome, fresh);
                if (HasOutput(member, Param::OutText)) {
                    // By name the dispatch layer may hand a null text on as an empty one.
                    if (route == Route::Table) {
                        EXPECT_EQ(!answer.text.has_value(), outcome.textNull);
                    }
                    // The comparison covers the full length, NULs included. EXPECT_TRUE keeps a
                    // megabyte of text out of a failure message.
                    EXPECT_TRUE(answer.text.value_or(L"") == outcome.text) << "the answer was changed";
                }
                if (HasOutput(member, Param::OutBool)) {
                    // Only the exact word is a yes.
                    EXPECT_EQ(VARIANT_FALSE, outcome.flag);
                }
                if (HasOutput(member, Param::OutLong)) {
                    // True for the null and the empty answer on members written element by
                    // element. Other members are expected to give 0 for those two.
                    const bool keepsValue = member.pattern == Pattern::Elements && !answer.identifier;
                    if (!keepsValue) {
                        EXPECT_EQ(answer.identifier.value_or(0), outcome.number);
                    } else if (route == Route::Table) {
                        // Checked on the table route alone, where the test's own variable is
                        // passed. By name the dispatch layer provides the place, so the sentinel
                        // proves nothing there.
                        EXPECT_EQ(Outputs::kSentinel, outcome.number);
                    }
                }
                count.Add();
            }
        }
    }
}

// Broken or odd TQError elements, very long texts, printf directives and plain texts on both sides
// of the 8-character limit that ExpectComposedDescription applies.
std::vector<std::wstring> HostileDescriptions()
{
    return {
        L"<TQError Desc=\"unterminated",
        L"<TQError Desc=noquotes HR=1 />",
        L"<TQError Desc=\"a\" Desc=\"b\" />",
        L"<tqerror desc=\"lower case\"/>",
        L"<TQError ",
        L"<TQError",
        L"<TQError Desc",
        L"<TQError Desc=",
        L"<TQError =\"\"=\"\" />",
        L"<TQError Src=\"x\" HR=\"1\" />\r\n<TQError Desc=\"second\" />",
        L"<TQError " + std::wstring(100000, L' '),
        L"<TQError Desc=\"" + std::wstring(100000, L'y') + L"\" />",
        std::wstring(100000, L'x'),
        std::wstring(100000, L'"'),
        L"Desc=no quotes at all",
        L"%s%n%d",
        L"%s%n%d%ls%p%x",
        L"",
        L"short",
        L"quote \" apostrophe ' amp & lt < ]]>",
        L"two\r\nlines",
    };
}

// Ignores case by lowering the text only, so the prefix must stay in lower case. Anything may
// follow the prefix, so "<TQError" alone already counts.
bool StartsWithTQError(const std::wstring& text)
{
    const std::wstring prefix = L"<tqerror";
    // Keeps the loop from reading past the end of a shorter text.
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::towlower(text[i]) != prefix[i]) return false;
    }
    return true;
}

// A double quote would end the Desc value early. Each is replaced one for one, so the length stays
// the same; other characters are left as they are.
std::wstring QuotesAsApostrophes(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c == L'"') c = L'\'';
    }
    return text;
}

// The description the member publishes above an injected one: its headline
// element, then the injected description as it came (a TQError text or a
// short one) or made into an element.
void ExpectComposedDescription(const std::wstring& injected, const std::wstring& description)
{
    const std::wstring hrAttribute = L"HR=\"0x80040154\" />";
    // The headline ends at the first HR attribute followed by a line break. The listed
    // descriptions do not contain that sequence, so the split cannot fall inside the injected
    // part.
    const size_t lineEnd = description.find(hrAttribute + L"\r\n");
    ASSERT_NE(std::wstring::npos, lineEnd) << Narrow(description.substr(0, 200));
    const std::wstring headline = description.substr(0, lineEnd + hrAttribute.size());
    // The extra 2 skips the carriage return and line feed between the headline and the rest.
    const std::wstring rest = description.substr(lineEnd + hrAttribute.size() + 2);

    std::wstring expectedRest = injected;
    std::wstring expectedHeadline;
    // With no text to quote, the system's message for the code stands in for it, in the headline
    // and in the element below.
    if (injected.empty()) {
        const std::wstring system = SystemTextOf(kInjected);
        expectedRest = L"<TQError Desc=\"" + system + L"\" Src=\"RecordingService\" " + hrAttribute;
        expectedHeadline = L"<TQError Desc=\"" + system + L"\" " + hrAttribute;
    } else if (!StartsWithTQError(injected) && injected.size() > 8) {
        // More than 8 characters and no TQError: the text becomes an element with its source.
        // "two\r\nlines" has 10 characters and falls here.
        expectedRest = L"<TQError Desc=\"" + QuotesAsApostrophes(injected) + L"\" Src=\"RecordingService\" " +
                       hrAttribute;
        expectedHeadline = L"<TQError Desc=\"" + QuotesAsApostrophes(injected) + L"\" " + hrAttribute;
    } else if (!StartsWithTQError(injected)) {
        // Up to 8 characters the text stays below as it came, and only the headline wraps it:
        // "short" gives a headline with Desc="short" and then the bare word.
        expectedHeadline = L"<TQError Desc=\"" + QuotesAsApostrophes(injected) + L"\" " + hrAttribute;
    }
    EXPECT_TRUE(expectedRest == rest) << Narrow(rest.substr(0, 200));
    // Still empty only for a TQError text, whose headline is checked by its shape instead of its
    // exact wording.
    if (!expectedHeadline.empty()) {
        EXPECT_TRUE(expectedHeadline == headline) << Narrow(headline.substr(0, 200));
        return;
    }
    // A TQError text gives the headline its first Desc value, or the system
    // text: one well-formed element either way.
    const std::wstring open = L"<TQError Desc=\"";
    ASSERT_EQ(0u, headline.rfind(open, 0)) << Narrow(headline.substr(0, 200));
    // Guards the unsigned subtraction below. The opening takes 15 characters, the closing quote
    // and blank 2 and the HR attribute 18, so a headline under 35 would wrap around to a huge
    // length.
    ASSERT_GE(headline.size(), open.size() + hrAttribute.size() + 2);
    const std::wstring value =
        headline.substr(open.size(), headline.size() - open.size() - hrAttribute.size() - 2);
    // A quote inside the value would close the attribute early and leave stray text behind it.
    EXPECT_EQ(std::wstring::npos, value.find(L'"')) << Narrow(value.substr(0, 200));
    EXPECT_EQ(L"\" " + hrAttribute, headline.substr(open.size() + value.size()));
}

TEST_F(BadInputTest, HostileErrorDescriptionsAreComposedIntoWellFormedLines)
{
    CaseCount count("error descriptions");
    const auto descriptions = HostileDescriptions();
    for (const Member& member : Members()) {
        if (member.pattern == Pattern::Interactive || member.pattern == Pattern::NoEffect) continue;
        for (Route route : {Route::Table, Route::Name}) {
            for (size_t d = 0; d < descriptions.size(); ++d) {
                SCOPED_TRACE(Narrow(member.name) + " " + RouteName(route) + ", description " + std::to_string(d));
                RecordingWorkspace fresh;
                // The failure is tied to the operation's name and not to a step number, because
                // members take different numbers of steps before Execute.
                fresh.FailOperation(L"Execute", kInjected, InjectedError{descriptions[d], L"RecordingService"});
                CaseInputs inputs(member, fresh.Dispatch());
                const Outcome outcome = CallMember(member, services.Get(), inputs.Get(), route);
                EXPECT_EQ(kInjected, outcome.hr);
                CheckCase(member, inputs.Get(), outcome, fresh);
                // Ends the test at once, since the next line reads the error. The assertions
                // inside ExpectComposedDescription leave only that function, and the loop goes on.
                ASSERT_TRUE(outcome.error.has_value());
                ExpectComposedDescription(descriptions[d], outcome.error->description);
                count.Add();
            }
        }
    }
}

// Includes the interactive members that stop here before any dialog.
TEST_F(BadInputTest, ObjectsThatAreNoWorkspaceFailClearlyAndCallNothing)
{
    CaseCount count("no workspace");
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    // A baseline taken before the first case, so that only calls made by the members under test
    // count.
    const int callsBefore = NonWorkspaceCalls();
    for (const Member& member : Members()) {
        for (Route route : {Route::Table, Route::Name}) {
            if (!Runs(member, route) || !member.stopsWithoutWorkspace) continue;
            // The cast gives both entries one type; a bare nullptr beside an IDispatch* would not
            // form a list to loop over.
            for (IDispatch* candidate : {static_cast<IDispatch*>(nullptr), notAWorkspace.Get()}) {
                // The activity is used for the trace because the dispatch name may be null on the
                // table route.
                SCOPED_TRACE(Narrow(member.activity) + " " + RouteName(route) + (candidate ? ", other object" : ", null"));
                RecordingWorkspace fresh;
                CaseInputs inputs(member, fresh.Dispatch());
                inputs.SetWorkspace(candidate);
                const Outcome outcome = CallMember(member, services.Get(), inputs.Get(), route);
                // S_OK for members that ignore the workspace, otherwise their particular failure,
                // so the exact code is compared.
                EXPECT_EQ(member.withoutWorkspace, outcome.hr);
                CheckCase(member, inputs.Get(), outcome, fresh);
                EXPECT_EQ(callsBefore, NonWorkspaceCalls()) << "the object that is no workspace was used";
                count.Add();
            }
        }
    }
}

// Through the table: null out-pointers. By name: no place for the result,
// which the dispatch layer provides itself. Includes the interactive members
// that stop here before any dialog.
TEST_F(BadInputTest, NullPlacesForResultsFailClearlyOrAreProvided)
{
    CaseCount count("null out-pointers");
    for (const Member& member : Members()) {
        bool hasOutput = false;
        // Every parameter that is not an input counts as a place for a result; members without one
        // have nothing to test here.
        for (Param param : member.params) hasOutput = hasOutput || !IsInput(param);
        if (!hasOutput || !member.stopsWithNullOutputs) continue;
        for (Route route : {Route::Table, Route::Name}) {
            if (!Runs(member, route)) continue;
            SCOPED_TRACE(Narrow(member.activity) + " " + RouteName(route));
            RecordingWorkspace fresh;
            CaseInputs inputs(member, fresh.Dispatch());
            const Outcome outcome = CallMember(member, services.Get(), inputs.Get(), route, true);
            if (member.pattern == Pattern::Interactive && route == Route::Name) {
                // By name the arrays' places are null references: refused.
                EXPECT_TRUE(FAILED(outcome.hr));
            } else if (route == Route::Table) {
                // Every member that runs here must give this exact code, including those that do
                // nothing else.
                EXPECT_EQ(E_POINTER, outcome.hr);
            } else {
                EXPECT_EQ(S_OK, outcome.hr);
            }
            CheckCase(member, inputs.Get(), outcome, fresh);
            count.Add();
        }
    }
}

} // namespace
