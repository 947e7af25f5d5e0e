#include "datasheettest.h"

#include "core/comptr.h"
#include "core/scopedbstr.h"

namespace {

// The length comes from the BSTR's own prefix, so embedded null characters survive. A null BSTR
// counts as an empty string.
std::wstring BstrText(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// Appends the node and its subtree to out, depth first. Attributes keep the order in which the map
// lists them, so a different attribute order gives a different text.
void WriteNode(IXMLDOMNode* node, std::wstring& out)
{
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    if (type == NODE_TEXT) {
        ScopedBstr text;
        node->get_text(text.Receive());
        out += CanonicalEscaped(BstrText(text.Get()), false);
        return;
    }
    // Other node types leave a visible marker, so they make a comparison fail instead of
    // vanishing. A comment node, type 8, gives "<?node type 8?>".
    if (type != NODE_ELEMENT) {
        out += L"<?node type " + std::to_wstring(type) + L"?>";
        return;
    }
    ScopedBstr name;
    node->get_nodeName(name.Receive());
    out += L"<" + BstrText(name.Get());
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    node->get_attributes(attributes.Receive());
    // The count stays 0 when there is no attribute map, which skips the loop.
    LONG count = 0;
    if (attributes) attributes->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> attribute;
        attributes->get_item(i, attribute.Receive());
        ScopedBstr attributeName;
        ScopedBstr value;
        attribute->get_nodeName(attributeName.Receive());
        attribute->get_text(value.Receive());
        out += L" " + BstrText(attributeName.Get()) + L"=\"" + CanonicalEscaped(BstrText(value.Get()), true) + L"\"";
    }
    ComPtr<IXMLDOMNodeList> children;
    node->get_childNodes(children.Receive());
    LONG childCount = 0;
    if (children) children->get_length(&childCount);
    // Both "<a></a>" and "<a/>" have no child nodes and come out as "<a/>".
    if (childCount == 0) {
        out += L"/>";
        return;
    }
    out += L">";
    for (LONG i = 0; i < childCount; ++i) {
        ComPtr<IXMLDOMNode> child;
        children->get_item(i, child.Receive());
        WriteNode(child.Get(), out);
    }
    out += L"</" + BstrText(name.Get()) + L">";
}

// The caller takes ownership of the array. A failed creation is recorded as a test failure and
// returns null, so callers that touch the data check for it first.
SAFEARRAY* NewVector(VARTYPE type, LONG lower, ULONG count)
{
    SAFEARRAYBOUND bound = {count, lower};
    SAFEARRAY* array = SafeArrayCreate(type, 1, &bound);
    EXPECT_NE(nullptr, array);
    return array;
}

} // namespace

// Works one character at a time, so the ampersand of an inserted entity is not escaped again. The
// text a<"b" becomes a&lt;&quot;b&quot; as an attribute and a&lt;"b" as element text. Apostrophes
// pass through unchanged.
std::wstring CanonicalEscaped(const std::wstring& text, bool attribute)
{
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += attribute ? L"&quot;" : L"\""; break;
        default: out += c;
        }
    }
    return out;
}

// Problems come back as marker texts that no canonical document can equal, so a comparison with
// the expected form fails and shows the reason. COM must be initialised on the calling thread.
std::wstring CanonicalXml(const std::wstring& xml)
{
    ComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(S_OK, CoCreateInstance(kClsidDomDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                     reinterpret_cast<void**>(document.Receive())));
    if (!document) return L"no document";
    ScopedBstr text(xml.c_str());
    VARIANT_BOOL parsed = VARIANT_FALSE;
    // loadXML answers S_FALSE, a success code, for text that does not parse, so the result is
    // compared with S_OK itself.
    if (document->loadXML(text.Get(), &parsed) != S_OK || parsed != VARIANT_TRUE) return L"not well-formed";
    std::wstring out;
    ComPtr<IXMLDOMNodeList> children;
    document->get_childNodes(children.Receive());
    LONG count = 0;
    children->get_length(&count);
    // Walks all children of the document, not just its root element. An XML declaration therefore
    // shows up as a node type marker before the root.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> child;
        children->get_item(i, child.Receive());
        WriteNode(child.Get(), out);
    }
    return out;
}

Steps WithRequestPlaceholder(const Steps& records)
{
    Steps out;
    for (const auto& record : records) {
        // rfind with position 0 can match only at the start, which makes it a prefix test. Other
        // records are copied as they are, so count and order stay the same.
        out.push_back(record.rfind(L"SetRequestXml(\"", 0) == 0 ? kRequestPlaceholder : record);
    }
    return out;
}

