// CreateDatasheetsByObject and its worker: the user chooses datasheets from a
// listing; existing documents are handed on, template entries are created in
// a chosen case, closed in the service and handed on; the identifiers and
// statuses of every document obtained go back to the caller.
#include "closing.h"
#include "datasheetarrays.h"
#include "responsedocument.h"
#include "runninginstance.h"
#include "selectionarray.h"

#include "../core/comerror.h"
#include "../core/memberframe.h"
#include "../tqcexplorerservices.h"

#include <new>

namespace {

// Both CreateDatasheetsByObject and its worker report under this one name, so the name alone does
// not tell which of them failed.
const wchar_t kActivity[] = L"TQCExplorerServices::CreateDatasheetByObject";
// Last argument of HandleDocument, the same for existing documents and for ones just created.
const LONG kHandOnMode = 120;

// One entry of the listing.
struct DocumentInfo
{
    // Stays -1 when the listing names no object. Filled only for entries with status 0.
    LONG objectId = -1;
    // Filled only for entries with a nonzero status; the default -1 makes IsExistingDocument
    // answer false.
    LONG documentId = -1;
    LONG type = 1;
    LONG status = 0;
    ScopedBstr templateId;
    ScopedBstr title;
    ScopedBstr name;
    ScopedBstr revision;
    ScopedBstr caseName;
    VARIANT_BOOL scoped = VARIANT_FALSE;

    // Goes by the identifier and not by the status: 0 and the default -1 both send a chosen entry
    // down the creation path.
    bool IsExistingDocument() const { return documentId > 0; }
};

// Moves the text by handing over its ownership: the source is emptied before the target takes the
// pointer, so exactly one of them frees it.
void Assign(ScopedBstr& to, ScopedBstr&& from)
{
    to.Reset(from.Release());
}

// Only VT_NULL counts as a missing attribute; a value of any other type, even an empty one, counts
// as present.
bool Present(const ScopedVariant& value)
{
    return value.Get().vt != VT_NULL;
}

// Reads one Datasheet element of the listing and offers it to the dialog.
DocumentInfo ReadAndOfferEntry(IXMLDOMNode* node, ISelectDatasheetsDlg* dialog)
{
    using namespace XmlRead;
    DocumentInfo info;
    // The status is read first because it decides below which attributes are read and which kind
    // of row the dialog gets.
    info.status = ToInteger(ElementAttribute(node, L"Status").Get());
    Assign(info.title, ToText(ElementAttribute(node, L"Title").Get()));
    Assign(info.name, ToText(ElementAttribute(node, L"Name").Get()));
    const ScopedVariant scoped = ElementAttribute(node, L"Scoped");
    // A missing Scoped attribute counts as scoped. So no attribute and the value 1 both give
    // VARIANT_TRUE, while 0 or any other number gives VARIANT_FALSE.
    info.scoped = !Present(scoped) || ToInteger(scoped.Get()) == 1 ? VARIANT_TRUE : VARIANT_FALSE;
    info.type = ToInteger(ElementAttribute(node, L"Type").Get());

    // Status 0 marks a template entry, for which no document exists yet, so it carries an object
    // and a template. Any other status describes a document, with its identifier, case and
    // revision. Attributes missing from the entry leave the defaults of DocumentInfo in place.
    if (info.status == 0) {
        const ScopedVariant objectId = ElementAttribute(node, L"ObjectId");
        if (Present(objectId)) info.objectId = ToIdentifier(objectId.Get());
        const ScopedVariant templateId = ElementAttribute(node, L"TemplateId");
        if (Present(templateId)) Assign(info.templateId, ToText(templateId.Get()));
        ComCheck(dialog->AddTemplateEntry(info.objectId, info.templateId.Get(), info.title.Get(), info.name.Get(),
                                          info.scoped, info.type));
    } else {
        const ScopedVariant documentId = ElementAttribute(node, L"DocumentId");
        if (Present(documentId)) info.documentId = ToIdentifier(documentId.Get());
        const ScopedVariant caseName = ElementAttribute(node, L"Case");
        if (Present(caseName)) Assign(info.caseName, ToText(caseName.Get()));
        const ScopedVariant revision = ElementAttribute(node, L"Revision");
        if (Present(revision)) Assign(info.revision, ToText(revision.Get()));
        ComCheck(dialog->AddDocumentEntry(info.status, info.documentId, info.title.Get(), info.name.Get(),
                                          info.caseName.Get(), info.revision.Get(), info.scoped, info.type));
    }
    // Each call adds one row to the dialog and returns one record. The worker stores the records
    // in the same order, and that is what lets a chosen row number serve as an index into its
    // list.
    return info;
}

// A new one-element array of VT_BSTR holding a copy of `text`.
ScopedSafeArray OneTextArray(BSTR text)
{
    ScopedSafeArray array;
    array.Reset(SafeArrayCreateVector(VT_BSTR, 0, 1));
    if (!array.Get()) throw std::bad_alloc();
    LONG index = 0;
    // SafeArrayPutElement stores its own copy of the text, so the caller keeps and frees the
    // original. For a null text nothing is stored and the element stays the null BSTR that the new
    // vector starts with.
    if (text && FAILED(SafeArrayPutElement(array.Get(), &index, text))) throw std::bad_alloc();
    return array;
}

// The documents obtained so far, in order, with their statuses.
class CGatheredDocuments
{
public:
    // The lists are paired by index: the status at index i belongs to the identifier at index i.
    // Always add to both.
    void Add(LONG documentId, LONG status)
    {
        m_ids.push_back(documentId);
        m_statuses.push_back(status);
    }
    bool Empty() const noexcept { return m_ids.empty(); }

