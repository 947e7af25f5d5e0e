// The failure path of a member: what one failing step publishes, through the
// activity's raise operations, its three handlers, inner activities and the
// composition of the TQError description.
#include "core/argumenterror.h"
#include "core/comerror.h"
#include "core/memberframe.h"
#include "support/comtest.h"

#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Runs small bodies as members and compares the HRESULT and the error object that each one leaves.
// A body gets a CActivity, passes outside calls through its checks or raises a failure itself, and
// RunMember turns the way the body ended into the published result. The description is a stack of
// lines with the newest headline on top and the original failure at the bottom; Element and Lines
// build the expected text in the same shape. The error object belongs to the thread, so the
// fixture clears it around each test and RunAs takes it as soon as the member returns.
const wchar_t kMember[] = L"TQCExplorerServices::GetUnitSets";
// The composition has no symbolic name for this code, so the expected HR text is 0x80040154, where
// E_FAIL appears by name.
const HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154L);

// An outside call that fails with `hr` and leaves an error object with this
// description and source (none when the description is null).
HRESULT OutsideCall(HRESULT hr, const wchar_t* description = nullptr, const wchar_t* source = nullptr)
{
    // A null description sets nothing, so an error object already on the thread stays there; an
    // empty one still sets an object.
    if (description) SetThreadError(description, source);
    return hr;
}

// Keeps the two halves of a member's outcome together; the optional is empty when the member left
// no error object.
struct Published
{
    HRESULT hr;
    std::optional<ErrorObject> error;
};

// Runs `steps` as a member named `name` and takes what it published.
Published RunAs(const wchar_t* name, const std::function<void(CActivity&)>& steps)
{
    Published published;
    // The HRESULT is stored first and the error object taken directly after it, with no other call
    // between that might change the thread's state.
    published.hr = RunMember(name, [&](CActivity& activity) { steps(activity); });
    published.error = TakeErrorObject();
    return published;
}

// One TQError element as the composition writes it: Desc left out when empty.
std::wstring Element(const std::wstring& desc, const wchar_t* hrText, const wchar_t* src = nullptr)
{
    // The attributes go in the fixed order Desc, Src, HR. Nothing is escaped here, so a caller has
    // to pass the text as it should come out, with apostrophes already in place of double quotes.
    std::wstring text = L"<TQError ";
    if (!desc.empty()) text += L"Desc=\"" + desc + L"\" ";
    if (src) text += L"Src=\"" + std::wstring(src) + L"\" ";
    return text + L"HR=\"" + hrText + L"\" />";
}

// Puts CR LF between lines and none at either end: the separator is added only once there is text,
// so a single line comes back unchanged.
std::wstring Lines(std::initializer_list<std::wstring> lines)
{
    std::wstring text;
    for (const std::wstring& line : lines) text += (text.empty() ? L"" : L"\r\n") + line;
    return text;
}

class ErrorMachineryTest : public testing::Test
{
protected:
    // An object left on the thread by earlier code would otherwise be taken for one the member
    // published.
    void SetUp() override { ClearThreadError(); }
    void TearDown() override { ClearThreadError(); }

    void ExpectPublished(const Published& published, HRESULT hr, const std::wstring& description,
                         const wchar_t* source = kMember)
    {
        EXPECT_EQ(hr, published.hr);
        // The lines below dereference the optional, so the check must stop here. ASSERT leaves
        // only this helper; the calling test goes on with its next case.
        ASSERT_TRUE(published.error.has_value()) << "no error object";
        EXPECT_EQ(source, published.error->source);
        EXPECT_EQ(description, published.error->description) << Narrow(published.error->description);
    }
};