namespace {

// Writes element by element through the array's data: the platform's own
// index lookup overflows for arrays at the top of the index range.
template <typename Element, typename Value, typename Store>
TestArray FilledVector(VARTYPE type, LONG lower, const std::vector<Value>& values, Store store)
{
    SAFEARRAY* array = NewVector(type, lower, static_cast<ULONG>(values.size()));
    // An empty array has no elements to write, so it is returned with its bounds only.
    if (!array || values.empty()) return TestArray(array);
    void* data = nullptr;
    EXPECT_EQ(S_OK, SafeArrayAccessData(array, &data));
    Element* elements = static_cast<Element*>(data);
    for (size_t i = 0; i < values.size(); ++i) store(elements[i], values[i]);
    // The lock must be given back before the TestArray is destroyed, because SafeArrayDestroy
    // refuses a locked array.
    SafeArrayUnaccessData(array);
    return TestArray(array);
}

} // namespace

TestArray LongArray(LONG lower, const std::vector<LONG>& values)
{
    return FilledVector<LONG>(VT_I4, lower, values, [](LONG& element, LONG value) { element = value; });
}

// Differs from LongArray in the element type tag, VT_INT instead of VT_I4; the values have the
// same size.
TestArray IntArray(LONG lower, const std::vector<INT>& values)
{
    return FilledVector<INT>(VT_INT, lower, values, [](INT& element, INT value) { element = value; });
}

TestArray TextArray(LONG lower, const std::vector<const wchar_t*>& texts)
{
    // A null text stays a null BSTR.
    return FilledVector<BSTR>(VT_BSTR, lower, texts, [](BSTR& element, const wchar_t* text) {
        // The array owns each allocated string from here on.
        element = text ? SysAllocString(text) : nullptr;
    });
}

