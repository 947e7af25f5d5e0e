// Error objects that offer OLE DB error records: one element per record,
// with the platform's real extended error object and with a provider double
// whose records carry descriptions and sources.
#include "core/memberframe.h"
#include "support/comtest.h"

#include <oledb.h>

#include <string>
#include <vector>

namespace {

const CLSID kClsidExtendedErrorInfo = {0xc8b522cf, 0x5cf3, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
// Used in two directions: to ask the platform's object for its records, and by ProviderError to
// recognise a request for them.
const IID kIidErrorRecords = {0x0c733a67, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
const wchar_t kMember[] = L"TQCExplorerServices::GetUnitSets";

std::wstring RegistryForm(REFGUID guid)
{
    // The registry form takes 38 characters with its braces and hyphens, plus the terminating
    // zero, so 40 is enough for every GUID.
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

// The pointers are borrowed, so they must refer to constants or literals that outlive the
// provider. A null text and an empty one are different inputs, and the tests use both.
struct Record
{
    HRESULT hr;
    const IID* iid;
    const wchar_t* description; // null: the record's error object has none
    const wchar_t* source;
};

// A provider's error object: IErrorInfo with IErrorRecords, each record
// answered with an error object of its own.
class ProviderError final : public IErrorInfo, public IErrorRecords
{
public:
    // A new object already holds one reference, which its creator has to hand to a smart pointer
    // with Attach or give up with Release.
    explicit ProviderError(std::vector<Record> records) : m_records(std::move(records)) {}

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        // IUnknown is reachable through both bases, so the cast has to choose one. Answering
        // IUnknown through IErrorInfo each time keeps the object's identity the same, as COM
        // requires.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IErrorInfo)) {
            *ppv = static_cast<IErrorInfo*>(this);
        } else if (IsEqualIID(iid, kIidErrorRecords)) {
            *ppv = static_cast<IErrorRecords*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // The counter is a plain integer without interlocked access, so one provider must stay on one
    // thread.
    STDMETHOD_(ULONG, AddRef)() override { return ++m_references; }
    STDMETHOD_(ULONG, Release)() override
    {
        // The count is copied first because the member no longer exists after the delete.
        const ULONG count = --m_references;
        if (count == 0) delete this;
        return count;
    }

    // IErrorInfo: the object's own texts.
    STDMETHOD(GetGUID)(GUID* guid) override
    {
        *guid = GUID_NULL;
        return S_OK;
    }
    // Each call allocates a new BSTR that the caller owns and frees. These texts describe the
    // object as a whole, and they are what a description falls back on when there are no records.
    STDMETHOD(GetSource)(BSTR* source) override
    {
        *source = SysAllocString(L"TQDB Provider");
        return S_OK;
    }
    STDMETHOD(GetDescription)(BSTR* description) override
    {
        *description = SysAllocString(L"The provider reported errors");
        return S_OK;
    }
    STDMETHOD(GetHelpFile)(BSTR* file) override
    {
        *file = nullptr;
        return S_OK;
    }
    STDMETHOD(GetHelpContext)(DWORD* context) override
    {
        *context = 0;
        return S_OK;
    }

    // IErrorRecords
    STDMETHOD(AddErrorRecord)(ERRORINFO*, DWORD, DISPPARAMS*, IUnknown*, DWORD) override { return E_NOTIMPL; }
    // Only the HRESULT and the interface are filled in, and the other fields stay zero. The
    // interface is what names a record that has no source text.
    STDMETHOD(GetBasicErrorInfo)(ULONG index, ERRORINFO* info) override
    {
        if (index >= m_records.size()) return E_INVALIDARG;
        *info = ERRORINFO{};
        info->hrError = m_records[index].hr;
        info->iid = *m_records[index].iid;
        return S_OK;
    }
    // Success with a null object means that the record has no custom object, so a caller has to
    // test the pointer as well as the result.
    STDMETHOD(GetCustomErrorObject)(ULONG, REFIID, IUnknown** object) override
    {
        *object = nullptr;
        return S_OK;
    }
    STDMETHOD(GetErrorInfo)(ULONG index, LCID locale, IErrorInfo** info) override
    {
        *info = nullptr;
        // Noted before the index is checked, so a request for a record that does not exist would
        // be counted too.
        locales.push_back(locale);
        if (index >= m_records.size()) return E_INVALIDARG;
        ComPtr<ICreateErrorInfo> created;
        HRESULT hr = CreateErrorInfo(created.Receive());
        if (FAILED(hr)) return hr;
        // A null text is never set, which leaves the created object without one, while an empty
        // text is set as empty. The cast is needed because the setter takes a non-const pointer.
        if (m_records[index].description) created->SetDescription(const_cast<LPOLESTR>(m_records[index].description));
        if (m_records[index].source) created->SetSource(const_cast<LPOLESTR>(m_records[index].source));
        // The query gives the caller a reference of its own. The one held by created is released
        // on return, so the object lives on for the caller alone.
        return created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info));
    }
    STDMETHOD(GetErrorParameters)(ULONG, DISPPARAMS*) override { return E_NOTIMPL; }
    STDMETHOD(GetRecordCount)(ULONG* count) override
    {
        *count = static_cast<ULONG>(m_records.size());
        return S_OK;
    }

    std::vector<LCID> locales;

private:
    // Private, so the object cannot be placed on the stack or deleted from outside; Release is the
    // one way to end it.
    ~ProviderError() = default;
    ULONG m_references = 1;
    std::vector<Record> m_records;
};

class OledbRecordsTest : public testing::Test
{
protected:
    // The error object belongs to the thread and would otherwise carry over from one test to the
    // next, so it is cleared on both sides.
    void SetUp() override { ClearThreadError(); }
    void TearDown() override { ClearThreadError(); }

    // A member whose one outside call fails with `hr`, leaving `error` on the thread.
    static std::optional<ErrorObject> FailWith(HRESULT hr, IErrorInfo* error)
    {
        // Imitates a failing outside call: the error object is set first, then the check sees the
        // failure code and picks that object up. RunMember turns the failure into its return value
        // and leaves the member's own error object on the thread, which is taken at the end.
        const HRESULT result = RunMember(kMember, [&](CActivity& activity) {
            SetErrorInfo(0, error);
            TQ_CHECK(activity, hr);
        });
        EXPECT_EQ(hr, result);
        return TakeErrorObject();
    }
};

TEST_F(OledbRecordsTest, ThePlatformsExtendedErrorObjectGivesOneElementPerRecord)
{
    ComPtr<IErrorRecords> records;
    ASSERT_EQ(S_OK, CoCreateInstance(kClsidExtendedErrorInfo, nullptr, CLSCTX_INPROC_SERVER, kIidErrorRecords,
                                     reinterpret_cast<void**>(records.Receive())));
    // None of these records has a text. The middle one is E_FAIL, a code that AppendHr would write
    // by name, to show that record elements use the number instead.
    const Record added[] = {
        {static_cast<HRESULT>(0x80040e14L), &IID_IDataServiceCall, nullptr, nullptr},
        {E_FAIL, &IID_IWorkspace, nullptr, nullptr},
        {static_cast<HRESULT>(0x80040e37L), &IID_IUnknown, nullptr, nullptr},
    };
    for (const Record& record : added) {
        ERRORINFO info = {};
        info.hrError = record.hr;
        info.iid = *record.iid;
        ASSERT_EQ(S_OK, records->AddErrorRecord(&info, 0, nullptr, nullptr, 0));
    }
    ComPtr<IErrorInfo> asErrorInfo;
    // This is a second interface on the same object, not a copy, so the records added above are
    // reachable through it.
    ASSERT_EQ(S_OK, asErrorInfo.QueryFrom(records.Get()));

    // The same code as the first record added, which comes out as the last element. The headline
    // above the records has no text to draw on and falls back on the system's message for this
    // code.
    const HRESULT hr = static_cast<HRESULT>(0x80040e14L);
    const auto error = FailWith(hr, asErrorInfo.Get());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(kMember, error->source);
    // Records are read by record number, and the object puts each added
    // record on top (record 0 is the last one added). This platform's record
    // objects answer neither a description nor a source, so each record is
    // named by the interface that raised it; the HRESULT is always
    // hexadecimal, E_FAIL included.
    const std::vector<std::wstring> expected = {
        L"<TQError Desc=\"" + SystemTextOf(hr) + L"\" HR=\"0x80040e14\" />",
        L"<TQError Src=\"OLEDB Interface::{00000000-0000-0000-C000-000000000046}\" HR=\"0x80040e37\" />",
        L"<TQError Src=\"OLEDB Interface::" + RegistryForm(IID_IWorkspace) + L"\" HR=\"0x80004005\" />",
        L"<TQError Src=\"OLEDB Interface::" + RegistryForm(IID_IDataServiceCall) + L"\" HR=\"0x80040e14\" />",
    };
    // Comparing the whole list also fixes the number of elements: one for the member and three for
    // the records.
    EXPECT_EQ(expected, DescriptionLines(error->description)) << Narrow(error->description);
}

TEST_F(OledbRecordsTest, RecordsWithTextsGiveDescriptionAndSource)
{
    // The records cover three shapes: both texts, no source, and an empty description. A missing
    // source is replaced by the interface that raised the error, and an empty description drops
    // the Desc attribute altogether.
    ProviderError* provider = new ProviderError({
        {static_cast<HRESULT>(0x80040e14L), &IID_IDataServiceCall, L"Syntax error near \"x\"", L"TQDB Provider"},
        {E_FAIL, &IID_IWorkspace, L"No such table", nullptr},
        {static_cast<HRESULT>(0x80040e37L), &IID_IUnknown, L"", L"TQDB Engine"},
    });
    ComPtr<IErrorInfo> errorInfo;
    // Attach takes over the reference the object was created with and adds none. The raw pointer
    // stays usable for reading locales as long as errorInfo lives.
    errorInfo.Attach(static_cast<IErrorInfo*>(provider));

    const auto error = FailWith(static_cast<HRESULT>(0x80040e14L), errorInfo.Get());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(kMember, error->source);
    // The first element takes its text from the first record that follows, so "Syntax error near
    // 'x'" appears twice, with the double quotes turned into apostrophes. The object's own text,
    // "The provider reported errors", is not used when there are records.
    const std::vector<std::wstring> expected = {
        L"<TQError Desc=\"Syntax error near 'x'\" HR=\"0x80040e14\" />",
        L"<TQError Desc=\"Syntax error near 'x'\" Src=\"TQDB Provider\" HR=\"0x80040e14\" />",
        L"<TQError Desc=\"No such table\" Src=\"OLEDB Interface::" + RegistryForm(IID_IWorkspace) +
            L"\" HR=\"0x80004005\" />",
        L"<TQError Src=\"TQDB Engine\" HR=\"0x80040e37\" />",
    };
    EXPECT_EQ(expected, DescriptionLines(error->description)) << Narrow(error->description);
    // Each record's error object is asked for in the system's default locale.
    EXPECT_EQ(std::vector<LCID>(3, GetSystemDefaultLCID()), provider->locales);
}

TEST_F(OledbRecordsTest, AnObjectWithoutRecordsIsOneElement)
{
    // With an empty list the record count is 0, although the object still offers IErrorRecords.
    ProviderError* provider = new ProviderError({});
    ComPtr<IErrorInfo> errorInfo;
    errorInfo.Attach(static_cast<IErrorInfo*>(provider));
    const auto error = FailWith(E_FAIL, errorInfo.Get());
    ASSERT_TRUE(error.has_value());
    // The object's own description and source take the place of the records. E_FAIL is written by
    // name here, whereas a record with the same code shows 0x80004005.
    EXPECT_EQ(L"<TQError Desc=\"The provider reported errors\" HR=\"E_FAIL\" />\r\n"
              L"<TQError Desc=\"The provider reported errors\" Src=\"TQDB Provider\" HR=\"E_FAIL\" />",
              error->description);
}

} // namespace
