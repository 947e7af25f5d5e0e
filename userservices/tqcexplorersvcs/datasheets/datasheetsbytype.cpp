// DatasheetCreateByType: the user chooses datasheet templates; the datasheet
// entries listed for them go to the creation worker with no object of their
// own, so each template entry is created for the object it names. Only the
// document identifiers go back.
#include "datasheetarrays.h"
#include "responsedocument.h"
#include "runninginstance.h"
#include "selectionarray.h"

#include "../core/comerror.h"
#include "../core/memberframe.h"
#include "../tqcexplorerservices.h"

#include <new>

STDMETHODIMP TQCExplorerServices::DatasheetCreateByType(IDispatch* pWorkspace, SAFEARRAY** datasheetsOIds)
{
    return RunMember(L"TQCExplorerServices::DatasheetCreateByType", [&](CActivity& activity) {
        ITQCExplorerServices* self = this;
        ComPtr<ISelectDatasheetsByTypeDlg> spDlg;
        TQ_CHECK(activity,
                 CreateRunningInstance(CLSID_SelectDatasheetsByTypeDlg, IID_ISelectDatasheetsByTypeDlg, spDlg));
        ScopedBstr bsTemplatesXml;
        TQ_CHECK(activity, self->ListDatasheetTemplates(pWorkspace, bsTemplatesXml.Receive()));

        ComPtr<IXMLDOMDocument2> spDoc = NewResponseDocument(activity);
        XmlRead::Load(spDoc.Get(), bsTemplatesXml.Get());
        std::vector<ScopedBstr> templateIds;
        // A list that does not parse is no failure: the dialog opens empty.
        if (ComPtr<IXMLDOMElement> spRoot = XmlRead::Root(spDoc.Get())) {
            ComPtr<IXMLDOMNodeList> spTemplates = XmlRead::SelectNodes(spRoot.Get(), L"//Template");
            for (LONG i = 0; i < XmlRead::Length(spTemplates.Get()); ++i) {
                ComPtr<IXMLDOMNode> spTemplate = XmlRead::Item(spTemplates.Get(), i);
                templateIds.push_back(XmlRead::ToText(XmlRead::MappedAttribute(spTemplate.Get(), L"TemplateId").Get()));
                ScopedBstr bstrName = XmlRead::ToText(XmlRead::MappedAttribute(spTemplate.Get(), L"Name").Get());
                ComCheck(spDlg->AddTemplate(bstrName.Get()));
            }
        }

        VARIANT_BOOL confirmed = VARIANT_FALSE;
        ComCheck(spDlg->ShowModal(&confirmed));
        if (confirmed == VARIANT_FALSE) return;

        SAFEARRAY* rows = nullptr;
        TQ_CHECK(activity, ComCheck(spDlg->GetSelection(&rows)));
        const CSelection selection(rows, VT_UI4, L"SelectDatasheetsByTypeDlg selection");
        const ArrayBounds bounds = selection.Bounds();

        // Index j of the selection fills index j of the new array; a store
        // outside it, or of a null identifier, is left out.
        ScopedSafeArray selectedTemplateIds;
        selectedTemplateIds.Reset(SafeArrayCreateVector(VT_BSTR, 0, bounds.Count()));
        if (!selectedTemplateIds.Get()) throw std::bad_alloc();
        for (ULONG step = 0; step < bounds.Count(); ++step) {
            const LONGLONG j = bounds.IndexAt(step);
            const ULONG position = selection.At(j);
            if (position >= templateIds.size()) {
                activity.Fail(E_INVALIDARG,
                              L"%ls: the chosen row %lu at index %lld is not a row of the template list (%llu rows)",
                              selection.Name().Text(), position, j,
                              static_cast<unsigned long long>(templateIds.size()));
            }
            BSTR templateId = templateIds[position].Get();
            // An index beyond LONG's range lies outside the new array too.
            LONG store = static_cast<LONG>(j);
            if (templateId && store == j) SafeArrayPutElement(selectedTemplateIds.Get(), &store, templateId);
        }

        ScopedBstr bsXmlDatasheetsByTemplate;
        SAFEARRAY* pSelected = selectedTemplateIds.Get();
        TQ_CHECK(activity, self->ListDatasheetsByTemplate(pWorkspace, &pSelected, bsXmlDatasheetsByTemplate.Receive()));

        // Owned before the outcome is looked at: the worker may hand it out
        // and still fail.
        ScopedSafeArray pDatasheetsStatuses;
        const HRESULT hr = CreateDatasheetByObject(pWorkspace, bsXmlDatasheetsByTemplate.Get(), -1, datasheetsOIds,
                                                   pDatasheetsStatuses.Receive());
        TQ_CHECK(activity, hr);
        if (pDatasheetsStatuses.Get()) {
            TakeOverArray(pDatasheetsStatuses.Release(), VT_I4, L"datasheetsStatuses of CreateDatasheetByObject");
        }
    });
}
