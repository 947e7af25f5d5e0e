// Folder queries: arguments reach the data service unchanged, the contents
// request's raw content and filter, and the formatted requests.
#include "foldertest.h"

#include <climits>
#include <optional>

namespace {

// A BSTR argument in a table: nullopt is a null BSTR; texts may hold NULs.
ScopedBstr Argument(const std::optional<std::wstring>& text)
{
    // Stays a null BSTR when there is no text.
    ScopedBstr bstr;
    // The length comes from the string object, so an embedded NUL does not cut the text short. An
    // empty text gives a BSTR of length zero and not null.
    if (text) bstr.Reset(SysAllocStringLen(text->data(), static_cast<UINT>(text->size())));
    return bstr;
}

// One row per pair of texts. The last two fields are complete expected records, so a row spells
// out how its filter and its data request appear, including the difference between null and "".
struct ContentsCase
{
    const char* label;
    std::optional<std::wstring> dataReq;
    std::optional<std::wstring> filter;
    const wchar_t* filterRecord;
    const wchar_t* rawRecord;
};

void PrintTo(const ContentsCase& row, std::ostream* out)
{
    *out << row.label;
}

class GetFolderContentsArguments : public MemberTest, public testing::WithParamInterface<ContentsCase>
{
};

TEST_P(GetFolderContentsArguments, AreSentUnchanged)
{
    // The filter is an attribute and has to be written before CloseStartTag; the data request is
    // element content and follows it. The surrounding records are the same for each row, and even
    // a null data request keeps both CloseStartTag and AddRawXml.
    const ContentsCase& row = GetParam();
    ScopedBstr dataReq = Argument(row.dataReq);
    ScopedBstr filter = Argument(row.filter);
    ScopedBstr result;
    EXPECT_EQ(S_OK, services->GetFolderContents(workspace->Dispatch(), 7, dataReq.Get(), filter.Get(),
                                                result.Receive()));
    ExpectRecords(Join({Primed(L"GetFolderContents"),
                        {L"StartElement(\"GetFolderContents\")", L"AddAttribute(\"FolderOID\", VT_I4 7)",
                         row.filterRecord, L"CloseStartTag", row.rawRecord, L"EndElement(\"GetFolderContents\")",
                         L"Execute(0)", L"GetResponseXml"}}),
                  workspace->Records());
}

// The row with NULs gives the lengths itself, 9 for "<R/>", NUL and "<S/>", and 6 for "Pu", NUL
// and "mps", since a plain literal would end at the NUL. The record shows a NUL as a backslash and
// a zero. The last row holds markup characters and an unclosed tag, and both texts are expected
// exactly as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetFolderContentsArguments,
    testing::Values(
        // An empty data request still closes the start tag and is appended.
        ContentsCase{"EmptyDataRequest", L"", L"Pumps", L"AddAttribute(\"Filter\", VT_BSTR \"Pumps\")",
                     L"AddRawXml(\"\")"},
        ContentsCase{"NullDataRequest", std::nullopt, L"Pumps", L"AddAttribute(\"Filter\", VT_BSTR \"Pumps\")",
                     L"AddRawXml(null)"},
        ContentsCase{"NullFilterIsANullStringVariant", L"<R/>", std::nullopt, L"AddAttribute(\"Filter\", VT_BSTR null)",
                     L"AddRawXml(\"<R/>\")"},
        ContentsCase{"EmptyFilter", L"<R/>", L"", L"AddAttribute(\"Filter\", VT_BSTR \"\")", L"AddRawXml(\"<R/>\")"},
        // The filter is copied up to its first NUL; the data request is the
        // caller's own text, NUL and all.
        ContentsCase{"TextsWithANul", std::wstring(L"<R/>\0<S/>", 9), std::wstring(L"Pu\0mps", 6),
                     L"AddAttribute(\"Filter\", VT_BSTR \"Pu\")", L"AddRawXml(\"<R/>\\0<S/>\")"},
        ContentsCase{"NoEscapingOnOurSide", L"<unclosed a=\"&\"", L"a&b<c\"d",
                     L"AddAttribute(\"Filter\", VT_BSTR \"a&b<c\"d\")", L"AddRawXml(\"<unclosed a=\"&\"\")"}),
    [](const testing::TestParamInfo<ContentsCase>& info) { return std::string(info.param.label); });

// Identifiers and depths of any value go out unchanged, and the attribute-only
// requests never get content.
struct IdentifierCase
{
    const char* label;
    std::function<HRESULT(ITQCExplorerServices*, IDispatch*, BSTR*)> call;
    // Holds the records of the element alone, without the priming before it and the Execute and
    // GetResponseXml after it.
    Steps request;
};

void PrintTo(const IdentifierCase& row, std::ostream* out)
{
    *out << row.label;
}

class AttributeOnlyQuery : public MemberTest, public testing::WithParamInterface<IdentifierCase>
{
};

TEST_P(AttributeOnlyQuery, SendsTheValuesUnchangedWithoutContent)
{
    const IdentifierCase& row = GetParam();
    ScopedBstr result;
    EXPECT_EQ(S_OK, row.call(services.Get(), workspace->Dispatch(), result.Receive()));
    const Steps& records = workspace->Records();
    // Takes off four records at the front and two at the end. GetSubFolders records ten steps,
    // which leaves four to compare; CanDeleteFolder records nine, which leaves three.
    ExpectRecords(Steps(records.begin() + 4, records.end() - 2), row.request);
    // Goes over the full record, not just the slice, so content written at any point of the call
    // is noticed. CloseStartTag has no arguments and is compared whole. The other two carry their
    // text, so they are matched by prefix: rfind with position 0 can find a match only at the
    // start.
    for (const std::wstring& record : records) {
        EXPECT_TRUE(record != L"CloseStartTag" && record.rfind(L"AddText", 0) != 0 &&
                    record.rfind(L"AddRawXml", 0) != 0)
            << Narrow(record);
    }
}

