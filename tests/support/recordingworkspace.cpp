#include "recordingworkspace.h"

#include "comtest.h"
#include "stubdispatch.h"

#include "core/checkedsize.h"

#include <oledb.h>

#include <atomic>

namespace {

std::atomic<int> g_liveObjects{0};
// This counter is never reset, so a test has to compare it with an earlier reading.
std::atomic<int> g_nonWorkspaceCalls{0};

// IErrorRecords and the extended error object are not in every SDK's libuuid.
const IID kIidErrorRecords = {0x0c733a67, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
const CLSID kClsidExtendedErrorInfo = {0xc8b522cf, 0x5cf3, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};

std::wstring Quote(BSTR text)
{
    if (!text) return L"null";
    std::wstring out = L"\"";
    // The length comes from the BSTR's own prefix, because a search for the terminator would cut
    // the text at an embedded NUL.
    const UINT length = SysStringLen(text);
    for (UINT i = 0; i < length; ++i) {
        if (text[i] == L'\0') {
            out += L"\\0";
        } else {
            out += text[i];
        }
    }
    return out + L"\"";
}

// The type tag is part of the text, so a VT_I4 7 and a VT_INT 7 do not compare equal. VARIANT_TRUE
// is written as VT_BOOL -1. Other types show their tag number without a value: a VT_R8 becomes
// VT_5.
std::wstring DescribeVariant(const VARIANT& value)
{
    switch (value.vt) {
    case VT_I4: return L"VT_I4 " + std::to_wstring(value.lVal);
    case VT_INT: return L"VT_INT " + std::to_wstring(value.intVal);
    case VT_I2: return L"VT_I2 " + std::to_wstring(value.iVal);
    case VT_BOOL: return L"VT_BOOL " + std::to_wstring(value.boolVal);
    case VT_BSTR: return L"VT_BSTR " + Quote(value.bstrVal);
    case VT_EMPTY: return L"VT_EMPTY";
    case VT_NULL: return L"VT_NULL";
    default: return L"VT_" + std::to_wstring(value.vt);
    }
}

// Counts one live double for its lifetime.
struct LiveCount
{
    LiveCount() { ++g_liveObjects; }
    ~LiveCount() { --g_liveObjects; }
};

// Reference counting shared by the doubles. The count starts at 1 and that reference belongs to
// whoever called new, so the pointer is attached or handed out without another AddRef. Derived
// classes forward their AddRef and Release here, and the virtual destructor lets the delete below
// destroy the whole derived object.
template <class... Interfaces>
class CountedObject : public Interfaces...
{
public:
    virtual ~CountedObject() = default;
    ULONG STDMETHODCALLTYPE AddRefImpl() { return ++m_refs; }
    ULONG STDMETHODCALLTYPE ReleaseImpl()
    {
        // The new count is copied first, since m_refs no longer exists after the delete.
        const ULONG count = --m_refs;
        if (count == 0) delete this;
        return count;
    }

private:
    LiveCount m_live;
    ULONG m_refs = 1;
};

// Puts an error object on the thread in one of two forms. With oledbRecords above 0 it is an
// extended error object, and the description and source are not used; if that object cannot be
// created, the plain form with both texts is left instead.
void LeaveError(const InjectedError& error)
{
    if (error.oledbRecords > 0) {
        ComPtr<IErrorRecords> records;
        HRESULT hr = CoCreateInstance(kClsidExtendedErrorInfo, nullptr, CLSCTX_INPROC_SERVER, kIidErrorRecords,
                                      reinterpret_cast<void**>(records.Receive()));
        if (SUCCEEDED(hr) && records) {
            for (int i = 0; i < error.oledbRecords; ++i) {
                ERRORINFO info = {};
                // Each record gets its own code so that they can be told apart: two records carry
                // 0x80040e14 and 0x80040e15.
                info.hrError = static_cast<HRESULT>(0x80040e14L + i);
                info.iid = IID_IDataServiceCall;
                records->AddErrorRecord(&info, 0, nullptr, nullptr, 0);
            }
            ComPtr<IErrorInfo> info;
            if (SUCCEEDED(info.QueryFrom(records.Get()))) SetErrorInfo(0, info.Get());
            return;
        }
    }
    SetThreadError(error.description.c_str(), error.source.empty() ? nullptr : error.source.c_str());
}

} // namespace

int LiveTestObjects()
{
    return g_liveObjects;
}

// Held through shared_ptr by the workspace and its COM objects, so a call object that a member
// keeps too long still finds valid state when it is used or released.
struct RecordingWorkspace::State
{
    std::vector<std::wstring> records;
    std::vector<std::wstring> requests;
    std::map<std::wstring, std::vector<std::optional<std::wstring>>> responses;
    std::map<std::wstring, size_t> responsesUsed;
    std::map<std::wstring, HRESULT> successCodes;
    std::vector<InjectedFailure> failures;
    std::map<std::wstring, std::pair<HRESULT, std::optional<InjectedError>>> failingOperations;
    size_t callObjects = 0;

