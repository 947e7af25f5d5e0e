// services.cpp: the member calls of ExplorerServices.
#include "services.h"

namespace {

// Splits at line feeds, drops one carriage return before each and leaves out empty lines. For
// "A\r\n\r\nB" the pieces are "A\r", "\r" and "B", which gives the two lines "A" and "B". Empty
// text gives no lines.
std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        // Steps over the line feed. After a last line without one, start ends up past the size and
        // the loop stops.
        start = end + 1;
    }
    return lines;
}

// The error object of the call that just failed on `services`, read the way
// every COM client reads it: only when the object says it reports rich
// errors for the interface.
void ReadErrorObject(ITQCExplorerServices* services, CallFailure& failure)
{
    Ref<ISupportErrorInfo> support;
    Ref<IErrorInfo> info;
    // The tests run from left to right, so the thread's error object is fetched only after the
    // library has vouched for it. The comparisons are with S_OK because S_FALSE, which counts as
    // success, means "no" here. On an early return the failure keeps its code but has no source or
    // lines.
    if (FAILED(services->QueryInterface(IID_ISupportErrorInfo, support.OutVoid())) ||
        support->InterfaceSupportsErrorInfo(IID_ITQCExplorerServices) != S_OK ||
        GetErrorInfo(0, info.Out()) != S_OK || !info) {
        return;
    }
    Bstr source, description;
    info->GetSource(source.Out());
    info->GetDescription(description.Out());
    failure.source = source.Text();
    failure.lines = SplitLines(description.Text());
}

// SAFEARRAY(VARIANT) of VT_I4, lower bound 0, for the folder content members.
SAFEARRAY* IdentifierVariants(const std::vector<long>& ids)
{
    // Null when memory runs out; the loop then does nothing and the caller gets the null to check.
    // An empty list gives a valid array without elements.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(ids.size()));
    for (LONG i = 0; array && i < static_cast<LONG>(ids.size()); ++i) {
        VARIANT value;
        VariantInit(&value);
        V_VT(&value) = VT_I4;
        V_I4(&value) = ids[static_cast<size_t>(i)];
        // The array stores its own copy of the value, and a VT_I4 variant owns nothing that would
        // need clearing.
        SafeArrayPutElement(array, &i, &value);
    }
    return array;
}

// The values of a one-dimensional array of 32-bit integers a member handed
// back. Statuses are declared SAFEARRAY(int) and arrive as VT_I4 or VT_INT.
std::vector<long> Integers(SAFEARRAY* array)
{
    std::vector<long> values;
    VARTYPE type = VT_EMPTY;
    // These starting bounds describe an empty range.
    LONG lower = 0, upper = -1;
    // A null array, more than one dimension or another element type gives an empty result, not an
    // error. The type must be checked before elements are read, because SafeArrayGetElement writes
    // as many bytes as an element has, and the target below is a 32-bit LONG.
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type)) ||
        (type != VT_I4 && type != VT_INT) || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper))) {
        return values;
    }
    // The upper bound is inclusive, so bounds 0 and 2 give three values. The lower bound is taken
    // from the array and need not be 0.
    for (LONG i = lower; i <= upper; ++i) {
        LONG value = 0;
        if (SUCCEEDED(SafeArrayGetElement(array, &i, &value))) values.push_back(value);
    }
    return values;
}

} // namespace

// The library reference is moved in, so the caller's own no longer holds it afterwards.
ExplorerServices::ExplorerServices(Ref<ITQCExplorerServices> services, IDispatch* workspace)
    : m_services(std::move(services)), m_workspace(workspace)
{
}

template <class Call>
bool ExplorerServices::Run(const wchar_t* member, Call&& call)
{
    WaitCursor wait;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const HRESULT hr = m_services ? call(m_services.Get()) : E_POINTER;
    QueryPerformanceCounter(&end);
    m_lastMember = member;
    m_lastMilliseconds = static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
    m_milliseconds[member] = m_lastMilliseconds;
    if (SUCCEEDED(hr)) return true;
    m_failure = CallFailure();
    m_failure.member = member;
    m_failure.hr = hr;
    if (m_services) ReadErrorObject(m_services.Get(), m_failure);
    return false;
}

