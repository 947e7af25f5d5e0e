// The DOM helpers of the datasheet members on Wine's MSXML 6, and creation by
// class identifier against stand-in classes.
#include "datasheettest.h"

#include "core/memberframe.h"
#include "datasheets/requestdocument.h"
#include "datasheets/responsedocument.h"
#include "datasheets/runninginstance.h"

#include <ole2.h>

namespace {

// Runs `steps` in a member frame of its own; returns the frame's HRESULT.
template <class Steps>
HRESULT InFrame(Steps&& steps)
{
    // The frame turns a failure inside steps into an HRESULT and an error object whose source is
    // the name given here. An ASSERT inside steps leaves only the lambda, and the frame then still
    // ends normally.
    return RunMember(L"DomHelpersTest::Frame", [&](CActivity& activity) { steps(activity); });
}

// Clears the thread's error object on both sides of a test, so one test's failure cannot be read
// by the next. The locals of the test body are gone by TearDown, so a fake that is still alive
// there has leaked.
class DomHelpersTest : public testing::Test
{
protected:
    void SetUp() override { ClearThreadError(); }
    void TearDown() override
    {
        ClearThreadError();
        EXPECT_EQ(0, LiveFakeDomObjects());
    }
};

// --- request documents ------------------------------------------------------

TEST_F(DomHelpersTest, TheSerializedEnvelopeStartsWithTargetIdThenAnEmptyStatus)
{
    std::wstring xml;
    EXPECT_EQ(S_OK, InFrame([&](CActivity& activity) {
                  CRequestDocument request(activity);
                  request.BuildEnvelope(L"CloseDocuments");
                  // The serialized BSTR belongs to a temporary that lives until the end of this
                  // statement, so its text is copied into xml here.
                  xml = FromBstr(request.Serialize().Get());
              }));
    // Compares with position 0, because the envelope must be the very start of the text. This
    // looks at the raw serialization; the canonical comparison below has been through a second
    // parse.
    EXPECT_EQ(0u, xml.find(L"<XMLMessage TargetId=\"App\" Status=\"\">")) << Narrow(xml);
    EXPECT_EQ(std::wstring::npos, xml.find(L"<?xml")) << "no declaration";
    EXPECT_EQ(L"<XMLMessage TargetId=\"App\" Status=\"\"><CloseDocuments/></XMLMessage>", CanonicalXml(xml));
}

TEST_F(DomHelpersTest, AttributeValuesAreWrittenByVariantType)
{
    std::wstring xml;
    EXPECT_EQ(S_OK, InFrame([&](CActivity& activity) {
                  CRequestDocument request(activity);
                  ComPtr<IXMLDOMElement> spElement = request.CreateElement(L"E");
                  request.SetLongAttribute(spElement.Get(), L"I4", -1);
                  request.SetIntAttribute(spElement.Get(), L"INT", -1);
                  // Written as a subtraction because 2147483648 does not fit a 32-bit LONG, so the
                  // minimum cannot be spelled as a negated literal.
                  request.SetLongAttribute(spElement.Get(), L"Min", -2147483647 - 1);
                  // A null text still creates the attribute, with an empty value; the expected
                  // text below contains Null="".
                  request.SetTextAttribute(spElement.Get(), L"Null", nullptr);
                  request.SetTextAttribute(spElement.Get(), L"Special", L"&<>\"'");
                  // A created element is not part of the tree until it is attached, so without
                  // this step the serialized document would lack it.
                  request.SetDocumentElement(spElement.Get());
                  xml = FromBstr(request.Serialize().Get());
              }));
    EXPECT_EQ(L"<E I4=\"-1\" INT=\"-1\" Min=\"-2147483648\" Null=\"\" Special=\"&amp;&lt;&gt;&quot;'\"/>",
              CanonicalXml(xml));
}

TEST_F(DomHelpersTest, NewRequestDocumentAnswersTheCreationFailure)
{
    FakeDomClass fake(FreeThreadedDomClsid());
    fake.FailAt(0, REGDB_E_CLASSNOTREG, L"not here");
    // Starts as a non-null marker, so the null check below proves that the function cleared the
    // output on failure.
    IXMLDOMDocument* document = reinterpret_cast<IXMLDOMDocument*>(0x1);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, NewRequestDocument(&document));
    EXPECT_EQ(nullptr, document);
    // Nothing is attempted after the failed creation.
    ExpectRecords({L"CreateInstance"}, fake.Records());
}