TestArray TwoDimensionalTextArray(LONG rowLower, ULONG rows)
{
    // Bounds are given first dimension first.
    SAFEARRAYBOUND bounds[2] = {{rows, rowLower}, {2, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_BSTR, 2, bounds);
    EXPECT_NE(nullptr, array);
    LONG lower = 0;
    EXPECT_EQ(S_OK, SafeArrayGetLBound(array, 1, &lower));
    EXPECT_EQ(rowLower, lower) << "the first dimension is the rows";
    // The first dimension varies fastest in memory.
    BSTR* data = nullptr;
    EXPECT_EQ(S_OK, SafeArrayAccessData(array, reinterpret_cast<void**>(&data)));
    for (ULONG c = 0; c < 2; ++c) {
        for (ULONG r = 0; r < rows; ++r) {
            const std::wstring text = L"r" + std::to_wstring(rowLower + static_cast<LONG>(r)) + L"c" + std::to_wstring(c);
            // With rowLower 1 and rows 3, the element at r = 1, c = 1 lands at offset 1 * 3 + 1 =
            // 4 and holds "r2c1".
            data[c * rows + r] = SysAllocString(text.c_str());
        }
    }
    SafeArrayUnaccessData(array);
    return TestArray(array);
}

TestArray TwoDimensionalLongArray()
{
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    // SafeArrayCreate clears the data, so the four elements are zero.
    return TestArray(SafeArrayCreate(VT_I4, 2, bounds));
}

namespace {

// "Element.Attribute VT_X" of every record setAttribute(Element, "Attribute", VT_X value).
std::set<std::wstring> AttributeTypes(const Steps& domSteps)
{
    const std::wstring prefix = L"setAttribute(";
    std::set<std::wstring> types;
    for (const std::wstring& step : domSteps) {
        if (step.compare(0, prefix.size(), prefix) != 0) continue;
        // For the record setAttribute(E, "I4", VT_I4 -1) the comma is at 14, the name starts at 17
        // and ends at 19, and the type starts at 22, giving "E.I4 VT_I4". Being a set, the result
        // holds repeated settings of one type once, while a second type for the same attribute
        // adds an entry.
        const size_t comma = step.find(L", \"", prefix.size());
        const size_t nameEnd = comma == std::wstring::npos ? comma : step.find(L"\", ", comma + 3);
        if (nameEnd == std::wstring::npos) {
            ADD_FAILURE() << "unexpected record " << Narrow(step);
            continue;
        }
        const size_t typeStart = nameEnd + 3;
        const std::wstring type = step.substr(typeStart, step.find(L' ', typeStart) - typeStart);
        types.insert(step.substr(prefix.size(), comma - prefix.size()) + L"." + step.substr(comma + 3, nameEnd - comma - 3) +
                     L" " + type);
    }
    return types;
}

} // namespace

void RunDomFaultSweep(const DomSweepCase& sweep)
{
    const HRESULT injected = static_cast<HRESULT>(0x80040155L);
    // Taken as a baseline, so that objects the calling test already holds do not count as leaks.
    const int liveBefore = LiveTestObjects();
    Steps domSteps;
    {
        // The inner block ends the fake's life before the sweep sets up the next one for the same
        // class.
        FakeDomClass fake(FreeThreadedDomClsid());
        ComPtr<ITQCExplorerServices> services = NewServices();
        RecordingWorkspace workspace;
        bool untouched = false;
        EXPECT_EQ(S_OK, sweep.call(services.Get(), workspace.Dispatch(), untouched));
        const auto requests = workspace.Requests();
        // Must stop the sweep here, since the next check reads requests[0]. The same holds for the
        // empty check before front() and back().
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(sweep.request, CanonicalXml(requests[0]));
        domSteps = fake.Records();
        ASSERT_FALSE(domSteps.empty());
        EXPECT_EQ(L"CreateInstance", domSteps.front()) << "the document is made before anything is built";
        EXPECT_EQ(L"get_xml", domSteps.back()) << "the document is serialised once, when it is complete";
        EXPECT_EQ(sweep.attributeTypes, AttributeTypes(domSteps));
        ClearThreadError();
    }
    for (size_t step = 0; step < domSteps.size(); ++step) {
        SCOPED_TRACE("failing DOM step " + std::to_string(step) + ": " + Narrow(domSteps[step]));
        ClearThreadError();
        {
            FakeDomClass fake(FreeThreadedDomClsid());
            const std::wstring description = L"injected DOM failure at step " + std::to_wstring(step);
            // Set before the call, since the first step, the creation of the document, can be the
            // failing one.
            fake.FailAt(step, injected, description);
            ComPtr<ITQCExplorerServices> services = NewServices();
            RecordingWorkspace workspace;

            bool untouched = false;
            EXPECT_EQ(injected, sweep.call(services.Get(), workspace.Dispatch(), untouched));
            // The failing step is itself recorded, hence the + 1: a failure at step 2 expects the
            // first three records and nothing after them.
            ExpectRecords(Steps(domSteps.begin(), domSteps.begin() + static_cast<long>(step) + 1), fake.Records());
            ExpectRecords(sweep.primingSteps, workspace.Records());
            EXPECT_TRUE(untouched) << "the result was written on a failure";
            const auto error = TakeErrorObject();
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(sweep.activity, error->source);
            EXPECT_NE(std::wstring::npos, error->description.find(description)) << Narrow(error->description);
        }
        // Checked after the inner block, when the services, workspace and fake of this round are
        // gone.
        EXPECT_EQ(liveBefore, LiveTestObjects()) << "a test double was not released";
        EXPECT_EQ(0, LiveFakeDomObjects()) << "a fake DOM object was not released";
    }
}

void DatasheetMemberTest::SetUp()
{
    MemberTest::SetUp();
    fresh = std::make_unique<RecordingWorkspace>();
}

void DatasheetMemberTest::TearDown()
{
    // Workspace and result are released before the base class checks for leftovers.
    fresh.reset();
    m_result.Out(); // frees what the last call wrote, before the balance check
    MemberTest::TearDown();
}

// The first call uses the workspace made in SetUp, so a test can prepare fresh beforehand. Each
// later call replaces it, so the records hold one call only and anything set on the old workspace
// is lost.
HRESULT DatasheetMemberTest::Call(const std::function<HRESULT(IDispatch*, BSTR*)>& call)
{
    if (m_used) fresh = std::make_unique<RecordingWorkspace>();
    m_used = true;
    return call(fresh->Dispatch(), m_result.Out());
}

std::wstring DatasheetMemberTest::SentRequest()
{
    const auto requests = fresh->Requests();
    EXPECT_EQ(1u, requests.size());
    // Any count other than one is recorded as a failure and gives an empty string, which keeps
    // requests[0] from being read out of range.
    return requests.size() == 1 ? CanonicalXml(requests[0]) : L"";
}

// Source and description must match exactly, while the sweep accepts a description that merely
// contains the injected text. The ASSERT leaves this helper only; the calling test goes on.
void DatasheetMemberTest::ExpectNothingSent(const Steps& priming, const wchar_t* activity,
                                            const std::wstring& description)
{
    ExpectRecords(priming, fresh->Records());
    EXPECT_TRUE(ResultUntouched()) << Narrow(ResultText());
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(activity, error->source);
    EXPECT_EQ(description, error->description);
}
