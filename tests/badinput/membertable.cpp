/*
 * Describes the members under test as data: one row each with a lambda that makes the call, the
 * activity expected in its error objects and, where the request is sent as a text, a function that
 * builds the expected text. A test takes a row from Members, fills the inputs in the order of the
 * row's input kinds, runs the call and compares the recorded request with the expected one.
 * ParamKinds describes the parameter kinds the rows are made of. The request builders of document
 * rows and Canonical must spell a document alike, since their results are compared as strings.
 */
#include "membertable.h"

#include "core/scopedbstr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>

namespace {

// These readers take a union field without looking at vt. The row's parameter kind at the same
// input position is what makes the field the right one, so a lambda whose reader and kind disagree
// reads a wrong pointer or number.
IDispatch* W(const VARIANT& v) { return v.pdispVal; }
LONG L(const VARIANT& v) { return v.lVal; }
VARIANT_BOOL B(const VARIANT& v) { return v.boolVal; }
BSTR T(const VARIANT& v) { return v.bstrVal; }
SAFEARRAY* A(const VARIANT& v) { return v.parray; }
SAFEARRAY** R(const VARIANT& v) { return v.pparray; }

using P = Param;

// The patterns used here hold one %ld and, with the longest number of 11 characters (-2147483648),
// stay well inside the 256 places.
std::wstring Printed(const wchar_t* pattern, long value)
{
    wchar_t text[256];
    swprintf(text, 256, pattern, value);
    return text;
}

// Keeps characters after an embedded NUL, unlike UpToNul: the members that use it are expected to
// pass the caller's text on unchanged.
std::wstring Whole(BSTR text)
{
    return FromBstr(text);
}

// The elements of an array's first dimension, the others at their lower
// bound: consecutive in memory from the array's data.
template <class Element>
std::vector<Element> FirstDimension(SAFEARRAY* array)
{
    std::vector<Element> out;
    // A SAFEARRAY descriptor stores its bounds in reverse, so the last entry is the first
    // dimension, the one whose index varies fastest in memory. In a 2 by 2 array with the cells 7,
    // 8, 9, 10 this gives 7 and 8. The array must not be null and must have at least one
    // dimension.
    const SAFEARRAYBOUND& first = array->rgsabound[array->cDims - 1];
    // Reads by offset from pvData, so lower bounds do not matter. Element must fit the array's
    // type, and BSTRs are borrowed: they stay the array's.
    for (ULONG i = 0; i < first.cElements; ++i) out.push_back(static_cast<const Element*>(array->pvData)[i]);
    return out;
}

const wchar_t kEnvelope[] = L"<XMLMessage TargetId=\"App\" Status=\"\">";

// Gives the request in the form Canonical produces. CheckCase asks for it only after an Execute
// was recorded, so both references and both arrays are taken as present, and the second array as
// holding at least as many elements as the first.
std::wstring CreateDatasheetsRequest(const Inputs& in)
{
    const std::vector<LONG> objects = FirstDimension<LONG>(*R(in[1]));
    const std::vector<BSTR> templates = FirstDimension<BSTR>(*R(in[2]));
    std::wstring out = kEnvelope + std::wstring(L"<CreateDocuments CaseId=\"") + std::to_wstring(L(in[3])) +
                       L"\" CreateAsBuiltSummary=\"" + (B(in[4]) ? L"1" : L"0") + L"\"";
    // Canonical writes an element without content in the short form, so the expected text must
    // too.
    if (objects.empty()) return out + L"/></XMLMessage>";
    out += L">";
    for (size_t i = 0; i < objects.size(); ++i) {
        // The arrays are paired by position: objects 7 and 8 with templates "7" and "8" give two
        // Datasheet elements, the first with ObjectId 7 and TemplateId 7. Template text counts up
        // to its first NUL.
        out += L"<Datasheet ObjectId=\"" + std::to_wstring(objects[i]) + L"\" TemplateId=\"" +
               CanonicalAttribute(UpToNul(templates[i])) + L"\"/>";
    }
    return out + L"</CreateDocuments></XMLMessage>";
}

std::wstring TemplatesRequest(const Inputs& in)
{
    const std::vector<BSTR> templates = FirstDimension<BSTR>(*R(in[1]));
    std::wstring out = kEnvelope + std::wstring(L"<ListDatasheetsByTemplate");
    if (templates.empty()) return out + L"/></XMLMessage>";
    out += L">";
    for (BSTR text : templates) {
        std::wstring content;
        // Element content, unlike an attribute value, keeps its double quotes, which is also how
        // Canonical writes text. A template a"<b becomes a"&lt;b.
        for (wchar_t c : UpToNul(text)) {
            if (c == L'&') content += L"&amp;";
            else if (c == L'<') content += L"&lt;";
            else if (c == L'>') content += L"&gt;";
            else content += c;
        }
        // An empty or null template still yields an element, in the short form, so the number of
        // elements stays that of the array.
        out += content.empty() ? L"<TemplateId/>" : L"<TemplateId>" + content + L"</TemplateId>";
    }
    return out + L"</ListDatasheetsByTemplate></XMLMessage>";
}

// What MemberNamed returns for an unknown name: an empty row with a null name, so that there is
// something to refer to.
const Member kWorkerless = {};

std::vector<Member> BuildMembers()
{
    const HRESULT kWriter = E_INVALIDARG;    // NewDataServiceCall
    const HRESULT kDirect = E_NOINTERFACE;   // DirectServiceCall
    // CheckCase compares the second field exactly with the source of the error object, so its
    // spelling is part of the test. It does not follow from the member name: GetPipeContents has
    // the activity of GetFolderContents, and the first row has a prefix of its own. After the
    // request function come the flags for a document comparison and for a property get, then,
    // where given, the index of the input written as raw XML.
    return {
        {L"GetObjectAttributes", L"ITQQExplorerServices::GetObjectAttributes",
         {P::Long, P::Text, P::Bool, P::Bool, P::Bool, P::Bool, P::Bool, P::Text, P::Text, P::Workspace, P::Text,
          P::Cases, P::Text, P::OutText},
         Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             // The index into `a` counts inputs only, so the output needs no place in it; a[11] is
             // the by-reference array, read with R.
             return s->GetObjectAttributes(L(a[0]), T(a[1]), B(a[2]), B(a[3]), B(a[4]), B(a[5]), B(a[6]), T(a[7]),
                                           T(a[8]), W(a[9]), T(a[10]), R(a[11]), T(a[12]), o.Text());
         },
         nullptr, false, false},
        {L"SetObjectAttributes", L"TQCExplorerServices::SetObjectAttributes", {P::Text, P::Workspace}, Pattern::Text,
         kWriter, [](ITQCExplorerServices* s, const Inputs& a, Outputs&) { return s->SetObjectAttributes(T(a[0]), W(a[1])); },
         [](const Inputs& a) { return Whole(T(a[0])); }, false, false},
        {L"GetSubFolders", L"TQCExplorerServices::GetSubFolders", {P::Workspace, P::Long, P::Long, P::OutText},
         Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetSubFolders(W(a[0]), L(a[1]), L(a[2]), o.Text()); },
         nullptr, false, false},
        {L"GetFolderContents", L"TQCExplorerServices::GetFolderContents",
         {P::Workspace, P::Long, P::Text, P::Text, P::OutText}, Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             // The text at input 2 is the one this row marks as raw: CheckCase looks for it in an
             // AddRawXml record, with characters after a NUL included, while input 3 is looked for
             // as an attribute value.
             return s->GetFolderContents(W(a[0]), L(a[1]), T(a[2]), T(a[3]), o.Text());
         },
         nullptr, false, false, 2},
        {L"CreateFolder", L"TQCExplorerServices::CreateFolder", {P::Text, P::Text, P::Long, P::Workspace, P::OutLong},
         Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->CreateFolder(T(a[0]), T(a[1]), L(a[2]), W(a[3]), o.Number()); },
         nullptr, false, false},
        {L"PasteFolderContents", L"TQCExplorerServices::PasteFolderContents", {P::Text, P::Workspace}, Pattern::Text,
         kWriter, [](ITQCExplorerServices* s, const Inputs& a, Outputs&) { return s->PasteFolderContents(T(a[0]), W(a[1])); },
         [](const Inputs& a) { return Whole(T(a[0])); }, false, false},
        {L"GetAttributeProperties", L"TQCExplorerServices::GetAttributeProperties",
         {P::Workspace, P::Long, P::Text, P::Text, P::Long, P::Text, P::Optional, P::OutText}, Pattern::Elements,
         kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             // The optional argument goes as the whole VARIANT, since it may have any type or be
             // marked as left out.
             return s->GetAttributeProperties(W(a[0]), L(a[1]), T(a[2]), T(a[3]), L(a[4]), T(a[5]), a[6], o.Text());
         },
         nullptr, false, false},
        {L"SetAttributeProperties", L"TQCExplorerServices::SetAttributeProperties",
         {P::Workspace, P::Long, P::Text, P::Text}, Pattern::NoEffect, S_OK,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs&) { return s->SetAttributeProperties(W(a[0]), L(a[1]), T(a[2]), T(a[3])); },
         nullptr, false, false},
        {L"GetObjectProperties", L"TQCExplorerServices::GetObjectProperties", {P::Workspace, P::Long, P::OutText},
         Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetObjectProperties(W(a[0]), L(a[1]), o.Text()); },
         [](const Inputs& a) { return Printed(L"<GetObjectProperties OID=\"%ld\" MultipleOIDs=\"\"  />", L(a[1])); },
         false, false},
        {L"SetObjectProperties", L"TQCExplorerServices::SetObjectProperties", {P::Workspace, P::Long, P::Text},
         Pattern::NoEffect, S_OK,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs&) { return s->SetObjectProperties(W(a[0]), L(a[1]), T(a[2])); },
         nullptr, false, false},
        {L"GetUnitOptions", L"TQCExplorerServices::GetUnitOptions",
         {P::Workspace, P::Long, P::Text, P::Text, P::Text, P::OutText}, Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             return s->GetUnitOptions(W(a[0]), L(a[1]), T(a[2]), T(a[3]), T(a[4]), o.Text());
         },
         [](const Inputs& a) {
             // Compared character by character, not as a document, so the blank before the slash
             // and the plain > that EscapedAttribute leaves are part of what is expected.
             return L"<UnitOptions OID=\"" + std::to_wstring(L(a[1])) + L"\" Case=\"" + EscapedAttribute(T(a[2])) +
                    L"\" AttrName=\"" + EscapedAttribute(T(a[3])) + L"\" SetName=\"" + EscapedAttribute(T(a[4])) +
                    L"\" />";
         },
         false, false},
        {L"SetAttributeToUnits", L"TQCExplorerServices::SetAttributeToUnits",
         {P::Workspace, P::Long, P::Text, P::Text, P::Text, P::Text, P::OutText}, Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             return s->SetAttributeToUnits(W(a[0]), L(a[1]), T(a[2]), T(a[3]), T(a[4]), T(a[5]), o.Text());
         },
         [](const Inputs& a) {
             return L"<SetAttributeUnits OID=\"" + std::to_wstring(L(a[1])) + L"\" Case=\"" +
                    EscapedAttribute(T(a[2])) + L"\" AttrName=\"" + EscapedAttribute(T(a[3])) + L"\" SetName=\"" +
                    EscapedAttribute(T(a[4])) + L"\" Option=\"" + EscapedAttribute(T(a[5])) + L"\" />";
         },
         false, false},
        {L"AddFolderContent", L"TQCExplorerServices::AddFolderContent", {P::Workspace, P::Long, P::List},
         Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs&) { return s->AddFolderContent(W(a[0]), L(a[1]), A(a[2])); },
         nullptr, false, false},
        {L"RemoveFolderContent", L"TQCExplorerServices::RemoveFolderContent", {P::Workspace, P::Long, P::List},
         Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs&) { return s->RemoveFolderContent(W(a[0]), L(a[1]), A(a[2])); },
         nullptr, false, false},
        {L"GetUnitSets", L"TQCExplorerServices::GetUnitSets", {P::Workspace, P::OutText}, Pattern::NoRequest, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetUnitSets(W(a[0]), o.Text()); },
         nullptr, false, false},
        {L"AssertAttribute", L"TQCExplorerServices::AssertAttribute", {P::Workspace, P::Text}, Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs&) { return s->AssertAttribute(W(a[0]), T(a[1])); },
         [](const Inputs& a) { return Whole(T(a[1])); }, false, false},
        {L"RemoveAttribute", L"TQCExplorerServices::RemoveAttribute", {P::Workspace, P::Text}, Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs&) { return s->RemoveAttribute(W(a[0]), T(a[1])); },
         [](const Inputs& a) { return Whole(T(a[1])); }, false, false},
        {L"ChangeAttributeClass", L"TQCExplorerServices::ChangeAttributeClass", {P::Workspace, P::Text}, Pattern::Text,
         kDirect, [](ITQCExplorerServices* s, const Inputs& a, Outputs&) { return s->ChangeAttributeClass(W(a[0]), T(a[1])); },
         [](const Inputs& a) { return Whole(T(a[1])); }, false, false},
        {L"GetFilters", L"TQCExplorerServices::GetFilters", {P::Workspace, P::Bool, P::OutText}, Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetFilters(W(a[0]), B(a[1]), o.Text()); },
         [](const Inputs&) {
             // The bool of this member leaves no trace in the request: the text is the same for
             // either value.
             return std::wstring(L"<XMLMessage TargetId=\"1\" Status=\"2\"><ListDatasheetFilters PageId=\"-1\" "
                                 L"FieldId=\"-1\"/></XMLMessage>");
         },
         false, false},
        {L"DeleteFolder", L"TQCExplorerServices::DeleteFolder", {P::Workspace, P::Long}, Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs&) { return s->DeleteFolder(W(a[0]), L(a[1])); },
         nullptr, false, false},
        {L"GetOpenEnumerations", L"TQCExplorerServices::GetOpenEnumerations", {P::Workspace, P::Bool, P::OutText},
         Pattern::NoRequest, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetOpenEnumerations(W(a[0]), B(a[1]), o.Text()); },
         nullptr, false, false},
        {L"AddOpenEnumerationOption", L"TQCExplorerServices::AddOpenEnumerationOption",
         {P::Workspace, P::Text, P::Text, P::OutText}, Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             return s->AddOpenEnumerationOption(W(a[0]), T(a[1]), T(a[2]), o.Text());
         },
         nullptr, false, false},
        {L"ModifyOpenEnumerationOption", L"TQCExplorerServices::ModifyOpenEnumerationOption",
         {P::Workspace, P::Text, P::Text, P::Text, P::OutText}, Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             return s->ModifyOpenEnumerationOption(W(a[0]), T(a[1]), T(a[2]), T(a[3]), o.Text());
         },
         nullptr, false, false},
        {L"QueryEnumerationOptionUsage", L"TQCExplorerServices::QueryEnumerationOptionUsage",
         {P::Workspace, P::Text, P::Text, P::OutText}, Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             return s->QueryEnumerationOptionUsage(W(a[0]), T(a[1]), T(a[2]), o.Text());
         },
         nullptr, false, false},
        {L"GetFolderInfoForPbs", L"TQCExplorerServices::GetFolderInfoForPbs", {P::Workspace, P::Long, P::OutText},
         Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetFolderInfoForPbs(W(a[0]), L(a[1]), o.Text()); },
         [](const Inputs& a) { return Printed(L"<GetFolderInfoForPbs OID=\"%ld\"/>", L(a[1])); }, false, false},
        {L"CreatePbsV2Container", L"TQCExplorerServices::CreatePbsV2Container",
         {P::Workspace, P::Text, P::Text, P::Text, P::OutLong}, Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             return s->CreatePbsV2Container(W(a[0]), T(a[1]), T(a[2]), T(a[3]), o.Number());
         },
         [](const Inputs& a) {
             // A document row, so the values are escaped as Canonical writes them, > included, and
             // the layout of the sent request does not count. Each text is cut at its first NUL.
             return L"<CreatePbsV2Container templateOid=\"" + CanonicalAttribute(UpToNul(T(a[1]))) +
                    L"\" DisplayName=\"" + CanonicalAttribute(UpToNul(T(a[2]))) + L"\" ParentOID=\"" +
                    CanonicalAttribute(UpToNul(T(a[3]))) + L"\"/>";
         },
         true, false},
        {L"LocateGraphicObject", L"TQCExplorerServices::LocateGraphicObject", {P::Workspace, P::Long, P::OutText},
         Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->LocateGraphicObject(W(a[0]), L(a[1]), o.Text()); },
         [](const Inputs& a) { return Printed(L"<Object ServerReference=\"%ld\" />", L(a[1])); }, false, false},
        {L"DoSubProjectsExist", L"TQCExplorerServices::get_DoSubProjectsExist", {P::Workspace, P::OutBool},
         Pattern::NoRequest, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->get_DoSubProjectsExist(W(a[0]), o.Flag()); },
         nullptr, false, true},
        {L"GetPipeContents", L"TQCExplorerServices::GetFolderContents",
         {P::Workspace, P::Long, P::Text, P::Long, P::OutText}, Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             return s->GetPipeContents(W(a[0]), L(a[1]), T(a[2]), L(a[3]), o.Text());
         },
         nullptr, false, false, 2},
        {L"CanDeleteFolder", L"TQCExplorerServices::CanDeleteFolder", {P::Workspace, P::Long, P::OutText},
         Pattern::Elements, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->CanDeleteFolder(W(a[0]), L(a[1]), o.Text()); },
         nullptr, false, false},
        {L"GetDocumentFolderContentDeep", L"TQCExplorerServices::GetDocumentFolderContentDeep",
         {P::Workspace, P::Long, P::OutText}, Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             return s->GetDocumentFolderContentDeep(W(a[0]), L(a[1]), o.Text());
         },
         [](const Inputs& a) { return Printed(L"<GetDocumentFolderContentDeep OID=\"%ld\"/>", L(a[1])); }, false,
         false},
        {L"ListObjectDatasheets", L"TQCExplorerServices::ListObjectDatasheets", {P::Workspace, P::Long, P::OutText},
         Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->ListObjectDatasheets(W(a[0]), L(a[1]), o.Text()); },
         [](const Inputs& a) {
             return Printed(L"<XMLMessage TargetId=\"App\" Status=\"\"><ListDatasheetsByObject><ObjectId>%ld"
                            L"</ObjectId></ListDatasheetsByObject></XMLMessage>",
                            L(a[1]));
         },
         false, false},
        {L"CreateDatasheets", L"TQCExplorerServices::CreateDatasheets",
         {P::Workspace, P::Longs, P::Texts, P::Long, P::Bool, P::OutText}, Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             // Both arrays go by reference, at inputs 1 and 2. The array test finds the partner of
             // one at the input next to it, so they have to stay neighbours in this order.
             return s->CreateDatasheets(W(a[0]), R(a[1]), R(a[2]), L(a[3]), B(a[4]), o.Text());
         },
         CreateDatasheetsRequest, true, false},
        {L"GetUnreleasedData", L"TQCExplorerServices::GetUnreleasedData", {P::Workspace, P::OutText},
         Pattern::NoRequest, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetUnreleasedData(W(a[0]), o.Text()); },
         nullptr, false, false},
        {L"GetUnretrievedData", L"TQCExplorerServices::GetUnretrievedData", {P::Workspace, P::OutText},
         Pattern::NoRequest, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetUnretrievedData(W(a[0]), o.Text()); },
         nullptr, false, false},
        {L"GetPreRetrieveData", L"TQCExplorerServices::GetPreRetrieveData", {P::Workspace, P::Long, P::OutText},
         Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetPreRetrieveData(W(a[0]), L(a[1]), o.Text()); },
         [](const Inputs& a) { return Printed(L"<GetPreRetrieveData OID=\"%ld\"  />", L(a[1])); }, false, false},
        {L"ListDatasheetTemplates", L"TQCExplorerServices::ListDatasheetTemplates", {P::Workspace, P::OutText},
         Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->ListDatasheetTemplates(W(a[0]), o.Text()); },
         [](const Inputs&) { return std::wstring(); }, false, false},
        {L"ListDatasheetsByTemplate", L"TQCExplorerServices::ListDatasheetsByTemplate",
         {P::Workspace, P::Texts, P::OutText}, Pattern::Text, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->ListDatasheetsByTemplate(W(a[0]), R(a[1]), o.Text()); },
         TemplatesRequest, true, false},
        // Interactive: only the cases that end before any dialog run for
        // these three rows; the others need the scripted dialogs.
        {L"CreateDatasheetsByObject", L"TQCExplorerServices::CreateDatasheetByObject",
         {P::Workspace, P::Long, P::OutList, P::OutList}, Pattern::Interactive, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             // The lists are out-parameters, not the return value. CallByName passes lists[0] and
             // lists[1] in the same parameter order, so both routes deliver each list to the same
             // place.
             return s->CreateDatasheetsByObject(W(a[0]), L(a[1]), o.List(0), o.List(1));
         },
         nullptr, false, false, -1, true, true},
        {L"DatasheetCreateByType", L"TQCExplorerServices::DatasheetCreateByType", {P::Workspace, P::OutList},
         Pattern::Interactive, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->DatasheetCreateByType(W(a[0]), o.List(0)); },
         // Its result place is first written after the dialog.
         nullptr, false, false, -1, true, false},
        {L"GetModifyViewAttrPriviledge", L"TQCExplorerServices::GetModifyViewAttrPriviledge",
         {P::Workspace, P::OutBool}, Pattern::NoRequest, kDirect,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetModifyViewAttrPriviledge(W(a[0]), o.Flag()); },
         nullptr, false, false},
        {L"GetObjectHierarchy", L"TQCExplorerServices::GetObjectHierarchy", {P::Workspace, P::OutText},
         Pattern::NoRequest, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetObjectHierarchy(W(a[0]), o.Text()); },
         nullptr, false, false},
        {L"GetDocumentHierarchy", L"TQCExplorerServices::GetDocumentHierarchy", {P::Workspace, P::OutText},
         Pattern::NoRequest, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetDocumentHierarchy(W(a[0]), o.Text()); },
         nullptr, false, false},
        {L"GetUnfiledObjects", L"TQCExplorerServices::GetUnfiledObjects", {P::Workspace, P::OutText},
         Pattern::NoRequest, kWriter,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) { return s->GetUnfiledObjects(W(a[0]), o.Text()); },
         nullptr, false, false},
        // The worker behind CreateDatasheetsByObject, on the class only.
        {nullptr, L"TQCExplorerServices::CreateDatasheetByObject",
         {P::Workspace, P::Text, P::Long, P::OutList, P::OutList}, Pattern::Interactive, S_OK,
         [](ITQCExplorerServices* s, const Inputs& a, Outputs& o) {
             // Goes through ServicesClass instead of the interface pointer itself. The row's null
             // name means it cannot be called by name, and code that reads names has to check for
             // null first, as MemberNamed does.
             return ServicesClass(s).CreateDatasheetByObject(W(a[0]), T(a[1]), L(a[2]), o.List(0), o.List(1));
         },
         // It reaches the workspace only after the dialog.
         nullptr, false, false, -1, false, true},
    };
}

