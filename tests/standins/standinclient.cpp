#include "standinclient.h"

// A failed creation is recorded without stopping, because ASSERT macros need a void function;
// SetUp's ASSERT_TRUE then ends the test on the empty pointer.
ComPtr<IStandInWorkspace> NewStandInWorkspace()
{
    ComPtr<IStandInWorkspace> workspace;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_StandInWorkspace, nullptr, CLSCTX_INPROC_SERVER, IID_IStandInWorkspace,
                                     reinterpret_cast<void**>(workspace.Receive())));
    return workspace;
}

void StandInTest::SetUp()
{
    workspace = NewStandInWorkspace();
    ASSERT_TRUE(workspace);
    ASSERT_EQ(S_OK, workspace->QueryInterface(IID_IWorkspace, reinterpret_cast<void**>(contract.Receive())));
}

ComPtr<IDataServiceCall> StandInTest::PrimedCall(const wchar_t* server, const wchar_t* method)
{
    ComPtr<IDataServiceCall> call;
    EXPECT_EQ(S_OK, contract->CreateServiceCall(call.Receive()));
    EXPECT_EQ(S_OK, call->Initialize(0));
    ScopedBstr serverName(server);
    ScopedBstr methodName(method);
    EXPECT_EQ(S_OK, call->SetServer(serverName.Get()));
    EXPECT_EQ(S_OK, call->SetMethod(methodName.Get()));
    return call;
}

// The HRESULT is returned unchecked, so tests can provoke failures and examine them.
ServiceAnswer StandInTest::Call(const wchar_t* server, const wchar_t* method, const wchar_t* request)
{
    ScopedBstr serverName(server);
    ScopedBstr methodName(method);
    ScopedBstr requestText(request);
    ScopedBstr response;
    const HRESULT hr = workspace->CallService(serverName.Get(), methodName.Get(), requestText.Get(), response.Receive());
    return {hr, FromBstr(response.Get())};
}

std::wstring StandInTest::ProjectXml()
{
    ScopedBstr xml;
    EXPECT_EQ(S_OK, workspace->get_ProjectXml(xml.Receive()));
    return FromBstr(xml.Get());
}

std::wstring StandInTest::Query(const wchar_t* xpath)
{
    ScopedBstr expression(xpath);
    ScopedBstr xml;
    EXPECT_EQ(S_OK, workspace->QueryProject(expression.Get(), xml.Receive()));
    // The DOM may lay the serialised text out on lines; compare without that.
    std::wstring text = FromBstr(xml.Get());
    std::wstring compact;
    // Drops whitespace after '>' only when '<' follows: "<a>\r\n <b>x y</b></a>" becomes "<a><b>x
    // y</b></a>", while "<a> x</a>" keeps its space. An element holding only whitespace loses it
    // too.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'>') {
            size_t next = i + 1;
            while (next < text.size() && (text[next] == L'\r' || text[next] == L'\n' || text[next] == L'\t' || text[next] == L' ')) ++next;
            if (next < text.size() && text[next] == L'<') {
                compact += L'>';
                // The loop's ++i then lands on the '<', which is copied as usual.
                i = next - 1;
                continue;
            }
        }
        compact += text[i];
    }
    return compact;
}

long StandInTest::LogCount()
{
    // Starts at -1 so that a call which fails without writing can't pass for an empty log.
    LONG count = -1;
    EXPECT_EQ(S_OK, workspace->get_RequestCount(&count));
    return count;
}

std::wstring StandInTest::LoggedRequest(long index)
{
    ScopedBstr text;
    EXPECT_EQ(S_OK, workspace->get_RequestText(index, text.Receive()));
    return FromBstr(text.Get());
}

std::wstring StandInTest::LoggedMethod(long index)
{
    ScopedBstr text;
    EXPECT_EQ(S_OK, workspace->get_RequestMethod(index, text.Receive()));
    return FromBstr(text.Get());
}

bool Contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

std::wstring Widen(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// Writes each 16-bit unit low byte first, so L'A' (0x0041) becomes 41 00. Surrogate pairs need no
// special handling, being two units already.
std::string Utf16File(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Taking the error object clears it, so call this once per failure. The source must match exactly,
// the description only in part.
void ExpectError(const wchar_t* source, const std::wstring& fragment)
{
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value()) << "no error object";
    EXPECT_EQ(source, error->source);
    EXPECT_TRUE(Contains(error->description, fragment)) << Narrow(error->description);
}

// The caller owns the returned array; a ScopedSafeArray can destroy it.
SAFEARRAY* LongArray(const std::vector<LONG>& values)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        SafeArrayPutElement(array, &i, const_cast<LONG*>(&values[static_cast<size_t>(i)]));
    }
    return array;
}

SAFEARRAY* TextArray(const std::vector<std::wstring>& values)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        ScopedBstr text(values[static_cast<size_t>(i)].c_str());
        // Takes the BSTR itself, not its address, and stores a copy, so `text` still frees its own
        // string.
        SafeArrayPutElement(array, &i, text.Get());
    }
    return array;
}

SAFEARRAY* VariantLongArray(const std::vector<LONG>& values)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        VARIANT value;
        value.vt = VT_I4;
        value.lVal = values[static_cast<size_t>(i)];
        SafeArrayPutElement(array, &i, &value);
    }
    return array;
}

// Bounds are inclusive: 0 to 2 gives three values. Null or empty arrays give an empty vector. The
// elements must be LONG-sized, as each is copied into a LONG.
std::vector<LONG> LongsOf(SAFEARRAY* array)
{
    std::vector<LONG> values;
    if (!array) return values;
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        LONG value = 0;
        SafeArrayGetElement(array, &i, &value);
        values.push_back(value);
    }
    return values;
}