// --- response documents -----------------------------------------------------

const wchar_t kListing[] =
    L"<XMLMessage Status=\"whatever\"><Datasheets>"
    L"<Datasheet Status=\"1\" Title=\"First\" DocumentId=\"812\"/>"
    L"<Group><Datasheet Status=\"2\" Title=\"Second\"/></Group>"
    L"</Datasheets><Datasheet Status=\"3\" Title=\"Third\"/></XMLMessage>";

// The listing holds Datasheet elements at different depths: under Datasheets, inside Group and
// directly under the root. Document order gives First, Second, Third, whereas a level-by-level
// search would meet Third first.
TEST_F(DomHelpersTest, AResponseDocumentSelectsByXPathInDocumentOrder)
{
    std::vector<std::wstring> titles;
    std::vector<INT> statuses;
    EXPECT_EQ(S_OK, InFrame([&](CActivity& activity) {
                  ComPtr<IXMLDOMDocument2> spDocument = NewResponseDocument(activity);
                  ScopedBstr text(kListing);
                  XmlRead::Load(spDocument.Get(), text.Get());
                  ComPtr<IXMLDOMElement> spRoot = XmlRead::Root(spDocument.Get());
                  ComPtr<IXMLDOMNodeList> spList = XmlRead::SelectNodes(spRoot.Get(), L"//Datasheet");
                  EXPECT_EQ(3, XmlRead::Length(spList.Get()));
                  // NextNode moves the list's own cursor and gives an empty pointer at the end,
                  // which stops the loop.
                  for (ComPtr<IXMLDOMNode> spNode = XmlRead::NextNode(spList.Get()); spNode;
                       spNode = XmlRead::NextNode(spList.Get())) {
                      titles.push_back(FromBstr(XmlRead::ToText(XmlRead::ElementAttribute(spNode.Get(), L"Title").Get()).Get()));
                      // Status is read through the attribute map and Title through the element, so
                      // both forms are exercised on attributes that exist.
                      statuses.push_back(XmlRead::ToInteger(XmlRead::MappedAttribute(spNode.Get(), L"Status").Get()));
                  }
                  // Item takes a zero-based index and works even though the cursor has already
                  // reached the end of the list.
                  ComPtr<IXMLDOMNode> spSecond = XmlRead::Item(spList.Get(), 1);
                  // The second Datasheet has no DocumentId. The element form reports that as
                  // VT_NULL; the map form fails instead, as ReadingFailuresTakeTheComErrorPath
                  // shows.
                  EXPECT_EQ(VT_NULL, XmlRead::ElementAttribute(spSecond.Get(), L"DocumentId").Get().vt);
                  ComPtr<IXMLDOMNode> spFirst = XmlRead::Item(spList.Get(), 0);
                  EXPECT_EQ(812, XmlRead::ToIdentifier(XmlRead::ElementAttribute(spFirst.Get(), L"DocumentId").Get()));
              }));
    EXPECT_EQ((std::vector<std::wstring>{L"First", L"Second", L"Third"}), titles);
    EXPECT_EQ((std::vector<INT>{1, 2, 3}), statuses);
}

TEST_F(DomHelpersTest, AResponseDocumentUsesXPath)
{
    EXPECT_EQ(S_OK, InFrame([&](CActivity& activity) {
                  ComPtr<IXMLDOMDocument2> spDocument = NewResponseDocument(activity);
                  ScopedBstr name(L"SelectionLanguage");
                  ScopedVariant value;
                  // MSXML 6 selects by XPath by default, so this checks the effective setting.
                  // That the property is set explicitly is checked against the fake class further
                  // down.
                  ASSERT_EQ(S_OK, spDocument->getProperty(name.Get(), value.Receive()));
                  ASSERT_EQ(VT_BSTR, value.Get().vt);
                  EXPECT_EQ(L"XPath", FromBstr(value.Get().bstrVal));
              }));
}