// Appends `text` up to its NUL; null appends nothing. The > is escaped in both modes, a double
// quote only in an attribute.
void WriteEscaped(std::wstring& out, const wchar_t* text, bool attribute)
{
    for (const wchar_t* p = text; p && *p; ++p) {
        switch (*p) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"':
            if (attribute) {
                out += L"&quot;";
                break;
            }
            out += *p;
            break;
        default: out += *p;
        }
    }
}

// Reads one entity or character reference at `p` (just after '&').
bool ReadReference(const std::wstring& xml, size_t& p, std::wstring& out)
{
    // On success p stands after the semicolon: for amp; followed by x it has moved four places, to
    // x. A missing semicolon or an unknown name gives false, and Canonical then gives up on the
    // document.
    const size_t end = xml.find(L';', p);
    if (end == std::wstring::npos) return false;
    const std::wstring name = xml.substr(p, end - p);
    p = end + 1;
    if (name == L"amp") out += L'&';
    else if (name == L"lt") out += L'<';
    else if (name == L"gt") out += L'>';
    else if (name == L"quot") out += L'"';
    else if (name == L"apos") out += L'\'';
    else if (name.size() > 1 && name[0] == L'#') {
        const bool hex = name[1] == L'x';
        // The digits start after # or #x, so #65 and #x41 both give 65, the letter A.
        const unsigned long code = wcstoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
        // wchar_t has 16 bits on Windows, so a higher code becomes a surrogate pair. For 1F600 hex
        // the remainder is F600 hex: its upper bits 3D give D83D, its lower ten bits 200 give
        // DE00.
        if (code > 0xFFFF) {
            out += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(code);
        }
    } else {
        return false;
    }
    return true;
}

