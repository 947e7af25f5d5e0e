// The stand-in call object's writer, seen through the request log: escaping,
// closing of open start tags, nesting, value texts, and refusal of misuse.
#include "standinclient.h"

namespace {

// Each test gets a fresh workspace from SetUp, so its log starts empty. A test writes a request on
// a Probe call, then compares what Written reads back from the log.
class WriterTest : public StandInTest
{
protected:
    // Executes `call` (on a method no service knows, so nothing answers) and
    // returns the request text the log holds for it.
    std::wstring Written(IDataServiceCall* call)
    {
        // Execute is expected to fail here, yet the log still records the request. It can run only
        // once per call object, so Written must be the last step on `call`.
        EXPECT_EQ(TQSI_E_UNKNOWNMETHOD, call->Execute(0));
        // Without this the expected failure would leave its error object on the thread for a later
        // check to find.
        ClearThreadError();
        // Log indexes start at 0, so the newest entry is at the count less one.
        return LoggedRequest(LogCount() - 1);
    }
    ComPtr<IDataServiceCall> Probe() { return PrimedCall(L"TQDBExplorerSvcs.Main", L"WriterProbe"); }
};

VARIANT Long(LONG value)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT Bool(VARIANT_BOOL value)
{
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value;
    return v;
}

// The VARIANT borrows the BSTR. The caller's ScopedBstr must outlive it, and clearing the VARIANT
// would free the string a second time. A null BSTR is allowed and is written as an empty value.
VARIANT Text(BSTR value)
{
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = value;
    return v;
}

TEST_F(WriterTest, EscapesAttributeValuesAndText)
{
    auto call = Probe();
    ScopedBstr root(L"R");
    ScopedBstr name(L"A");
    // Tab and line feed must become character references in an attribute, since an XML parser
    // turns the literal characters into spaces.
    ScopedBstr value(L"a&b<c>d\"e\tf\ng");
    // Double quotes stay as they are in element text, where they end nothing; inside the attribute
    // above they must be escaped.
    ScopedBstr text(L"x&y<z>\"q\"");
    EXPECT_EQ(S_OK, call->StartElement(root.Get()));
    EXPECT_EQ(S_OK, call->AddAttribute(name.Get(), Text(value.Get())));
    EXPECT_EQ(S_OK, call->CloseStartTag());
    EXPECT_EQ(S_OK, call->AddText(text.Get()));
    EXPECT_EQ(S_OK, call->EndElement(root.Get()));
    EXPECT_EQ(L"<R A=\"a&amp;b&lt;c&gt;d&quot;e&#9;f&#10;g\">x&amp;y&lt;z&gt;\"q\"</R>", Written(call.Get()));
}

TEST_F(WriterTest, ClosesAnOpenStartTagBeforeContentAndNestsElements)
{
    auto call = Probe();
    ScopedBstr root(L"Attributes");
    ScopedBstr order(L"CaseOrder");
    ScopedBstr caseId(L"CaseId");
    ScopedBstr seven(L"7");
    ScopedBstr oid(L"OID");
    ScopedBstr flag(L"All");
    ScopedBstr unit(L"UnitSet");
    EXPECT_EQ(S_OK, call->StartElement(root.Get()));
    EXPECT_EQ(S_OK, call->AddAttribute(oid.Get(), Long(-42)));
    // VARIANT_TRUE is -1 as a number, so the expected "true" shows that the writer looks at the
    // variant's type.
    EXPECT_EQ(S_OK, call->AddAttribute(flag.Get(), Bool(VARIANT_TRUE)));
    EXPECT_EQ(S_OK, call->AddAttribute(unit.Get(), Text(nullptr)));
    // No CloseStartTag: the next element closes the start tag.
    EXPECT_EQ(S_OK, call->StartElement(order.Get()));
    // Sibling elements may share a name, unlike attributes of one element. Text "7" and number 3
    // come out in the same form.
    EXPECT_EQ(S_OK, call->AddValueElement(caseId.Get(), Text(seven.Get())));
    EXPECT_EQ(S_OK, call->AddValueElement(caseId.Get(), Long(3)));
    EXPECT_EQ(S_OK, call->EndElement(order.Get()));
    EXPECT_EQ(S_OK, call->EndElement(root.Get()));
    EXPECT_EQ(L"<Attributes OID=\"-42\" All=\"true\" UnitSet=\"\"><CaseOrder><CaseId>7</CaseId><CaseId>3</CaseId>"
              L"</CaseOrder></Attributes>",
              Written(call.Get()));
}

TEST_F(WriterTest, AnElementWithoutContentIsAnEmptyElementTag)
{
    auto call = Probe();
    ScopedBstr root(L"GetSubFolders");
    ScopedBstr depth(L"Depth");
    EXPECT_EQ(S_OK, call->StartElement(root.Get()));
    EXPECT_EQ(S_OK, call->AddAttribute(depth.Get(), Bool(VARIANT_FALSE)));
    // Ending the element while its start tag is still open gives "/>" instead of a separate end
    // tag.
    EXPECT_EQ(S_OK, call->EndElement(root.Get()));
    EXPECT_EQ(L"<GetSubFolders Depth=\"false\"/>", Written(call.Get()));
}

TEST_F(WriterTest, RawXmlIsAppendedUnchangedAfterClosingTheStartTag)
{
    auto call = Probe();
    ScopedBstr root(L"GetFolderContents");
    // The markup and quotes here must arrive unescaped, where AddText would turn each '<' into
    // "&lt;".
    ScopedBstr raw(L"<DataRequest><Attribute Name=\"Tag\"/></DataRequest>");
    ScopedBstr empty(L"");
    EXPECT_EQ(S_OK, call->StartElement(root.Get()));
    EXPECT_EQ(S_OK, call->AddRawXml(raw.Get()));
    EXPECT_EQ(S_OK, call->AddRawXml(empty.Get()));
    EXPECT_EQ(S_OK, call->EndElement(root.Get()));
    EXPECT_EQ(L"<GetFolderContents><DataRequest><Attribute Name=\"Tag\"/></DataRequest></GetFolderContents>",
              Written(call.Get()));
}

TEST_F(WriterTest, OtherVariantTypesAreConvertedToText)
{
    auto call = Probe();
    ScopedBstr root(L"R");
    ScopedBstr name(L"V");
    VARIANT real;
    real.vt = VT_R8;
    // 2.5 has an exact binary form, so the expected text does not depend on rounding. It also
    // fixes the period as decimal separator.
    real.dblVal = 2.5;
    EXPECT_EQ(S_OK, call->StartElement(root.Get()));
    EXPECT_EQ(S_OK, call->AddAttribute(name.Get(), real));
    EXPECT_EQ(S_OK, call->EndElement(root.Get()));
    EXPECT_EQ(L"<R V=\"2.5\"/>", Written(call.Get()));
}

// Each misuse fails with an error object and leaves the written text as it was.
TEST_F(WriterTest, RefusesWhatWouldNotBeWellFormed)
{
    // Each misuse starts with <R> open and its start tag not yet closed. It may take preparing
    // steps first, but only the HRESULT of its last call is compared with `expected`.
    struct Case
    {
        const char* what;
        std::function<HRESULT(IDataServiceCall*)> misuse;
        HRESULT expected;
    };
    ScopedBstr root(L"R");
    ScopedBstr other(L"Other");
    ScopedBstr attribute(L"A");
    // An XML name cannot start with a digit.
    ScopedBstr badName(L"1bad");
    // XML 1.0 does not allow U+0001 even as a character reference, so escaping cannot help and the
    // writer has to refuse it.
    ScopedBstr control(L"a\x0001");
    const std::vector<Case> cases = {
        {"end tag of another element", [&](IDataServiceCall* c) { return c->EndElement(other.Get()); }, TQSI_E_BADREQUEST},
        {"attribute after content",
         [&](IDataServiceCall* c) {
             // Closing the start tag makes the attribute come too late; its name and value are
             // otherwise fine.
             c->CloseStartTag();
             return c->AddAttribute(attribute.Get(), Long(1));
         },
         TQSI_E_BADREQUEST},
        {"attribute given twice",
         [&](IDataServiceCall* c) {
             c->AddAttribute(attribute.Get(), Long(1));
             return c->AddAttribute(attribute.Get(), Long(2));
         },
         TQSI_E_BADREQUEST},
        {"element name that is no XML name", [&](IDataServiceCall* c) { return c->StartElement(badName.Get()); }, TQSI_E_BADREQUEST},
        {"character XML cannot hold", [&](IDataServiceCall* c) { return c->AddText(control.Get()); }, TQSI_E_BADREQUEST},
        {"second root element",
         [&](IDataServiceCall* c) {
             // The root has to be closed first, or the new element would simply be a valid child
             // of <R>.
             c->EndElement(root.Get());
             return c->StartElement(other.Get());
         },
         TQSI_E_BADREQUEST},
        {"SetRequestXml after writing", [&](IDataServiceCall* c) { return c->SetRequestXml(other.Get()); }, TQSI_E_CALLORDER},
        {"Execute with an open element", [&](IDataServiceCall* c) { return c->Execute(0); }, TQSI_E_CALLORDER},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new call object for each case keeps one misuse from affecting the next.
        auto call = Probe();
        ASSERT_EQ(S_OK, call->StartElement(root.Get()));
        EXPECT_EQ(test.expected, test.misuse(call.Get()));
        // Taken on every pass, so an error object left by one case cannot satisfy the check of the
        // next.
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(L"TQStandIns.DataServiceCall", error->source);
        EXPECT_FALSE(error->description.empty());
    }
}

TEST_F(WriterTest, TheCallOrderIsEnforced)
{
    ScopedBstr name(L"R");
    ScopedBstr server(L"TQDBExplorerSvcs.Main");
    // Created directly because PrimedCall would already have initialised the call and set its
    // server.
    ComPtr<IDataServiceCall> call;
    ASSERT_EQ(S_OK, contract->CreateServiceCall(call.Receive()));
    EXPECT_EQ(TQSI_E_CALLORDER, call->SetServer(server.Get()));
    ExpectError(L"TQStandIns.DataServiceCall", L"before Initialize");
    EXPECT_EQ(TQSI_E_CALLORDER, call->StartElement(name.Get()));
    ClearThreadError();
    // A refused argument does not use up the one permitted Initialize: the call with 0 below still
    // succeeds, and only the one after that is out of order.
    EXPECT_EQ(E_INVALIDARG, call->Initialize(1));
    ClearThreadError();
    EXPECT_EQ(S_OK, call->Initialize(0));
    EXPECT_EQ(TQSI_E_CALLORDER, call->Initialize(0));
    ClearThreadError();
    EXPECT_EQ(TQSI_E_CALLORDER, call->Execute(0));
    ExpectError(L"TQStandIns.DataServiceCall", L"before SetServer");
    ScopedBstr response;
    EXPECT_EQ(TQSI_E_CALLORDER, call->GetResponseXml(response.Receive()));
    ExpectError(L"TQStandIns.DataServiceCall", L"GetResponseXml before");
    // The Execute refused for want of a server must leave no entry in the log.
    EXPECT_EQ(0, LogCount());
}

TEST_F(WriterTest, ExecuteRunsWithNoRequestAndGetResponseXmlHandsFreshCopies)
{
    auto call = PrimedCall(L"TQDBExplorerSvcs.Main", L"GetUnitSets");
    EXPECT_EQ(S_OK, call->Execute(0));
    ScopedBstr first;
    ScopedBstr second;
    EXPECT_EQ(S_OK, call->GetResponseXml(first.Receive()));
    EXPECT_EQ(S_OK, call->GetResponseXml(second.Receive()));
    // Each response is a separate BSTR that the caller frees. If both were the same pointer,
    // `first` and `second` would free it twice.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(L"<UnitSets><UnitSet Name=\"SI\"/><UnitSet Name=\"US\"/></UnitSets>", FromBstr(first.Get()));
    EXPECT_EQ(FromBstr(first.Get()), FromBstr(second.Get()));
    ScopedBstr name(L"R");
    // After Execute the call object accepts neither more writing nor another run; the final count
    // of 1 shows that the refused Execute was not logged.
    EXPECT_EQ(TQSI_E_CALLORDER, call->StartElement(name.Get()));
    ClearThreadError();
    EXPECT_EQ(TQSI_E_CALLORDER, call->Execute(0));
    ClearThreadError();
    EXPECT_EQ(1, LogCount());
}

TEST_F(WriterTest, SetRequestXmlIsSentRawAndANullRequestStaysApartFromAnEmptyOne)
{
    auto raw = PrimedCall(L"TQDBExplorerSvcs.Main", L"WriterProbe");
    ScopedBstr text(L"not <xml & not escaped");
    EXPECT_EQ(S_OK, raw->SetRequestXml(text.Get()));
    EXPECT_EQ(L"not <xml & not escaped", Written(raw.Get()));

    auto none = PrimedCall(L"TQDBExplorerSvcs.Main", L"WriterProbe");
    EXPECT_EQ(S_OK, none->SetRequestXml(nullptr));
    // The returned text is ignored because FromBstr makes a null and an empty BSTR look the same.
    // Only the full log can tell them apart, by its "(no request)".
    Written(none.Get());
    ScopedBstr log;
    ASSERT_EQ(S_OK, workspace->get_RequestLog(log.Receive()));
    // The leading 1 is the zero-based index of this entry; the raw request above took index 0.
    EXPECT_TRUE(Contains(FromBstr(log.Get()), L"1 TQDBExplorerSvcs.Main WriterProbe failed 0x80040202: (no request)"))
        << Narrow(FromBstr(log.Get()));
}

} // namespace
