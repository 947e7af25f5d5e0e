// GetObjectAttributes and SetObjectAttributes: attribute data of objects,
// read with a request written element by element and updated with the
// client's own XML.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/safearrays.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

namespace {

// One "CaseId" per usable case identifier, in array order; empty and
// unreadable elements give none.
void WriteCaseOrder(CRequestWriter& request, const CTextList& cases)
{
    request.StartElement(L"CaseOrder");
    for (ULONG position = 0; position < cases.Count(); ++position) {
        VARIANT caseId;
        ScopedVariant holder;
        if (cases.TextAt(position, caseId, holder)) request.AddValueElement(L"CaseId", caseId);
    }
    request.EndElement(L"CaseOrder");
}

} // namespace

STDMETHODIMP TQCExplorerServices::GetObjectAttributes(LONG nOID, BSTR bstrMultipleOIDs, VARIANT_BOOL bAllAttributes,
                                                      VARIANT_BOOL bIncludeAssociations, VARIANT_BOOL bIncludeSystem,
                                                      VARIANT_BOOL bIncludeDeprecated,
                                                      VARIANT_BOOL bForceAttributeView, BSTR bstrUnitSet,
                                                      BSTR bstrClassView, IDispatch* pWorkspace, BSTR bstrCaseName,
                                                      SAFEARRAY** vOrderedCaseIDs, BSTR bstrSpecificAttributes,
                                                      BSTR* bstrXMLAttributes)
{
    // The one activity named after the interface rather than the class:
    // callers' error handling matches this source text.
    return RunMember(L"ITQQExplorerServices::GetObjectAttributes", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            WriterServiceCall(activity, *this, pWorkspace, DataMethod::kGetObjectAttributes);
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(L"Attributes");
        // A null pointer, like a null array, is no case list at all.
        const CTextList cases(vOrderedCaseIDs ? *vOrderedCaseIDs : nullptr);
        const bool allCases = cases.Count() == 0;
        // A number, not a flag: the service reads it so.
        if (allCases) request.AddLongAttribute(L"AllCases", 1);
        request.AddLongAttribute(L"OID", nOID);
        request.AddTextAttribute(L"MultipleOIDs", bstrMultipleOIDs);
        request.AddBoolAttribute(L"AllAttributes", bAllAttributes);
        request.AddBoolAttribute(L"IncludeAssociations", bIncludeAssociations);
        request.AddBoolAttribute(L"IncludeSystem", bIncludeSystem);
        request.AddBoolAttribute(L"IncludeDeprecated", bIncludeDeprecated);
        request.AddBoolAttribute(L"ForceAttributeView", bForceAttributeView);
        request.AddTextAttribute(L"UnitSet", bstrUnitSet);
        request.AddTextAttribute(L"ClassView", bstrClassView);
        request.AddTextAttribute(L"CaseName", bstrCaseName);
        request.AddTextAttribute(L"SpecificAttributes", bstrSpecificAttributes);
        // The call object closes the open start tag itself.
        if (!allCases) WriteCaseOrder(request, cases);
        request.EndElement(L"Attributes");
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXMLAttributes));
    });
}

STDMETHODIMP TQCExplorerServices::SetObjectAttributes(BSTR bstrXMLAttributes, IDispatch* pWorkspace)
{
    return RunMember(L"TQCExplorerServices::SetObjectAttributes", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            WriterServiceCall(activity, *this, pWorkspace, DataMethod::kSetObjectAttributes);
        SetRequest(activity, spCall.Get(), bstrXMLAttributes);
        TQ_CHECK(activity, spCall->Execute(0));
    });
}