bool ExplorerServices::Unreadable(const wchar_t* member)
{
    return LocalFailure(member, E_FAIL, L"The answer is not well-formed XML");
}

bool ExplorerServices::TooLarge(const wchar_t* member)
{
    return LocalFailure(member, E_OUTOFMEMORY, L"The answer is too large for the memory the explorer has");
}

bool ExplorerServices::LocalFailure(const wchar_t* member, HRESULT hr, const wchar_t* line)
{
    m_failure = CallFailure();
    m_failure.member = member;
    m_failure.hr = hr;
    m_failure.source = L"TQExplorer";
    m_failure.lines.push_back(line);
    return false;
}

double ExplorerServices::MillisecondsOf(const std::wstring& member) const
{
    const auto found = m_milliseconds.find(member);
    return found == m_milliseconds.end() ? -1 : found->second;
}

// --- Folders

bool ExplorerServices::GetSubFolders(long folderId, long depth, std::wstring& xml)
{
    // The pattern of the reading members: the answer goes into a local first and reaches the
    // caller's string only on success, so a failed call leaves that string unchanged.
    Bstr answer;
    if (!Run(L"GetSubFolders", [&](ITQCExplorerServices* s) { return s->GetSubFolders(m_workspace, folderId, depth, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::GetFolderContents(long folderId, const std::wstring& dataRequest, std::wstring& xml)
{
    // The member also takes a filter, which is fixed here and not offered to callers.
    Bstr request(dataRequest), noFilter(L""), answer;
    if (!Run(L"GetFolderContents", [&](ITQCExplorerServices* s) {
            return s->GetFolderContents(m_workspace, folderId, request.Get(), noFilter.Get(), answer.Out());
        })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::GetPipeContents(long folderId, const std::wstring& dataRequest, long pipeId, std::wstring& xml)
{
    Bstr request(dataRequest), answer;
    if (!Run(L"GetPipeContents", [&](ITQCExplorerServices* s) {
            return s->GetPipeContents(m_workspace, folderId, request.Get(), pipeId, answer.Out());
        })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::GetDocumentFolderContentDeep(long folderId, std::wstring& xml)
{
    Bstr answer;
    if (!Run(L"GetDocumentFolderContentDeep", [&](ITQCExplorerServices* s) {
            return s->GetDocumentFolderContentDeep(m_workspace, folderId, answer.Out());
        })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::GetFolderInfoForPbs(long folderId, std::wstring& xml)
{
    Bstr answer;
    if (!Run(L"GetFolderInfoForPbs", [&](ITQCExplorerServices* s) { return s->GetFolderInfoForPbs(m_workspace, folderId, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::CreateFolder(const std::wstring& folderClass, const std::wstring& name, long parentId, long& newId)
{
    Bstr classText(folderClass), nameText(name);
    // The interface writes through this local, so newId keeps its old value when the call fails.
    LONG id = 0;
    // The workspace comes after the parent here, while the folder reading members take it first.
    if (!Run(L"CreateFolder", [&](ITQCExplorerServices* s) { return s->CreateFolder(classText.Get(), nameText.Get(), parentId, m_workspace, &id); })) return false;
    newId = id;
    return true;
}

bool ExplorerServices::CanDeleteFolder(long folderId, std::wstring& xml)
{
    Bstr answer;
    // True means only that the question was answered; whether the folder can be deleted has to be
    // read from the XML.
    if (!Run(L"CanDeleteFolder", [&](ITQCExplorerServices* s) { return s->CanDeleteFolder(m_workspace, folderId, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::DeleteFolder(long folderId)
{
    return Run(L"DeleteFolder", [&](ITQCExplorerServices* s) { return s->DeleteFolder(m_workspace, folderId); });
}

bool ExplorerServices::AddFolderContent(long folderId, const std::vector<long>& objectIds)
{
    SafeArray ids(IdentifierVariants(objectIds));
    // Running a callable that just returns E_OUTOFMEMORY sends the failed allocation through the
    // usual path, so it is recorded under the member's name although the library was not called.
    if (!ids.Get()) return Run(L"AddFolderContent", [](ITQCExplorerServices*) { return E_OUTOFMEMORY; });
    return Run(L"AddFolderContent", [&](ITQCExplorerServices* s) { return s->AddFolderContent(m_workspace, folderId, ids.Get()); });
}

bool ExplorerServices::RemoveFolderContent(long folderId, const std::vector<long>& objectIds)
{
    SafeArray ids(IdentifierVariants(objectIds));
    // As when adding, an array that could not be made is reported as a failure of this member and
    // does not reach the library.
    if (!ids.Get()) return Run(L"RemoveFolderContent", [](ITQCExplorerServices*) { return E_OUTOFMEMORY; });
    return Run(L"RemoveFolderContent", [&](ITQCExplorerServices* s) { return s->RemoveFolderContent(m_workspace, folderId, ids.Get()); });
}

bool ExplorerServices::PasteFolderContents(const std::wstring& pasteXml)
{
    Bstr text(pasteXml);
    // The text comes before the workspace in this member, and there is no answer to read back.
    return Run(L"PasteFolderContents", [&](ITQCExplorerServices* s) { return s->PasteFolderContents(text.Get(), m_workspace); });
}

bool ExplorerServices::CreatePbsV2Container(const std::wstring& templateId, const std::wstring& name, long parentId, long& newId)
{
    // This member takes the parent's identifier as text, so 42 is passed as "42"; the new
    // identifier still comes back as a number.
    Bstr templateText(templateId), nameText(name), parentText(std::to_wstring(parentId));
    LONG id = 0;
    if (!Run(L"CreatePbsV2Container", [&](ITQCExplorerServices* s) {
            return s->CreatePbsV2Container(m_workspace, templateText.Get(), nameText.Get(), parentText.Get(), &id);
        })) return false;
    newId = id;
    return true;
}

bool ExplorerServices::LocateGraphicObject(long graphicId, std::wstring& xml)
{
    Bstr answer;
    if (!Run(L"LocateGraphicObject", [&](ITQCExplorerServices* s) { return s->LocateGraphicObject(m_workspace, graphicId, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

// --- Objects and attributes

bool ExplorerServices::GetUnitSets(std::wstring& xml)
{
    Bstr answer;
    if (!Run(L"GetUnitSets", [&](ITQCExplorerServices* s) { return s->GetUnitSets(m_workspace, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::GetObjectAttributes(long objectId, const std::wstring& unitSet, std::wstring& xml)
{
    // No case list: every case of the project, in the project's order.
    SafeArray noCases(SafeArrayCreateVector(VT_VARIANT, 0, 0));
    // The member wants the address of an array pointer, so it gets that of this local, while
    // noCases keeps the pointer it was made with.
    SAFEARRAY* cases = noCases.Get();
    Bstr empty(L""), unitSetText(unitSet), answer;
    if (!Run(L"GetObjectAttributes", [&](ITQCExplorerServices* s) {
            // Only the object, the unit set and the workspace vary; the flags and the other texts
            // are the same for each call. The single VARIANT_TRUE is the first of five flags, so
            // their order matters when one is changed.
            return s->GetObjectAttributes(objectId, empty.Get(), VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                                          VARIANT_FALSE, unitSetText.Get(), empty.Get(), m_workspace, empty.Get(), &cases,
                                          empty.Get(), answer.Out());
        })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::GetObjectProperties(long objectId, std::wstring& xml)
{
    Bstr answer;
    if (!Run(L"GetObjectProperties", [&](ITQCExplorerServices* s) { return s->GetObjectProperties(m_workspace, objectId, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::GetModifyViewAttrPriviledge(bool& allowed)
{
    VARIANT_BOOL answer = VARIANT_FALSE;
    if (!Run(L"GetModifyViewAttrPriviledge", [&](ITQCExplorerServices* s) { return s->GetModifyViewAttrPriviledge(m_workspace, &answer); })) return false;
    // Compared with VARIANT_FALSE because a true VARIANT_BOOL is -1, not 1. On failure allowed is
    // not touched.
    allowed = answer != VARIANT_FALSE;
    return true;
}

bool ExplorerServices::SetObjectAttributes(const std::wstring& xml)
{
    Bstr text(xml);
    // The text goes first and the workspace last here; the two members below take them the other
    // way round.
    return Run(L"SetObjectAttributes", [&](ITQCExplorerServices* s) { return s->SetObjectAttributes(text.Get(), m_workspace); });
}

bool ExplorerServices::AssertAttribute(const std::wstring& xml)
{
    Bstr text(xml);
    return Run(L"AssertAttribute", [&](ITQCExplorerServices* s) { return s->AssertAttribute(m_workspace, text.Get()); });
}

bool ExplorerServices::RemoveAttribute(const std::wstring& xml)
{
    Bstr text(xml);
    return Run(L"RemoveAttribute", [&](ITQCExplorerServices* s) { return s->RemoveAttribute(m_workspace, text.Get()); });
}

bool ExplorerServices::GetUnitOptions(long objectId, const std::wstring& caseName, const std::wstring& attribute,
                                      const std::wstring& unitSet, std::wstring& xml)
{
    Bstr caseText(caseName), attributeText(attribute), unitSetText(unitSet), answer;
    // Case, attribute and unit set are all strings, so the compiler would not notice if two of
    // them were swapped.
    if (!Run(L"GetUnitOptions", [&](ITQCExplorerServices* s) {
            return s->GetUnitOptions(m_workspace, objectId, caseText.Get(), attributeText.Get(), unitSetText.Get(), answer.Out());
        })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::SetAttributeToUnits(long objectId, const std::wstring& caseName, const std::wstring& attribute,
                                           const std::wstring& unitSet, const std::wstring& unit, std::wstring& newValue)
{
    Bstr caseText(caseName), attributeText(attribute), unitSetText(unitSet), unitText(unit), answer;
    if (!Run(L"SetAttributeToUnits", [&](ITQCExplorerServices* s) {
            return s->SetAttributeToUnits(m_workspace, objectId, caseText.Get(), attributeText.Get(), unitSetText.Get(),
                                          unitText.Get(), answer.Out());
        })) return false;
    // The text the member answers with, passed on unparsed; a failed call leaves newValue as it
    // was.
    newValue = answer.Text();
    return true;
}

// --- Datasheets

bool ExplorerServices::ListObjectDatasheets(long objectId, std::wstring& xml)
{
    Bstr answer;
    if (!Run(L"ListObjectDatasheets", [&](ITQCExplorerServices* s) { return s->ListObjectDatasheets(m_workspace, objectId, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::CreateDatasheetsByObject(long objectId, std::vector<long>& documentIds, std::vector<long>& statuses)
{
    SafeArray ids, states;
    if (!Run(L"CreateDatasheetsByObject", [&](ITQCExplorerServices* s) {
            return s->CreateDatasheetsByObject(m_workspace, objectId, ids.Out(), states.Out());
        })) return false;
    // The two arrays are read independently, and one that Integers cannot read comes back empty.
    // Nothing here makes their lengths equal, so compare them before pairing entries by index.
    documentIds = Integers(ids.Get());
    statuses = Integers(states.Get());
    return true;
}

bool ExplorerServices::DatasheetCreateByType(std::vector<long>& documentIds)
{
    SafeArray ids;
    if (!Run(L"DatasheetCreateByType", [&](ITQCExplorerServices* s) { return s->DatasheetCreateByType(m_workspace, ids.Out()); })) return false;
    // Replaces what the vector held, and gives an empty one when the array is null. This member
    // hands back no statuses.
    documentIds = Integers(ids.Get());
    return true;
}

// --- Enumerations

bool ExplorerServices::GetOpenEnumerations(std::wstring& xml)
{
    Bstr answer;
    // The flag is fixed to VARIANT_FALSE, so callers have no say in it.
    if (!Run(L"GetOpenEnumerations", [&](ITQCExplorerServices* s) { return s->GetOpenEnumerations(m_workspace, VARIANT_FALSE, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::AddOpenEnumerationOption(const std::wstring& enumeration, const std::wstring& option, std::wstring& xml)
{
    Bstr enumerationText(enumeration), optionText(option), answer;
    if (!Run(L"AddOpenEnumerationOption", [&](ITQCExplorerServices* s) {
            return s->AddOpenEnumerationOption(m_workspace, enumerationText.Get(), optionText.Get(), answer.Out());
        })) return false;
    // The caller gets the member's answer as text and has to parse it to learn what came of the
    // request.
    xml = answer.Text();
    return true;
}

bool ExplorerServices::ModifyOpenEnumerationOption(const std::wstring& enumeration, const std::wstring& original,
                                                   const std::wstring& replacement, std::wstring& xml)
{
    Bstr enumerationText(enumeration), originalText(original), replacementText(replacement), answer;
    if (!Run(L"ModifyOpenEnumerationOption", [&](ITQCExplorerServices* s) {
            // The present option goes before its replacement; both are strings, so a swap would
            // compile.
            return s->ModifyOpenEnumerationOption(m_workspace, enumerationText.Get(), originalText.Get(), replacementText.Get(), answer.Out());
        })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::QueryEnumerationOptionUsage(const std::wstring& enumeration, const std::wstring& option, std::wstring& xml)
{
    Bstr enumerationText(enumeration), optionText(option), answer;
    if (!Run(L"QueryEnumerationOptionUsage", [&](ITQCExplorerServices* s) {
            // Takes the same two names as adding an option, in the same order.
            return s->QueryEnumerationOptionUsage(m_workspace, enumerationText.Get(), optionText.Get(), answer.Out());
        })) return false;
    xml = answer.Text();
    return true;
}

// --- Workspace lists and hierarchies

bool ExplorerServices::GetObjectHierarchy(std::wstring& xml)
{
    Bstr answer;
    // This member and those below ask about the workspace as a whole, so they take no folder or
    // object identifier.
    if (!Run(L"GetObjectHierarchy", [&](ITQCExplorerServices* s) { return s->GetObjectHierarchy(m_workspace, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::GetDocumentHierarchy(std::wstring& xml)
{
    Bstr answer;
    if (!Run(L"GetDocumentHierarchy", [&](ITQCExplorerServices* s) { return s->GetDocumentHierarchy(m_workspace, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::GetUnreleasedData(std::wstring& xml)
{
    Bstr answer;
    if (!Run(L"GetUnreleasedData", [&](ITQCExplorerServices* s) { return s->GetUnreleasedData(m_workspace, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::GetUnretrievedData(std::wstring& xml)
{
    Bstr answer;
    if (!Run(L"GetUnretrievedData", [&](ITQCExplorerServices* s) { return s->GetUnretrievedData(m_workspace, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}

bool ExplorerServices::GetUnfiledObjects(std::wstring& xml)
{
    Bstr answer;
    // As with the other lists, true says that the call succeeded, not that the list has entries.
    if (!Run(L"GetUnfiledObjects", [&](ITQCExplorerServices* s) { return s->GetUnfiledObjects(m_workspace, answer.Out()); })) return false;
    xml = answer.Text();
    return true;
}