bool IsBlank(wchar_t c)
{
    // The four characters XML counts as white space. A no-break space is content.
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

} // namespace

// A new parameter kind needs a row here before a member can use it. An element type other than
// VT_EMPTY is what marks an array, and the flag after it says whether the array goes by reference.
// OutList has both but is not an input, which keeps it out of IsInputArray. The list is built on
// first use and then kept, so references from KindOf stay valid.
const std::vector<ParamKind>& ParamKinds()
{
    static const std::vector<ParamKind> kinds = {
        {Param::Workspace, L"IDispatch*", nullptr, L"in", true, VT_EMPTY, false, Reading::None},
        {Param::Long, L"long", nullptr, L"in", true, VT_EMPTY, false, Reading::None},
        {Param::Bool, L"VARIANT_BOOL", nullptr, L"in", true, VT_EMPTY, false, Reading::None},
        {Param::Text, L"BSTR", nullptr, L"in", true, VT_EMPTY, false, Reading::None},
        {Param::Optional, L"VARIANT", nullptr, L"in, optional", true, VT_EMPTY, false, Reading::None},
        {Param::List, L"SAFEARRAY(VARIANT)", nullptr, L"in", true, VT_VARIANT, false, Reading::IntegerList},
        {Param::Cases, L"SAFEARRAY(VARIANT)*", nullptr, L"in", true, VT_VARIANT, true, Reading::TextList},
        {Param::Longs, L"SAFEARRAY(long)*", nullptr, L"in", true, VT_I4, true, Reading::Copied},
        {Param::Texts, L"SAFEARRAY(BSTR)*", nullptr, L"in", true, VT_BSTR, true, Reading::Copied},
        {Param::OutText, L"BSTR*", nullptr, L"out, retval", false, VT_EMPTY, false, Reading::None},
        {Param::OutLong, L"long*", nullptr, L"out, retval", false, VT_EMPTY, false, Reading::None},
        {Param::OutBool, L"VARIANT_BOOL*", nullptr, L"out, retval", false, VT_EMPTY, false, Reading::None},
        {Param::OutList, L"SAFEARRAY(long)*", L"SAFEARRAY(int)*", L"out", false, VT_I4, true, Reading::HandedOut},
    };
    return kinds;
}