    // Hands both lists to the caller as new arrays, once. Nothing is written
    // when the arrays cannot be made: false then (out of memory).
    bool WriteTo(SAFEARRAY** ids, SAFEARRAY** statuses) noexcept
    {
        if (m_written || Empty()) return true;
        try {
            ScopedSafeArray saIds = NewLongArray(m_ids);
            ScopedSafeArray saStatuses = NewLongArray(m_statuses);
            *ids = saIds.Release();
            *statuses = saStatuses.Release();
            m_written = true;
            return true;
        } catch (...) {
            return false;
        }
    }

    // All of them in one CloseDatasheets, whose outcome does not matter.
    void CloseAll(IDispatch* pWorkspace) noexcept
    {
        try {
            ScopedSafeArray saIds = NewLongArray(m_ids);
            ScopedSafeArray saStatuses = NewLongArray(m_statuses);
            CloseIgnoringOutcome(pWorkspace, saIds, saStatuses);
        } catch (...) {
        }
    }

    // One CloseDatasheets whose answer and outcome are not looked at, whatever
    // the service answered; its error object must not be taken for a later
    // call's. Answers E_OUTOFMEMORY only when the library itself ran out of
    // memory closing (its error object then stays on the thread): that is no
    // outcome of the service to ignore. Otherwise S_OK.
    static HRESULT CloseIgnoringOutcome(IDispatch* pWorkspace, ScopedSafeArray& ids, ScopedSafeArray& statuses) noexcept
    {
        SAFEARRAY* pIds = ids.Get();
        SAFEARRAY* pStatuses = statuses.Get();
        ScopedBstr xmlIgnore;
        bool exhausted = false;
        const HRESULT hr = CloseDatasheetsNotingExhaustion(pWorkspace, &pIds, &pStatuses, xmlIgnore.Receive(), exhausted);
        if (exhausted) return E_OUTOFMEMORY;
        if (FAILED(hr)) SetErrorInfo(0, nullptr);
        return S_OK;
    }

private:
    std::vector<LONG> m_ids;
    std::vector<LONG> m_statuses;
    bool m_written = false;
};

} // namespace

// Fetches the listing for the object and leaves the dialog and the creation to the worker. The
// same objOid goes to both steps, so when it is 0 or more, new datasheets are created for it and
// not for the object an entry names. A failed listing ends the member before a dialog opens.
STDMETHODIMP TQCExplorerServices::CreateDatasheetsByObject(IDispatch* pWorkspace, LONG objOid,
                                                           SAFEARRAY** datasheetsOIds, SAFEARRAY** datasheetsStatuses)
{
    return RunMember(kActivity, [&](CActivity& activity) {
        ITQCExplorerServices* self = this;
        ScopedBstr bsXmlDatasheetList;
        TQ_CHECK(activity, self->ListObjectDatasheets(pWorkspace, objOid, bsXmlDatasheetList.Receive()));
        TQ_CHECK(activity, CreateDatasheetByObject(pWorkspace, bsXmlDatasheetList.Get(), objOid, datasheetsOIds,
                                                   datasheetsStatuses));
    });
}