TEST_F(DomHelpersTest, TextsThatDoNotParseLeaveTheDocumentWithoutARoot)
{
    // The cast gives the null entry the same type as the literals; a bare nullptr would keep the
    // list's element type from being deduced.
    for (const wchar_t* text : {L"", L"<a>", L"not xml", static_cast<const wchar_t*>(nullptr)}) {
        // Starts as false, so a frame that ends before reading the root fails the check below.
        bool noRoot = false;
        EXPECT_EQ(S_OK, InFrame([&](CActivity& activity) {
                      ComPtr<IXMLDOMDocument2> spDocument = NewResponseDocument(activity);
                      ScopedBstr bstrText(text);
                      XmlRead::Load(spDocument.Get(), bstrText.Get());
                      // Only the answer leaves the frame, since the document is released with it.
                      noRoot = !XmlRead::Root(spDocument.Get());
                  }));
        EXPECT_TRUE(noRoot) << Narrow(text ? text : L"(null)");
        // Text that does not parse is an ordinary outcome here: the frame succeeds and no error
        // object may remain.
        EXPECT_FALSE(TakeErrorObject().has_value());
    }
}

TEST_F(DomHelpersTest, ReadingFailuresTakeTheComErrorPath)
{
    // An absent attribute fails at different points. The map form finds no node and gives
    // E_POINTER at once, while the element form yields VT_NULL, which fails later in the
    // conversion with DISP_E_TYPEMISMATCH. The title "First" fails the same way because it is not
    // a number.
    const struct {
        const char* name;
        HRESULT expected;
        std::function<void(IXMLDOMNode* datasheet)> read;
    } cases[] = {
        {"absent attribute in the map form", E_POINTER,
         [](IXMLDOMNode* node) { XmlRead::MappedAttribute(node, L"Missing"); }},
        {"absent attribute to integer", DISP_E_TYPEMISMATCH,
         [](IXMLDOMNode* node) { XmlRead::ToInteger(XmlRead::ElementAttribute(node, L"Missing").Get()); }},
        {"text to identifier", DISP_E_TYPEMISMATCH,
         [](IXMLDOMNode* node) { XmlRead::ToIdentifier(XmlRead::ElementAttribute(node, L"Title").Get()); }},
        {"selecting from no root", E_POINTER, [](IXMLDOMNode*) { XmlRead::SelectNodes(nullptr, L"//Datasheet"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads its own document and reads its first Datasheet, so the cases do not
        // influence one another. The case that selects from no root ignores the node it is given.
        const HRESULT hr = InFrame([&](CActivity& activity) {
            ComPtr<IXMLDOMDocument2> spDocument = NewResponseDocument(activity);
            ScopedBstr text(kListing);
            XmlRead::Load(spDocument.Get(), text.Get());
            ComPtr<IXMLDOMNodeList> spList = XmlRead::SelectNodes(XmlRead::Root(spDocument.Get()).Get(), L"//Datasheet");
            ComPtr<IXMLDOMNode> spNode = XmlRead::Item(spList.Get(), 0);
            c.read(spNode.Get());
        });
        EXPECT_EQ(c.expected, hr);
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        // The source is the name InFrame passes to the frame, which shows that the failure went
        // through it.
        EXPECT_EQ(L"DomHelpersTest::Frame", error->source);
    }
}

TEST_F(DomHelpersTest, ConversionsKeepTheirOwnTypeAndConvertOthers)
{
    // The integer variants are filled in by hand and need no clearing, since they own no memory.
    // The text variant owns a BSTR and is therefore scoped.
    VARIANT intValue;
    intValue.vt = VT_INT;
    intValue.intVal = -5;
    VARIANT longValue;
    longValue.vt = VT_I4;
    longValue.lVal = 77;
    ScopedVariant text = ScopedVariant::Text(L"-12");
    // ToInteger gets its own VT_INT here and ToIdentifier its own VT_I4 below. The text "-12"
    // makes both convert, and ToText in turn converts the VT_I4 value 77 to "77".
    EXPECT_EQ(-5, XmlRead::ToInteger(intValue));
    EXPECT_EQ(-12, XmlRead::ToInteger(text.Get()));
    EXPECT_EQ(77, XmlRead::ToIdentifier(longValue));
    EXPECT_EQ(-12, XmlRead::ToIdentifier(text.Get()));
    EXPECT_EQ(L"77", FromBstr(XmlRead::ToText(longValue).Get()));
    EXPECT_EQ(L"-12", FromBstr(XmlRead::ToText(text.Get()).Get()));
}

TEST_F(DomHelpersTest, NewResponseDocumentCreatesRunningAndSetsXPathThenFailsWhereItsStepsFail)
{
    {
        // The block ends the first fake before the loop puts failing ones in place for the same
        // class.
        FakeDomClass fake(kClsidDomDocument60);
        EXPECT_EQ(S_OK, InFrame([&](CActivity& activity) { NewResponseDocument(activity); }));
        ExpectRecords({L"CreateInstance", L"setProperty(\"SelectionLanguage\", VT_BSTR \"XPath\")"}, fake.Records());
    }
    // Step 0 is the creation and step 1 the setting of the property, the two steps recorded above.
    for (size_t step : {0u, 1u}) {
        FakeDomClass fake(kClsidDomDocument60);
        fake.FailAt(step, static_cast<HRESULT>(0x80040155L), L"injected");
        EXPECT_EQ(static_cast<HRESULT>(0x80040155L), InFrame([&](CActivity& activity) { NewResponseDocument(activity); }));
        // The failing step is recorded too, so a failure at step 0 leaves one record and one at
        // step 1 leaves two.
        EXPECT_EQ(step + 1, fake.Records().size());
        const auto error = TakeErrorObject();
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(std::wstring::npos, error->description.find(L"injected")) << Narrow(error->description);
    }
}

// --- creation by class identifier -------------------------------------------

const CLSID kStandInClsid = {0x3c1f5a0e, 0x5d2b, 0x4e8a, {0x9a, 0x61, 0x2b, 0x7e, 0x41, 0x0c, 0x93, 0xd4}};

struct StandInLog
{
    std::vector<std::wstring> steps;
    // Counts constructed minus destroyed StandIn objects; 0 at the end means that each one was
    // released.
    int live = 0;
    bool runnable = false;
    HRESULT runResult = S_OK;
    bool offersPersist = true;
};

// Gives the names used in the recorded steps. Interfaces that no test expects share the name
// "other".
std::wstring NameOf(REFIID iid)
{
    if (iid == IID_IUnknown) return L"IUnknown";
    if (iid == IID_IRunnableObject) return L"IRunnableObject";
    if (iid == IID_IPersist) return L"IPersist";
    return L"other";
}

// An object with two COM interfaces whose answers are steered by the log. It starts with one
// reference, held by its creator, and deletes itself when the last one is released.
class StandIn final : public IPersist, public IRunnableObject
{
public:
    explicit StandIn(StandInLog& log) : m_log(log) { ++m_log.live; }
    ~StandIn() { --m_log.live; }

    HRESULT WINAPI QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        const std::wstring name = NameOf(iid);
        // Queries for other interfaces are answered but not recorded, so additional ones from the
        // COM runtime do not disturb the expected steps.
        if (name != L"other") m_log.steps.push_back(L"QueryInterface(" + name + L")");
        // IUnknown is reached through IPersist because both bases derive from it and a direct cast
        // would be ambiguous. Using the same base each time also keeps the object's identity
        // pointer constant, as COM requires.
        if (iid == IID_IUnknown) *ppv = static_cast<IPersist*>(this);
        if (iid == IID_IPersist && m_log.offersPersist) *ppv = static_cast<IPersist*>(this);
        if (iid == IID_IRunnableObject && m_log.runnable) *ppv = static_cast<IRunnableObject*>(this);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG WINAPI AddRef() override { return ++m_refs; }
    ULONG WINAPI Release() override
    {
        // The count is kept in a local because m_refs no longer exists after the delete.
        const ULONG count = --m_refs;
        if (count == 0) delete this;
        return count;
    }
    HRESULT WINAPI GetClassID(CLSID* clsid) override
    {
        *clsid = kStandInClsid;
        return S_OK;
    }
    HRESULT WINAPI GetRunningClass(LPCLSID clsid) override { return GetClassID(clsid); }
    HRESULT WINAPI Run(LPBINDCTX) override
    {
        m_log.steps.push_back(L"Run");
        return m_log.runResult;
    }
    BOOL WINAPI IsRunning() override { return FALSE; }
    HRESULT WINAPI LockRunning(BOOL, BOOL) override { return S_OK; }
    HRESULT WINAPI SetContainedObject(BOOL) override { return S_OK; }

private:
    StandInLog& m_log;
    ULONG m_refs = 1;
};

class StandInFactory final : public IClassFactory
{
public:
    explicit StandInFactory(StandInLog& log) : m_log(log) {}
    HRESULT WINAPI QueryInterface(REFIID iid, void** ppv) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return ++m_refs; }
    ULONG WINAPI Release() override
    {
        const ULONG count = --m_refs;
        if (count == 0) delete this;
        return count;
    }
    HRESULT WINAPI CreateInstance(IUnknown*, REFIID iid, void** ppv) override
    {
        m_log.steps.push_back(L"CreateInstance(" + NameOf(iid) + L")");
        StandIn* object = new StandIn(m_log);
        const HRESULT hr = object->QueryInterface(iid, ppv);
        // Drops the creator's reference. After a successful query the count goes from 2 to 1 and
        // the caller is the sole owner; after a refused one it goes from 1 to 0 and the object is
        // destroyed.
        object->Release();
        return hr;
    }
    HRESULT WINAPI LockServer(BOOL) override { return S_OK; }

private:
    StandInLog& m_log;
    ULONG m_refs = 1;
};

class StandInClass
{
public:
    explicit StandInClass(StandInLog& log)
    {
        ComPtr<IClassFactory> factory;
        // Attach takes over the reference the new factory starts with. When the ComPtr goes, the
        // registration's own reference keeps the factory alive until it is revoked.
        factory.Attach(new StandInFactory(log));
        // REGCLS_MULTIPLEUSE lets one registration serve any number of creations.
        EXPECT_EQ(S_OK, CoRegisterClassObject(kStandInClsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                              &m_cookie));
    }
    ~StandInClass() { CoRevokeClassObject(m_cookie); }

private:
    DWORD m_cookie = 0;
};

TEST_F(DomHelpersTest, CreationByClassIdentifierAsksForIUnknownRunsThenAsksForTheInterface)
{
    StandInLog log;
    log.runnable = true;
    {
        // Declared before persist, so the object is released before its class is revoked. The live
        // count can then be checked after the block.
        StandInClass standIn(log);
        ComPtr<IPersist> persist;
        EXPECT_EQ(S_OK, CreateRunningInstance(kStandInClsid, IID_IPersist, persist));
        ASSERT_TRUE(persist);
        // The factory records its own call first and then queries the new object, so the request
        // for IUnknown appears twice.
        ExpectRecords({L"CreateInstance(IUnknown)", L"QueryInterface(IUnknown)", L"QueryInterface(IRunnableObject)",
                       L"Run", L"QueryInterface(IPersist)"},
                      log.steps);
        // The interface pointers used for running are released by now, and persist alone keeps the
        // object alive.
        EXPECT_EQ(1, log.live);
    }
    EXPECT_EQ(0, log.live);
}

TEST_F(DomHelpersTest, CreationByClassIdentifierReportsTheFirstFailingStep)
{
    // In the first case the interface is offered but Run fails, so Run's own code must come back.
    // In the second the object has no IRunnableObject, which is not an error, so creation goes on
    // to the interface query and fails there.
    const struct {
        const char* name;
        bool runnable;
        HRESULT runResult;
        bool offersPersist;
        HRESULT expected;
    } cases[] = {
        {"running fails", true, static_cast<HRESULT>(0x80040156L), true, static_cast<HRESULT>(0x80040156L)},
        {"the interface is not offered", false, S_OK, false, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInLog log;
        log.runnable = c.runnable;
        log.runResult = c.runResult;
        log.offersPersist = c.offersPersist;
        StandInClass standIn(log);
        // A non-null marker, as above: each failure has to set the output to null.
        IPersist* persist = reinterpret_cast<IPersist*>(0x1);
        EXPECT_EQ(c.expected, CreateRunningInstance(kStandInClsid, IID_IPersist, reinterpret_cast<void**>(&persist)));
        EXPECT_EQ(nullptr, persist);
        EXPECT_EQ(0, log.live) << "the half-made object is released";
    }
    IPersist* persist = reinterpret_cast<IPersist*>(0x1);
    // Differs from kStandInClsid in the last digit of its first field and is not registered by
    // these tests, so creation fails before any object exists.
    const CLSID unknown = {0x3c1f5a0f, 0x5d2b, 0x4e8a, {0x9a, 0x61, 0x2b, 0x7e, 0x41, 0x0c, 0x93, 0xd4}};
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CreateRunningInstance(unknown, IID_IPersist, reinterpret_cast<void**>(&persist)));
    EXPECT_EQ(nullptr, persist);
}

} // namespace
