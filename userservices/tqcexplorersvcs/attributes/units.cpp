// GetUnitOptions and SetAttributeToUnits: the unit options of one attribute,
// and putting the attribute into one of them.
#include "../core/dataservicecall.h"
#include "../core/memberframe.h"
#include "../core/requestformat.h"
#include "../core/servicenames.h"
#include "../tqcexplorerservices.h"

STDMETHODIMP TQCExplorerServices::GetUnitOptions(IDispatch* pWorkspace, LONG lOID, BSTR bstrCase, BSTR AttribName,
                                                 BSTR bstrUnitSet, BSTR* bstrXmlOptions)
{
    return RunMember(L"TQCExplorerServices::GetUnitOptions", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kExplorer, DataMethod::kGetUnitOptions);
        // The arguments fill the placeholders strictly in order. OID 12, case "C1", attribute
        // "Speed" and unit set "SI" give a UnitOptions element with OID="12" Case="C1"
        // AttrName="Speed" SetName="SI". The cast matches %d, which takes an int where LONG is a
        // long; both are 32 bits on Windows, so no value is lost.
        const ScopedBstr bstrCommand =
            FixedBufferRequest(L"<UnitOptions OID=\"%d\" Case=\"%s\" AttrName=\"%s\" SetName=\"%s\" />",
                               static_cast<int>(lOID), bstrCase, AttribName, bstrUnitSet);
        SetRequest(activity, spCall.Get(), bstrCommand.Get());
        // bstrCommand lives until the lambda ends, so the request text outlasts this call.
        TQ_CHECK(activity, spCall->Execute(0));
        TQ_CHECK(activity, spCall->GetResponseXml(bstrXmlOptions));
    });
}

// The service method is "SetAttribUnits" and its request element
// "SetAttributeUnits": both are the service's own names.
STDMETHODIMP TQCExplorerServices::SetAttributeToUnits(IDispatch* pWorkspace, LONG lOID, BSTR bstrCase, BSTR AttribName,
                                                      BSTR bstrUnitSet, BSTR bstrUnitOption, BSTR* vaNewValue)
{
    return RunMember(L"TQCExplorerServices::SetAttributeToUnits", [&](CActivity& activity) {
        ComPtr<IDataServiceCall> spCall =
            DirectServiceCall(activity, pWorkspace, DataServer::kExplorer, DataMethod::kSetAttribUnits);
        // Five values for five placeholders, with the chosen option last; swapping two of the
        // strings would still compile and address another case, attribute or set.
        const ScopedBstr bstrCommand = FixedBufferRequest(
            L"<SetAttributeUnits OID=\"%d\" Case=\"%s\" AttrName=\"%s\" SetName=\"%s\" Option=\"%s\" />",
            static_cast<int>(lOID), bstrCase, AttribName, bstrUnitSet, bstrUnitOption);
        SetRequest(activity, spCall.Get(), bstrCommand.Get());
        TQ_CHECK(activity, spCall->Execute(0));
        // The service's answer to the change is passed back as it came, without being parsed into
        // a value.
        TQ_CHECK(activity, spCall->GetResponseXml(vaNewValue));
    });
}