    // Records the operation and answers its HRESULT.
    HRESULT Record(const std::wstring& operation, const std::wstring& record)
    {
        // The index is the size before the push, so the first operation is step 0. The record is
        // added before any failure is looked up, which is why a failing step appears in the
        // sequence too.
        const size_t step = records.size();
        records.push_back(record);
        // A failure by step wins over a failure by operation name, and both win over a success
        // code. If two failures name the same step, the one added first is used.
        for (const InjectedFailure& failure : failures) {
            if (failure.step == step) {
                if (failure.error) LeaveError(*failure.error);
                return failure.hr;
            }
        }
        auto failing = failingOperations.find(operation);
        if (failing != failingOperations.end()) {
            if (failing->second.second) LeaveError(*failing->second.second);
            return failing->second.first;
        }
        auto code = successCodes.find(operation);
        return code == successCodes.end() ? S_OK : code->second;
    }

    std::optional<std::wstring> NextResponse(const std::wstring& method)
    {
        auto found = responses.find(method);
        // A method without responses of its own falls back to the list that SetResponse fills, and
        // after that to a bare Response element.
        if (found == responses.end()) found = responses.find(L"");
        if (found == responses.end() || found->second.empty()) return std::wstring(L"<Response/>");
        // The position is kept under the key that was found, so methods sharing the fallback list
        // also advance through it together.
        size_t& used = responsesUsed[found->first];
        // With two responses, successive calls get index 0, 1, 1 and so on.
        const size_t index = used < found->second.size() ? used : found->second.size() - 1;
        ++used;
        return found->second[index];
    }
};

namespace {

class RecordingCall final : public CountedObject<IDataServiceCall>
{
public:
    explicit RecordingCall(std::shared_ptr<RecordingWorkspace::State> state) : m_state(std::move(state)) {}

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        return QueryInterfaceFromTable({{IID_IDataServiceCall, this}}, iid, ppv);
    }
    STDMETHOD_(ULONG, AddRef)() override { return AddRefImpl(); }
    STDMETHOD_(ULONG, Release)() override { return ReleaseImpl(); }

    STDMETHOD(SetServer)(BSTR name) override { return Text(L"SetServer", name); }
    STDMETHOD(SetMethod)(BSTR name) override
    {
        // Remembered to choose the response later, so SetMethod has to come before GetResponseXml.
        // It is stored even when this step is scripted to fail.
        m_method = name ? name : L"";
        return Text(L"SetMethod", name);
    }
    STDMETHOD(SetRequestXml)(BSTR request) override
    {
        // Kept before the step is recorded, so Requests also holds the text of a SetRequestXml
        // that fails.
        m_state->requests.push_back(FromBstr(request));
        return Text(L"SetRequestXml", request);
    }
    STDMETHOD(GetResponseXml)(BSTR* response) override
    {
        const HRESULT hr = m_state->Record(L"GetResponseXml", L"GetResponseXml");
        // The output pointer is left alone on a failure; RunFaultSweep depends on this when it
        // checks that the result was not written.
        if (FAILED(hr)) return hr;
        if (!response) return E_POINTER;
        const std::optional<std::wstring> text = m_state->NextResponse(m_method);
        // A null BSTR with a success code differs from an empty text, which is allocated below and
        // comes back non-null.
        if (!text) {
            *response = nullptr;
            return hr;
        }
        // The length is checked before the cast to UINT, which would silently cut a larger value.
        if (!FitsIn<UINT>(text->size())) return E_OUTOFMEMORY;
        *response = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
        // Returns hr and not S_OK, so a code set with SetSuccessCode reaches the caller along with
        // the text. The caller owns the BSTR.
        return *response ? hr : E_OUTOFMEMORY;
    }
    STDMETHOD(Initialize)(LONG value) override { return Number(L"Initialize", value); }
    STDMETHOD(Execute)(LONG value) override { return Number(L"Execute", value); }
    STDMETHOD(StartElement)(BSTR name) override { return Text(L"StartElement", name); }
    STDMETHOD(AddAttribute)(BSTR name, VARIANT value) override { return Pair(L"AddAttribute", name, value); }
    STDMETHOD(CloseStartTag)() override { return m_state->Record(L"CloseStartTag", L"CloseStartTag"); }
    STDMETHOD(AddText)(BSTR text) override { return Text(L"AddText", text); }
    STDMETHOD(EndElement)(BSTR name) override { return Text(L"EndElement", name); }
    STDMETHOD(AddValueElement)(BSTR name, VARIANT value) override { return Pair(L"AddValueElement", name, value); }
    STDMETHOD(AddRawXml)(BSTR xml) override { return Text(L"AddRawXml", xml); }

private:
    // The operation name serves twice: as the start of the record and as the key that
    // FailOperation and SetSuccessCode match. Number and Pair do the same.
    HRESULT Text(const wchar_t* operation, BSTR text)
    {
        return m_state->Record(operation, std::wstring(operation) + L"(" + Quote(text) + L")");
    }
    HRESULT Number(const wchar_t* operation, LONG value)
    {
        return m_state->Record(operation, std::wstring(operation) + L"(" + std::to_wstring(value) + L")");
    }
    HRESULT Pair(const wchar_t* operation, BSTR name, const VARIANT& value)
    {
        return m_state->Record(operation, std::wstring(operation) + L"(" + Quote(name) + L", " +
                                              DescribeVariant(value) + L")");
    }