HRESULT STDMETHODCALLTYPE TQCExplorerServices::CreateDatasheetByObject(IDispatch* pWorkspace, BSTR bstrDatasheets,
                                                                       LONG objOid, SAFEARRAY** datasheetsOIds,
                                                                       SAFEARRAY** datasheetsStatuses)
{
    if (!ReadyToThrow()) return E_OUTOFMEMORY;
    CActivity activity;
    activity.Begin(kActivity, 1);
    CGatheredDocuments created;
    // The frame of RunProtected, except that documents gathered before a
    // failure of our own are closed in the service first.
    try {
        activity.CheckPointer(datasheetsOIds);
        activity.CheckPointer(datasheetsStatuses);

        ComPtr<ISelectDatasheetsDlg> spDlg;
        TQ_CHECK(activity, CreateRunningInstance(CLSID_SelectDatasheetsDlg, IID_ISelectDatasheetsDlg, spDlg));
        ComPtr<IXMLDOMDocument2> spDoc = NewResponseDocument(activity);
        XmlRead::Load(spDoc.Get(), bstrDatasheets);
        ComPtr<IXMLDOMElement> spRoot = XmlRead::Root(spDoc.Get());
        // Still a success here: a listing that does not parse ends quietly.
        if (!spRoot) activity.FailWithCurrent(L"Can't get XML documentElement");

        std::vector<DocumentInfo> documentInfoList;
        ComPtr<IXMLDOMNodeList> spEntries = XmlRead::SelectNodes(spRoot.Get(), L"//Datasheet");
        for (ComPtr<IXMLDOMNode> spEntry = XmlRead::NextNode(spEntries.Get()); spEntry;
             spEntry = XmlRead::NextNode(spEntries.Get())) {
            documentInfoList.push_back(ReadAndOfferEntry(spEntry.Get(), spDlg.Get()));
        }

        VARIANT_BOOL confirmed = VARIANT_FALSE;
        ComCheck(spDlg->ShowModal(nullptr, &confirmed));
        if (confirmed == VARIANT_FALSE) activity.FailWithCurrent();

        SAFEARRAY* rows = nullptr;
        ComCheck(spDlg->GetSelection(&rows));
        const CSelection selection(rows, VT_I4, L"SelectDatasheetsDlg selection");
        const ArrayBounds bounds = selection.Bounds();
        if (bounds.Count() == 0) activity.Fail(0, L"Nothing selected");

        ITQCExplorerServices* self = this;
        for (ULONG step = 0; step < bounds.Count(); ++step) {
            const LONGLONG index = bounds.IndexAt(step);
            // The dialog's VT_I4 elements, read as their 32 bits.
            const LONG position = static_cast<LONG>(selection.At(index));
            if (position < 0 || static_cast<size_t>(position) >= documentInfoList.size()) {
                activity.Fail(E_INVALIDARG,
                              L"%ls: the chosen row %ld at index %lld is not a row of the datasheet list (%llu rows)",
                              selection.Name().Text(), position, index,
                              static_cast<unsigned long long>(documentInfoList.size()));
            }
            const DocumentInfo& info = documentInfoList[static_cast<size_t>(position)];
            if (info.IsExistingDocument()) {
                created.Add(info.documentId, info.status);
                HandleDocument(pWorkspace, info.documentId, info.status, kHandOnMode);
                continue;
            }

            const LONG objectId = objOid >= 0 ? objOid : info.objectId;
            const std::vector<LONG> arrSelectedOids{objectId};
            std::vector<LONG> arrCaseIds;
            std::vector<ScopedBstr> arrCaseNames;
            if (!ChooseCase(pWorkspace, arrSelectedOids, arrCaseIds, arrCaseNames)) continue;

            ScopedSafeArray saObjects = NewLongArray(arrSelectedOids);
            ScopedSafeArray saTemplates = OneTextArray(info.templateId.Get());
            VARIANT_BOOL bCreateAsBuilt = VARIANT_FALSE;
            ComCheck(spDlg->GetCreateAsBuilt(&bCreateAsBuilt));
            SAFEARRAY* pObjects = saObjects.Get();
            SAFEARRAY* pTemplates = saTemplates.Get();
            ScopedBstr bsXmlDatasheetInfo;
            TQ_CHECK(activity, self->CreateDatasheets(pWorkspace, &pObjects, &pTemplates, arrCaseIds.front(),
                                                      bCreateAsBuilt, bsXmlDatasheetInfo.Receive()));

            XmlRead::Load(spDoc.Get(), bsXmlDatasheetInfo.Get());
            ComPtr<IXMLDOMNodeList> spNew = XmlRead::SelectNodes(XmlRead::Root(spDoc.Get()).Get(), L"//Datasheet");
            const LONG length = XmlRead::Length(spNew.Get());
            for (LONG i = 0; i < length; ++i) {
                ComPtr<IXMLDOMNode> spDatasheet = XmlRead::NextNode(spNew.Get());
                const LONG documentId = XmlRead::ToIdentifier(XmlRead::ElementAttribute(spDatasheet.Get(), L"DocumentId").Get());
                const LONG status = XmlRead::ToInteger(XmlRead::ElementAttribute(spDatasheet.Get(), L"Status").Get());
                created.Add(documentId, status);
                ScopedSafeArray saId = NewLongArray({documentId});
                ScopedSafeArray saStatus = NewLongArray({status});
                // The close's outcome is not the worker's: only running out of
                // memory in the library stops the worker here, and a close that
                // went through leaves the outcome of the creation as it is.
                const HRESULT closing = CGatheredDocuments::CloseIgnoringOutcome(pWorkspace, saId, saStatus);
                if (FAILED(closing)) TQ_CHECK(activity, closing);
                HandleDocument(pWorkspace, documentId, status, kHandOnMode);
            }
        }
    } catch (TQComException& exception) {
        if (!created.Empty()) {
            created.WriteTo(datasheetsOIds, datasheetsStatuses);
            created.CloseAll(pWorkspace);
        }
        if (FAILED(exception.hr)) activity.OnTQComException(TQ_HERE, exception);
    } catch (const _com_error& error) {
        activity.OnComError(TQ_HERE, error);
    } catch (...) {
        activity.OnOtherException(TQ_HERE);
    }
    if (!created.WriteTo(datasheetsOIds, datasheetsStatuses) && !activity.Failed()) {
        // The documents were made and handed on, but the caller cannot be
        // told which: that is no success.
        activity.ReleaseErrorInfo();
        SetErrorInfo(0, nullptr);
        activity.SetOutcome(E_OUTOFMEMORY);
    }
    return activity.Result();
}