// A kind without a row is reported as a test failure and the first row is returned, so the test
// can go on with a valid reference.
const ParamKind& KindOf(Param param)
{
    for (const ParamKind& kind : ParamKinds()) {
        if (kind.param == param) return kind;
    }
    ADD_FAILURE() << "parameter kind " << static_cast<int>(param)
                  << " is not described in ParamKinds (tests/badinput/membertable.cpp)";
    return ParamKinds().front();
}

bool IsInput(Param param)
{
    return KindOf(param).input;
}

bool IsInputArray(Param param)
{
    const ParamKind& kind = KindOf(param);
    return kind.input && kind.elements != VT_EMPTY;
}

// The pointers are set to null afterwards, so a second call frees nothing twice. SysFreeString
// accepts null, and the test in the loop keeps SafeArrayDestroy to lists that were filled.
void Outputs::Free()
{
    SysFreeString(text);
    text = nullptr;
    for (SAFEARRAY*& list : lists) {
        if (list) SafeArrayDestroy(list);
        list = nullptr;
    }
}

const std::vector<Member>& Members()
{
    static const std::vector<Member> members = BuildMembers();
    return members;
}

const Member& MemberNamed(const wchar_t* name)
{
    for (const Member& member : Members()) {
        // The worker's row has no name, and making a string from null is undefined, so the pointer
        // is tested first.
        if (member.name && std::wstring(member.name) == name) return member;
    }
    ADD_FAILURE() << "no member " << Narrow(name);
    return kWorkerless;
}