// EndElement comes straight after the last attribute, without a CloseStartTag. The values lie at
// the edges of the type, so a range check or a change of sign on the way would alter an expected
// record.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeOnlyQuery,
    testing::Values(
        IdentifierCase{"SubFoldersZero",
                       [](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->GetSubFolders(w, 0, 0, out); },
                       {L"StartElement(\"GetSubFolders\")", L"AddAttribute(\"FolderOID\", VT_I4 0)",
                        L"AddAttribute(\"Depth\", VT_I4 0)", L"EndElement(\"GetSubFolders\")"}},
        IdentifierCase{"SubFoldersNegative",
                       [](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
                           // Both numbers are negative, the identifier being the smallest LONG.
                           // Neither is refused or replaced.
                           return s->GetSubFolders(w, INT_MIN, -1, out);
                       },
                       {L"StartElement(\"GetSubFolders\")", L"AddAttribute(\"FolderOID\", VT_I4 -2147483648)",
                        L"AddAttribute(\"Depth\", VT_I4 -1)", L"EndElement(\"GetSubFolders\")"}},
        IdentifierCase{"CanDeleteNegative",
                       [](ITQCExplorerServices* s, IDispatch* w, BSTR* out) { return s->CanDeleteFolder(w, -7, out); },
                       {L"StartElement(\"CanDeleteFolder\")", L"AddAttribute(\"FolderID\", VT_I4 -7)",
                        L"EndElement(\"CanDeleteFolder\")"}},
        IdentifierCase{"CanDeleteLargest",
                       [](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
                           // The largest LONG, 2147483647, the upper end of the range.
                           return s->CanDeleteFolder(w, INT_MAX, out);
                       },
                       {L"StartElement(\"CanDeleteFolder\")", L"AddAttribute(\"FolderID\", VT_I4 2147483647)",
                        L"EndElement(\"CanDeleteFolder\")"}}),
    [](const testing::TestParamInfo<IdentifierCase>& info) { return std::string(info.param.label); });

// The formatted requests: the identifier in signed decimal, nothing else.
struct FormattedCase
{
    const char* label;
    std::function<HRESULT(ITQCExplorerServices*, IDispatch*, BSTR*)> call;
    // The complete request text, compared character by character, including blanks and quotes.
    const wchar_t* request;
};

void PrintTo(const FormattedCase& row, std::ostream* out)
{
    *out << row.label;
}

class FormattedQuery : public MemberTest, public testing::WithParamInterface<FormattedCase>
{
};

TEST_P(FormattedQuery, SendsTheFormatWithTheIdentifier)
{
    const FormattedCase& row = GetParam();
    ScopedBstr result;
    EXPECT_EQ(S_OK, row.call(services.Get(), workspace->Dispatch(), result.Receive()));
    // Comparing with a vector of one element checks two things at once: exactly one request was
    // sent, and its text is this one.
    EXPECT_EQ(std::vector<std::wstring>{row.request}, workspace->Requests());
}

// Each member is tried with values that show how the number is formatted. The first two members
// put the identifier in an OID attribute of an element named after themselves; LocateGraphicObject
// uses an Object element with ServerReference.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormattedQuery,
    testing::Values(
        FormattedCase{"PbsMinusFive",
                      [](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
                          // A negative identifier keeps its sign. Formatted as unsigned, -5 would
                          // read 4294967291.
                          return s->GetFolderInfoForPbs(w, -5, out);
                      },
                      L"<GetFolderInfoForPbs OID=\"-5\"/>"},
        FormattedCase{"PbsSmallest",
                      [](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
                          // The longest text a LONG can give, eleven characters with the sign.
                          return s->GetFolderInfoForPbs(w, INT_MIN, out);
                      },
                      L"<GetFolderInfoForPbs OID=\"-2147483648\"/>"},
        FormattedCase{"DeepZero",
                      [](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
                          // Zero is sent as an ordinary identifier, not treated as a missing one.
                          return s->GetDocumentFolderContentDeep(w, 0, out);
                      },
                      L"<GetDocumentFolderContentDeep OID=\"0\"/>"},
        FormattedCase{"DeepLargest",
                      [](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
                          return s->GetDocumentFolderContentDeep(w, INT_MAX, out);
                      },
                      L"<GetDocumentFolderContentDeep OID=\"2147483647\"/>"},
        // One blank before "/>".
        FormattedCase{"GraphicObject512",
                      [](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
                          return s->LocateGraphicObject(w, 512, out);
                      },
                      L"<Object ServerReference=\"512\" />"},
        FormattedCase{"GraphicObjectMinusOne",
                      [](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
                          // As unsigned this would read 4294967295, so the row fixes the signed
                          // format for this member too.
                          return s->LocateGraphicObject(w, -1, out);
                      },
                      L"<Object ServerReference=\"-1\" />"},
        FormattedCase{"GraphicObjectSmallest",
                      [](ITQCExplorerServices* s, IDispatch* w, BSTR* out) {
                          return s->LocateGraphicObject(w, INT_MIN, out);
                      },
                      L"<Object ServerReference=\"-2147483648\" />"}),
    [](const testing::TestParamInfo<FormattedCase>& info) { return std::string(info.param.label); });

} // namespace
