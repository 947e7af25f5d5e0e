// GetAttributeProperties: the properties of one attribute of one object, with
// an optional class view that may arrive as any variant.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/scopedvariant.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

namespace {

// The class view as text in `converted`, or null when none was given. Only
// these exact type tags mean "none": a reference to one of them is converted
// like any other value, and a value that does not convert ends the member.
const wchar_t* ClassViewText(CActivity& activity, const VARIANT& vClassViewName, ScopedVariant& converted)
{
    if (vClassViewName.vt == VT_EMPTY || vClassViewName.vt == VT_NULL || vClassViewName.vt == VT_ERROR) {
        return nullptr;
    }
    TQ_CHECK(activity, VariantChangeType(converted.Receive(), const_cast<VARIANT*>(&vClassViewName), 0, VT_BSTR));
    return converted.Get().bstrVal;
}

} // namespace

STDMETHODIMP TQCExplorerServices::GetAttributeProperties(IDispatch* pWorkspace, LONG lOID, BSTR bstrAttributeName,
                                                         BSTR bstrCaseName, LONG lIndex, BSTR bstrUnitSetName,
                                                         VARIANT vClassViewName, BSTR* bstrProperties)
{
    return RunMember(L"TQCExplorerServices::GetAttributeProperties", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            WriterServiceCall(activity, *this, pWorkspace, DataMethod::kGetAttributeProperties);
        ScopedVariant converted;
        const wchar_t* classView = ClassViewText(activity, vClassViewName, converted);
        CRequestWriter request(activity, spCall.Get());
        request.StartElement(L"GetAttributeProperties");
        request.AddLongAttribute(L"OID", lOID);
        request.AddTextAttribute(L"Name", bstrAttributeName);
        request.AddTextAttribute(L"CaseName", bstrCaseName);
        request.AddTextAttribute(L"UnitSetName", bstrUnitSetName);
        request.AddLongAttribute(L"Index", lIndex);
        request.AddTextAttribute(L"ClassView", classView);
        request.EndElement(L"GetAttributeProperties");
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrProperties));
    });
}