    std::shared_ptr<RecordingWorkspace::State> m_state;
    std::wstring m_method;
};

class WorkspaceObject final : public CountedObject<StubDispatch<>, IWorkspace>
{
public:
    explicit WorkspaceObject(std::shared_ptr<RecordingWorkspace::State> state) : m_state(std::move(state)) {}

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        IDispatch* const dispatch = this;
        return QueryInterfaceFromTable({{IID_IDispatch, dispatch}, {IID_IWorkspace, static_cast<IWorkspace*>(this)}},
                                       iid, ppv);
    }
    STDMETHOD_(ULONG, AddRef)() override { return AddRefImpl(); }
    STDMETHOD_(ULONG, Release)() override { return ReleaseImpl(); }

    STDMETHOD(CreateServiceCall)(IDataServiceCall** call) override
    {
        const HRESULT hr = m_state->Record(L"CreateServiceCall", L"CreateServiceCall");
        if (FAILED(hr)) return hr;
        if (!call) return E_POINTER;
        // Only calls really handed out are counted; a scripted failure or a null pointer returns
        // earlier. The new object's first reference passes to the caller.
        ++m_state->callObjects;
        *call = new RecordingCall(m_state);
        return hr;
    }

private:
    std::shared_ptr<RecordingWorkspace::State> m_state;
};

class NonWorkspaceObject final : public CountedObject<IDispatch>
{
public:
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        return QueryInterfaceFromTable({{IID_IDispatch, this}}, iid, ppv);
    }
    STDMETHOD_(ULONG, AddRef)() override { return AddRefImpl(); }
    STDMETHOD_(ULONG, Release)() override { return ReleaseImpl(); }
    // Any use of the object beyond asking for its interfaces is counted.
    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        if (count) *count = 0;
        return Used(S_OK);
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return Used(E_NOTIMPL); }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return Used(E_NOTIMPL); }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return Used(E_NOTIMPL);
    }

private:
    static HRESULT Used(HRESULT hr)
    {
        ++g_nonWorkspaceCalls;
        return hr;
    }
};

} // namespace

RecordingWorkspace::RecordingWorkspace() : m_state(std::make_shared<State>())
{
    // Attach takes over the reference the object was created with; an extra AddRef would keep it
    // alive for good.
    m_dispatch.Attach(new WorkspaceObject(m_state));
}

RecordingWorkspace::~RecordingWorkspace() = default;

IDispatch* RecordingWorkspace::Dispatch() const
{
    // A borrowed pointer: no reference is added, so a caller that keeps it beyond this workspace
    // needs its own.
    return m_dispatch.Get();
}

void RecordingWorkspace::AddResponse(const std::wstring& method, std::optional<std::wstring> response)
{
    m_state->responses[method].push_back(std::move(response));
}

void RecordingWorkspace::SetSuccessCode(const std::wstring& operation, HRESULT hr)
{
    m_state->successCodes[operation] = hr;
}

void RecordingWorkspace::FailAt(InjectedFailure failure)
{
    // Failures add up, so several steps of one workspace can be made to fail.
    m_state->failures.push_back(std::move(failure));
}

void RecordingWorkspace::FailOperation(const std::wstring& operation, HRESULT hr, std::optional<InjectedError> error)
{
    // Applies to every call of that operation, whatever its arguments, and a second setting for
    // the same name replaces the first.
    m_state->failingOperations[operation] = {hr, std::move(error)};
}

const std::vector<std::wstring>& RecordingWorkspace::Records() const
{
    // A reference to the live vector: it grows with later steps and must not be used after the
    // state is gone. Requests returns a copy instead.
    return m_state->records;
}

std::vector<std::wstring> RecordingWorkspace::Requests() const
{
    return m_state->requests;
}

size_t RecordingWorkspace::CallObjectsCreated() const
{
    return m_state->callObjects;
}

int NonWorkspaceCalls()
{
    return g_nonWorkspaceCalls;
}

ComPtr<IDispatch> NewNonWorkspace()
{
    ComPtr<IDispatch> object;
    object.Attach(new NonWorkspaceObject);
    return object;
}