// The constructor from a pointer stops at the first NUL whatever length the BSTR has; a null BSTR,
// which stands for an empty text, is caught before it.
std::wstring UpToNul(BSTR text)
{
    return text ? std::wstring(text) : std::wstring();
}

// Leaves > as it is, unlike CanonicalAttribute: 1<2>0 becomes 1&lt;2>0. The rows that use it are
// compared character by character, so the difference matters.
std::wstring EscapedAttribute(BSTR text)
{
    std::wstring out;
    for (wchar_t c : UpToNul(text)) {
        if (c == L'&') out += L"&amp;";
        else if (c == L'<') out += L"&lt;";
        else if (c == L'"') out += L"&quot;";
        else out += c;
    }
    return out;
}

std::wstring CanonicalAttribute(const std::wstring& value)
{
    std::wstring out;
    WriteEscaped(out, value.c_str(), true);
    return out;
}

// A small reader of the documents our requests are: elements, attributes
// and text, no declarations, comments or CDATA. It has no size limits, so
// megabyte values compare like short ones.
std::wstring Canonical(const std::wstring& xml)
{
    // Malformed input gives this text, which cannot equal an expected document because that starts
    // with an element, and which then shows up in the message of the failed comparison.
    const std::wstring bad = L"not well-formed";
    std::wstring out;
    std::vector<std::wstring> open;
    // The > of a start tag is held back until content or a child comes. If the end tag comes
    // first, /> is written instead, so an element with separate start and end tags and nothing
    // between them gives the same result as the short form.
    bool startTagPending = false;
    bool rootDone = false;
    size_t p = 0;
    const size_t n = xml.size();
    while (p < n) {
        if (xml[p] != L'<') {
            // References are resolved while collecting, so a character written as itself and one
            // written as a reference count as the same.
            std::wstring text;
            while (p < n && xml[p] != L'<') {
                if (xml[p] == L'&') {
                    ++p;
                    if (!ReadReference(xml, p, text)) return bad;
                } else {
                    text += xml[p++];
                }
            }
            // Judged after references are resolved, so a lone reference to a blank is dropped too.
            // Dropping leaves the start tag pending: an element holding just blanks ends in the
            // short form.
            bool blank = true;
            for (wchar_t c : text) blank = blank && IsBlank(c);
            // Blanks between elements are the serializer's layout.
            if (blank) continue;
            if (open.empty()) return bad;
            if (startTagPending) out += L">";
            startTagPending = false;
            // Escaping starts from the resolved characters, so each gets one spelling: a quote
            // written as a reference in the text comes out as a plain quote.
            std::wstring escaped;
            for (wchar_t c : text) {
                if (c == L'&') escaped += L"&amp;";
                else if (c == L'<') escaped += L"&lt;";
                else if (c == L'>') escaped += L"&gt;";
                else escaped += c;
            }
            out += escaped;
            continue;
        }
        if (p + 1 < n && xml[p + 1] == L'/') {
            const size_t close = xml.find(L'>', p);
            if (close == std::wstring::npos || open.empty()) return bad;
            // Blanks may stand between the name and the >, but not before the name, where they
            // make the comparison below fail.
            std::wstring name = xml.substr(p + 2, close - p - 2);
            while (!name.empty() && IsBlank(name.back())) name.pop_back();
            if (name != open.back()) return bad;
            out += startTagPending ? L"/>" : L"</" + name + L">";
            startTagPending = false;
            open.pop_back();
            // Closing the outer element empties the stack; from then on another start tag is
            // refused, while blanks may follow.
            if (open.empty()) rootDone = true;
            p = close + 1;
            continue;
        }
        if (rootDone) return bad;
        if (startTagPending) out += L">";
        ++p;
        size_t nameEnd = p;
        while (nameEnd < n && !IsBlank(xml[nameEnd]) && xml[nameEnd] != L'/' && xml[nameEnd] != L'>') ++nameEnd;
        const std::wstring name = xml.substr(p, nameEnd - p);
        if (name.empty()) return bad;
        out += L"<" + name;
        p = nameEnd;
        for (;;) {
            while (p < n && IsBlank(xml[p])) ++p;
            if (p >= n) return bad;
            if (xml[p] == L'>') {
                open.push_back(name);
                startTagPending = true;
                ++p;
                break;
            }
            if (xml[p] == L'/') {
                if (p + 1 >= n || xml[p + 1] != L'>') return bad;
                out += L"/>";
                startTagPending = false;
                // An element in the short form was never pushed, so an empty stack means it was
                // the outer one.
                if (open.empty()) rootDone = true;
                p += 2;
                break;
            }
            // What is left must be an attribute. Blanks before the = are trimmed; after it the
            // quote must follow at once, or the document counts as malformed.
            const size_t equals = xml.find(L'=', p);
            if (equals == std::wstring::npos || equals + 1 >= n) return bad;
            std::wstring attribute = xml.substr(p, equals - p);
            while (!attribute.empty() && IsBlank(attribute.back())) attribute.pop_back();
            const wchar_t quote = xml[equals + 1];
            if (quote != L'"' && quote != L'\'') return bad;
            p = equals + 2;
            std::wstring value;
            while (p < n && xml[p] != quote) {
                // XML allows no plain < in an attribute value, whereas > is accepted.
                if (xml[p] == L'<') return bad;
                if (xml[p] == L'&') {
                    ++p;
                    if (!ReadReference(xml, p, value)) return bad;
                } else {
                    value += xml[p++];
                }
            }
            if (p >= n) return bad;
            ++p;
            // Both kinds of quote become double ones and the value is escaped afresh, so x"y in
            // single quotes is written as x&quot;y in double ones. The order of attributes is
            // kept, so two documents that differ in it compare as different.
            out += L" " + attribute + L"=\"" + CanonicalAttribute(value) + L"\"";
        }
    }
    // Fails an empty input, which never completes an outer element, as well as one that ends
    // inside an element.
    if (!open.empty() || !rootDone) return bad;
    return out;
}