// The headline carries no Src; only the line below it names the source that the call left.
TEST_F(ErrorMachineryTest, AFailingOutsideCallPublishesAHeadlineAboveItsOwnDescription)
{
    // Read from the platform instead of being spelled out, since the system's message text depends
    // on its language.
    const std::wstring system = SystemTextOf(kClassNotRegistered);
    const std::wstring longText(3000, L'x');
    const std::wstring failSystem = SystemTextOf(E_FAIL);
    struct Case
    {
        const char* what;
        HRESULT hr;
        const wchar_t* description; // left by the call; null: no error object
        const wchar_t* source;
        std::wstring expected;
    };
    // The lower line follows the call's description. Up to 8 characters stay verbatim and lose the
    // source, so "Timeout!" is kept as it is, while "Timed out" with 9 becomes an element. An
    // empty or absent description gives way to the system text. One that already starts as a
    // TQError element is kept untouched, and the headline borrows its Desc; if no Desc value can
    // be read, as when the equals sign is missing, the headline falls back to the system text.
    const Case cases[] = {
        {"description D and source S", kClassNotRegistered, L"Service is down", L"TQDBExplorerSvcs",
         Lines({Element(L"Service is down", L"0x80040154"),
                Element(L"Service is down", L"0x80040154", L"TQDBExplorerSvcs")})},
        {"no error object: the system text, no source", kClassNotRegistered, nullptr, nullptr,
         Lines({Element(system, L"0x80040154"), Element(system, L"0x80040154")})},
        {"an error object without a source", E_ACCESSDENIED, L"Not allowed here", nullptr,
         Lines({Element(L"Not allowed here", L"E_ACCESSDENIED"), Element(L"Not allowed here", L"E_ACCESSDENIED")})},
        {"an error object without a description", kClassNotRegistered, L"", L"TQDBExplorerSvcs",
         Lines({Element(system, L"0x80040154"), Element(system, L"0x80040154", L"TQDBExplorerSvcs")})},
        {"double quotes become apostrophes, & and < stay", E_FAIL, L"He said \"no\" & <left>", L"Svc \"A\"",
         Lines({Element(L"He said 'no' & <left>", L"E_FAIL"), Element(L"He said 'no' & <left>", L"E_FAIL", L"Svc 'A'")})},
        {"E_ABORT is written in hexadecimal", E_ABORT, L"Stopped by the user", nullptr,
         Lines({Element(L"Stopped by the user", L"0x80004004"), Element(L"Stopped by the user", L"0x80004004")})},
        {"a description of 8 characters stays verbatim", E_FAIL, L"Timeout!", L"Svc",
         Lines({Element(L"Timeout!", L"E_FAIL"), L"Timeout!"})},
        {"a description of 9 characters becomes an element", E_FAIL, L"Timed out", L"Svc",
         Lines({Element(L"Timed out", L"E_FAIL"), Element(L"Timed out", L"E_FAIL", L"Svc")})},
        {"a description is never a template (short)", E_FAIL, L"%s%n", nullptr,
         Lines({Element(L"%s%n", L"E_FAIL"), L"%s%n"})},
        {"a description is never a template (long)", E_FAIL, L"%s%n%s%n%ls%d", L"%n",
         Lines({Element(L"%s%n%s%n%ls%d", L"E_FAIL"), Element(L"%s%n%s%n%ls%d", L"E_FAIL", L"%n")})},
        {"a TQError description is kept and gives the headline", E_FAIL, L"<TQError Desc=\"inner\" HR=\"E_FAIL\" />",
         L"Svc", Lines({Element(L"inner", L"E_FAIL"), L"<TQError Desc=\"inner\" HR=\"E_FAIL\" />"})},
        {"a TQError description in any letter case", E_FAIL, L"<tqerror desc=\"lower\" />", L"Svc",
         Lines({Element(L"lower", L"E_FAIL"), L"<tqerror desc=\"lower\" />"})},
        {"malformed: no equals sign", E_FAIL, L"<TQError Desc", L"Svc",
         Lines({Element(failSystem, L"E_FAIL"), L"<TQError Desc"})},
        {"malformed: no closing quote", E_FAIL, L"<TQError Desc=\"unterminated", L"Svc",
         Lines({Element(L"unterminated", L"E_FAIL"), L"<TQError Desc=\"unterminated"})},
        {"malformed: a lone element start", E_FAIL, L"<TQError ", L"Svc",
         Lines({Element(failSystem, L"E_FAIL"), L"<TQError "})},
        {"a 3000-character description is kept whole", E_FAIL, longText.c_str(), L"Svc",
         Lines({Element(longText, L"E_FAIL"), Element(longText, L"E_FAIL", L"Svc")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool after = false;
        const Published published = RunAs(kMember, [&](CActivity& activity) {
            // A failing check leaves the body at this point, so the assignment after it must not
            // run.
            TQ_CHECK(activity, OutsideCall(c.hr, c.description, c.source));
            after = true;
        });
        ExpectPublished(published, c.hr, c.expected);
        EXPECT_FALSE(after) << "the member went on after the failure";
    }
}

TEST_F(ErrorMachineryTest, SuccessCodesContinueTheMemberAndComeBack)
{
    // The third value is nonzero but has its top bit clear, which makes it a success code like the
    // other two.
    for (HRESULT success : {S_OK, S_FALSE, static_cast<HRESULT>(0x00040003L)}) {
        int steps = 0;
        const Published published = RunAs(kMember, [&](CActivity& activity) {
            TQ_CHECK(activity, OutsideCall(S_FALSE));
            ++steps;
            // The last check decides the result: S_FALSE from the first one is replaced, so a run
            // whose second call gives S_OK returns S_OK.
            TQ_CHECK(activity, OutsideCall(success));
            ++steps;
        });
        EXPECT_EQ(success, published.hr);
        // Two steps mean that neither success code ended the body early.
        EXPECT_EQ(2, steps);
        EXPECT_FALSE(published.error.has_value());
    }
}

TEST_F(ErrorMachineryTest, RaiseOperationsWithMessages)
{
    // Both lengths go through the message formatting, so a limit on the formatted text would show
    // up as a shortened Desc.
    const std::wstring longMessage(3000, L'm');
    const std::wstring longerMessage(6000, L'n');
    const std::wstring failSystem = SystemTextOf(E_FAIL);
    struct Case
    {
        const char* what;
        std::function<void(CActivity&)> steps;
        HRESULT hr;
        std::wstring expected;
    };
    // A raise with no failed check before it publishes a single element without a Src. If a check
    // failed earlier, that call's line stays below the new headline. Text passed as an argument is
    // not formatted again: "%s%n%d" inside "[%ls]" comes out unchanged between the brackets.
    // FailAt without a message falls back to the system text of its HRESULT.
    const Case cases[] = {
        {"Fail with a message",
         [](CActivity& a) { a.Fail(E_INVALIDARG, L"Invalid object/data template array dimentions, show be 1"); },
         E_INVALIDARG, Element(L"Invalid object/data template array dimentions, show be 1", L"E_INVALIDARG")},
        {"Fail formats its template with the arguments", [](CActivity& a) { a.Fail(E_FAIL, L"%ls has %d", L"x", 3); },
         E_FAIL, Element(L"x has 3", L"E_FAIL")},
        {"a quoted message", [](CActivity& a) { a.Fail(E_FAIL, L"say \"hi\" & <b>"); }, E_FAIL,
         Element(L"say 'hi' & <b>", L"E_FAIL")},
        {"E_ABORT from Fail", [](CActivity& a) { a.Fail(E_ABORT, L"Stopped"); }, E_ABORT,
         Element(L"Stopped", L"0x80004004")},
        {"a 3000-character message is held whole",
         [&](CActivity& a) { a.Fail(E_FAIL, L"%ls", longMessage.c_str()); }, E_FAIL,
         Element(longMessage, L"E_FAIL")},
        {"a 6000-character message is held whole",
         [&](CActivity& a) { a.Fail(E_FAIL, L"%ls", longerMessage.c_str()); }, E_FAIL,
         Element(longerMessage, L"E_FAIL")},
        {"an argument holding a template is text", [](CActivity& a) { a.Fail(E_FAIL, L"[%ls]", L"%s%n%d"); }, E_FAIL,
         Element(L"[%s%n%d]", L"E_FAIL")},
        {"Fail after a failed check keeps the call's line below",
         [](CActivity& a) {
             // Check notes the failure and returns, unlike TQ_CHECK, so the body can go on and
             // raise a message of its own.
             a.Check(OutsideCall(E_ACCESSDENIED, L"Denied by policy", L"Svc"));
             // The member's HRESULT comes from this raise, E_FAIL, while E_ACCESSDENIED survives
             // only in the HR of the lower line.
             a.Fail(E_FAIL, L"Can't get XML documentElement");
         },
         E_FAIL,
         Lines({Element(L"Can't get XML documentElement", L"E_FAIL"),
                Element(L"Denied by policy", L"E_ACCESSDENIED", L"Svc")})},
        {"FailWithCurrent after a failed check",
         [](CActivity& a) {
             a.Check(OutsideCall(E_FAIL));
             // No HRESULT is passed: the E_FAIL of the check above is reused for both the headline
             // and the member's result.
             a.FailWithCurrent(L"Failed to create Select Case Dialog - TQCSelectCaseDlg");
         },
         E_FAIL,
         Lines({Element(L"Failed to create Select Case Dialog - TQCSelectCaseDlg", L"E_FAIL"),
                Element(failSystem, L"E_FAIL")})},
        {"FailAt with an explicit HRESULT and no error object", [](CActivity& a) { a.FailAt(TQ_HERE, E_NOINTERFACE); },
         E_NOINTERFACE, Element(SystemTextOf(E_NOINTERFACE), L"E_NOINTERFACE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectPublished(RunAs(kMember, c.steps), c.hr, c.expected);
    }
}

// A raise ends the body even when its code is a success. The member then returns that code, and
// the message is dropped, because nothing is published for a success.
TEST_F(ErrorMachineryTest, FailWithASuccessCodeEndsTheMemberQuietly)
{
    struct Case
    {
        const char* what;
        std::function<void(CActivity&)> steps;
        HRESULT hr;
    };
    const Case cases[] = {
        {"Fail with 0", [](CActivity& a) { a.Fail(0, L"Nothing selected"); }, S_OK},
        {"Fail with 0 after S_FALSE",
         [](CActivity& a) {
             TQ_CHECK(a, OutsideCall(S_FALSE));
             // The explicit 0 wins over the S_FALSE remembered from the check, so the member
             // returns S_OK.
             a.Fail(0, L"Nothing selected");
         },
         S_OK},
        {"FailWithCurrent after S_FALSE",
         [](CActivity& a) {
             TQ_CHECK(a, OutsideCall(S_FALSE));
             // S_FALSE passed the check but was remembered as the current code, and it becomes the
             // member's result.
             a.FailWithCurrent();
         },
         S_FALSE},
        {"FailWithCurrent with a message after success",
         [](CActivity& a) {
             TQ_CHECK(a, OutsideCall(S_OK));
             a.FailWithCurrent(L"Can't get XML documentElement");
         },
         S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool after = false;
        const Published published = RunAs(kMember, [&](CActivity& activity) {
            c.steps(activity);
            after = true;
        });
        EXPECT_EQ(c.hr, published.hr);
        // The streamed text is evaluated only if the expectation fails, which means only when
        // there is an error object to dereference.
        EXPECT_FALSE(published.error.has_value()) << Narrow(published.error->description);
        EXPECT_FALSE(after) << "the raise did not end the steps";
    }
}

// An inner member: its own named activity, which publishes its own error object.
HRESULT InnerMember(HRESULT hr, const wchar_t* description, const wchar_t* source)
{
    // The inner member returns its HRESULT and leaves its composed description on the thread,
    // where the outer member's check picks it up like that of any outside call.
    return RunMember(L"TQCExplorerServices::NewDataServiceCall",
                     [&](CActivity& activity) { TQ_CHECK(activity, OutsideCall(hr, description, source)); });
}

TEST_F(ErrorMachineryTest, InnerActivitiesAddOneHeadlineEach)
{
    struct Case
    {
        const char* what;
        std::function<void(CActivity&)> steps;
        HRESULT hr;
        std::wstring expected;
    };
    // Each activity on the way out adds one headline above the text it received, and only the
    // bottom line can name the original source.
    const Case cases[] = {
        {"through an inner named activity: three lines",
         [](CActivity& a) { TQ_CHECK(a, InnerMember(kClassNotRegistered, L"No licence", L"TQDBExplorerSvcs")); },
         kClassNotRegistered,
         Lines({Element(L"No licence", L"0x80040154"), Element(L"No licence", L"0x80040154"),
                Element(L"No licence", L"0x80040154", L"TQDBExplorerSvcs")})},
        {"two inner named activities: four lines",
         [](CActivity& a) {
             // Four lines result: one for the failing call, one for InnerMember, one for this
             // middle member and one for the member run by RunAs. No source was given, so all four
             // look alike.
             TQ_CHECK(a, RunMember(L"TQCExplorerServices::ListObjectDatasheets", [](CActivity& b) {
                          TQ_CHECK(b, InnerMember(E_FAIL, L"Gone away", nullptr));
                      }));
         },
         E_FAIL,
         Lines({Element(L"Gone away", L"E_FAIL"), Element(L"Gone away", L"E_FAIL"),
                Element(L"Gone away", L"E_FAIL"), Element(L"Gone away", L"E_FAIL")})},
        {"an unnamed activity's Fail gets one more headline",
         [](CActivity&) {
             // The unnamed activity lives inside the body of the outer member. Its Fail makes the
             // first line, "Inner failure 5", and the outer member adds the same text as a
             // headline.
             CActivity unnamed;
             unnamed.Fail(E_FAIL, L"Inner failure %d", 5);
         },
         E_FAIL, Lines({Element(L"Inner failure 5", L"E_FAIL"), Element(L"Inner failure 5", L"E_FAIL")})},
        {"an unnamed activity's failed check gets one more headline",
         [](CActivity&) {
             CActivity unnamed;
             // A failed check already makes two lines, the call's own and a headline, so the outer
             // member's headline is the third.
             TQ_CHECK(unnamed, OutsideCall(E_ACCESSDENIED, L"Denied here", L"Svc"));
         },
         E_ACCESSDENIED,
         Lines({Element(L"Denied here", L"E_ACCESSDENIED"), Element(L"Denied here", L"E_ACCESSDENIED"),
                Element(L"Denied here", L"E_ACCESSDENIED", L"Svc")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectPublished(RunAs(kMember, c.steps), c.hr, c.expected);
    }
}

// Unlike the other raises, a null pointer found in a named activity gives a single line that
// carries the activity's name as Src, even with a message supplied.
TEST_F(ErrorMachineryTest, CheckPointerNamesTheActivity)
{
    // The name turns up in the default message, in Src and as the error object's source, so these
    // cases run under a name other than kMember.
    const wchar_t* const worker = L"TQCExplorerServices::CreateDatasheetByObject";
    const std::wstring pointerSystem = SystemTextOf(E_POINTER);
    struct Case
    {
        const char* what;
        std::function<void(CActivity&)> steps;
        std::wstring expected;
    };
    const Case cases[] = {
        {"without a message", [](CActivity& a) { a.CheckPointer(nullptr); },
         Element(L"Invalid pointer passed to method TQCExplorerServices::CreateDatasheetByObject", L"E_POINTER",
                 L"TQCExplorerServices::CreateDatasheetByObject")},
        {"with a message", [](CActivity& a) { a.CheckPointer(nullptr, L"No %ls given", L"status array"); },
         Element(L"No status array given", L"E_POINTER", L"TQCExplorerServices::CreateDatasheetByObject")},
        {"an earlier error object is not merged in",
         [](CActivity& a) {
             a.Check(OutsideCall(E_FAIL, L"An earlier failure", L"Svc"));
             // Both an earlier failed check and a fresh object on the thread are in place here,
             // and still neither may reach the published text.
             SetThreadError(L"A stale error object", L"Stale");
             a.CheckPointer(nullptr);
         },
         Element(L"Invalid pointer passed to method TQCExplorerServices::CreateDatasheetByObject", L"E_POINTER",
                 L"TQCExplorerServices::CreateDatasheetByObject")},
        {"in an unnamed activity: the system text and no source, then the member's headline",
         [](CActivity&) {
             // With no name to report, the default message and the Src are both replaced by the
             // plain system text, and the named member around it adds its headline.
             CActivity unnamed;
             unnamed.CheckPointer(nullptr);
         },
         Lines({Element(pointerSystem, L"E_POINTER"), Element(pointerSystem, L"E_POINTER")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The source has to be passed explicitly, as the helper's default is kMember.
        ExpectPublished(RunAs(worker, c.steps), E_POINTER, c.expected, worker);
    }

    int value = 0;
    bool after = false;
    const Published fine = RunAs(worker, [&](CActivity& a) {
        // A valid pointer raises nothing and sets no failure, so the body runs to its end and
        // returns S_OK.
        a.CheckPointer(&value);
        after = true;
    });
    EXPECT_EQ(S_OK, fine.hr);
    EXPECT_TRUE(after);
    EXPECT_FALSE(fine.error.has_value());
}

TEST_F(ErrorMachineryTest, APlatformComErrorKeepsOnlyShortOrTQErrorDescriptions)
{
    // The expected text spells this code 0x80040e14, so the letters among the hexadecimal digits
    // must be lower case.
    const HRESULT hr = static_cast<HRESULT>(0x80040e14L);
    const std::wstring system = SystemTextOf(hr);
    struct Case
    {
        const char* what;
        const wchar_t* description; // of the error object the exception carries; null: none
        std::wstring expected;
    };
    // The limit of 8 characters works differently here than for an outside call: a longer
    // description is thrown away, not wrapped. "Long text" has 9 characters, so two lines with the
    // system text remain. "Short" has 5, so it is kept at the bottom under two headlines. In the
    // TQError case the headlines take the inner Desc but the HRESULT of the exception, not the
    // inner E_FAIL.
    const Case cases[] = {
        {"9 characters or more: replaced by the system text", L"Long text", Lines({Element(system, L"0x80040e14"),
                                                                                   Element(system, L"0x80040e14")})},
        {"8 characters or fewer: kept", L"Short", Lines({Element(L"Short", L"0x80040e14"),
                                                         Element(L"Short", L"0x80040e14"), L"Short"})},
        {"exactly 8 characters: kept", L"Eight888", Lines({Element(L"Eight888", L"0x80040e14"),
                                                           Element(L"Eight888", L"0x80040e14"), L"Eight888"})},
        {"a short template is text", L"%s%n", Lines({Element(L"%s%n", L"0x80040e14"),
                                                      Element(L"%s%n", L"0x80040e14"), L"%s%n"})},
        {"a TQError description: kept",
         L"<TQError Desc=\"DOM failed\" HR=\"E_FAIL\" />",
         Lines({Element(L"DOM failed", L"0x80040e14"), Element(L"DOM failed", L"0x80040e14"),
                L"<TQError Desc=\"DOM failed\" HR=\"E_FAIL\" />"})},
        {"no error object", nullptr, Lines({Element(system, L"0x80040e14"), Element(system, L"0x80040e14")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Published published = RunAs(kMember, [&](CActivity&) {
            // The object must be on the thread before the throw, because the exception takes its
            // description from there.
            if (c.description) SetThreadError(c.description, L"DomWrapper");
            // Thrown past the activity without any check, so the handling of COM exceptions in
            // RunMember alone produces the text.
            ThrowComError(hr);
        });
        ExpectPublished(published, hr, c.expected);
    }
}

TEST_F(ErrorMachineryTest, OtherExceptionsFailTheMemberWithANamedDescription)
{
    struct Case
    {
        const char* what;
        std::function<void()> raise;
        HRESULT hr;
        std::wstring expected;
    };
    // Each kind of exception gives exactly one line without a Src. A CArgumentError keeps its own
    // code and message, but a success code in it becomes E_UNEXPECTED, so that a thrown failure
    // cannot come back as success. Other standard exceptions get a fixed text: the "boom" of the
    // runtime_error does not appear.
    const Case cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY, Element(L"Out of memory", L"E_OUTOFMEMORY")},
        {"an array-argument failure",
         [] { throw CArgumentError{E_INVALIDARG, L"The array must have one dimension"}; }, E_INVALIDARG,
         Element(L"The array must have one dimension", L"E_INVALIDARG")},
        {"an argument failure with another code", [] { throw CArgumentError{DISP_E_TYPEMISMATCH, L"Wrong type"}; },
         DISP_E_TYPEMISMATCH, Element(L"Wrong type", L"0x80020005")},
        {"an argument failure's message is text, not a template", [] { throw CArgumentError{E_INVALIDARG, L"%s%n"}; },
         E_INVALIDARG, Element(L"%s%n", L"E_INVALIDARG")},
        {"an argument failure that carries no failure code", [] { throw CArgumentError{S_OK, L"Odd"}; }, E_UNEXPECTED,
         Element(L"Odd", L"E_UNEXPECTED")},
        {"a standard exception", [] { throw std::runtime_error("boom"); }, E_UNEXPECTED,
         Element(L"Unexpected exception", L"E_UNEXPECTED")},
        {"anything else", [] { throw 42; }, E_UNEXPECTED, Element(L"Unexpected exception", L"E_UNEXPECTED")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Published published = RunAs(kMember, [&](CActivity& activity) {
            // An earlier failure's error object must not leak into the text.
            activity.Check(OutsideCall(E_ACCESSDENIED, L"Earlier failure", L"Svc"));
            // A success follows the failed check, so the activity's current code is no longer a
            // failure when the exception is thrown.
            activity.Check(S_OK);
            // Put on the thread last, so that it is still there at the throw; a handler that read
            // the thread's error object would show this text.
            SetThreadError(L"A stale error object", L"Stale");
            c.raise();
        });
        // Exact equality with a single element also rules out an extra line from the earlier
        // failure or the stale object.
        ExpectPublished(published, c.hr, c.expected);
    }
}

} // namespace
