// Random XML through the response reading of the creation worker (the
// datasheet listing) and of DatasheetCreateByType (the template list). The
// dialogs take every row and are then cancelled, so each input exercises
// the parse, the attribute reading and the dialog fill: the member must end
// with S_OK (cancelled) or a failure code, and never write the results.
#include "fuzz.h"

#include "support/cancellingdialogs.h"
#include "support/lightworkspace.h"

#include "core/scopedbstr.h"
#include "server/comobjectroot.h"
#include "tqcexplorerservices.h"

#include <string>

namespace {

const wchar_t* const kElements[] = {L"Datasheet", L"Template", L"Datasheets", L"Other", L"datasheet"};
const wchar_t* const kAttributes[] = {L"Status", L"DocumentId", L"ObjectId", L"TemplateId", L"Title", L"Name",
                                      L"Scoped", L"Type", L"Case", L"Revision"};
const wchar_t* const kValues[] = {L"0", L"1", L"2", L"-1", L"55", L"99999999999", L"abc", L"", L"&amp;", L"&lt;x&gt;",
                                  L" 7", L"1.5", L"0x10", L"&quot;"};

template <class T, size_t N>
const T& Pick(FuzzRandom& random, const T (&items)[N])
{
    return items[random() % N];
}

void AppendElement(FuzzRandom& random, std::wstring& xml, int depth)
{
    const std::wstring name = Pick(random, kElements);
    xml += L"<" + name;
    const int attributes = static_cast<int>(random() % 9);
    for (int i = 0; i < attributes; ++i) {
        xml += L" " + std::wstring(Pick(random, kAttributes)) + L"=\"" + Pick(random, kValues) + L"\"";
    }
    const int children = depth < 6 ? static_cast<int>(random() % 4) : 0;
    if (!children) {
        xml += L"/>";
        return;
    }
    xml += L">";
    for (int i = 0; i < children; ++i) AppendElement(random, xml, depth + 1);
    xml += L"</" + name + L">";
}

std::wstring RandomXml(FuzzRandom& random)
{
    std::wstring xml;
    AppendElement(random, xml, 0);
    switch (random() % 10) {
    case 0: xml.resize(random() % (xml.size() + 1)); break;      // cut short
    case 1: xml.insert(random() % (xml.size() + 1), L"<"); break; // not well-formed
    default: break;
    }
    return xml;
}

} // namespace

int FuzzResponses(FuzzRandom& random, long inputs)
{
    static CancellingDialogs dialogs;
    DWORD datasheetsCookie = 0;
    DWORD byTypeCookie = 0;
    CoRegisterClassObject(CLSID_SelectDatasheetsDlg, static_cast<IClassFactory*>(&dialogs), CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &datasheetsCookie);
    CoRegisterClassObject(CLSID_SelectDatasheetsByTypeDlg, static_cast<IClassFactory*>(&dialogs),
                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &byTypeCookie);
    int problems = 0;
    {
        LightWorkspace workspace;
        ComPtr<ITQCExplorerServices> services;
        CComObject<TQCExplorerServices>::CreateInstance(IID_ITQCExplorerServices,
                                                        reinterpret_cast<void**>(services.Receive()));
        TQCExplorerServices& worker = *static_cast<TQCExplorerServices*>(services.Get());
        SAFEARRAY* const untouched = reinterpret_cast<SAFEARRAY*>(0x1);
        for (long i = 0; i < inputs; ++i) {
            const std::wstring xml = RandomXml(random);
            SAFEARRAY* ids = untouched;
            SAFEARRAY* statuses = untouched;
            HRESULT hr;
            if (i % 2) {
                const ScopedBstr listing(xml.c_str());
                hr = worker.CreateDatasheetByObject(static_cast<IDispatch*>(&workspace), listing.Get(), -1, &ids,
                                                    &statuses);
            } else {
                workspace.call.response = xml;
                hr = services->DatasheetCreateByType(static_cast<IDispatch*>(&workspace), &ids);
            }
            // Every ending here is either the cancel (S_OK) or a failure,
            // and no ending before a choice writes a result.
            if ((hr != S_OK && SUCCEEDED(hr)) || ids != untouched || statuses != untouched) ++problems;
            ComPtr<IErrorInfo> error;
            GetErrorInfo(0, error.Receive());
        }
        if (workspace.refs != 0 || workspace.call.refs != 0) ++problems;
    }
    CoRevokeClassObject(datasheetsCookie);
    CoRevokeClassObject(byTypeCookie);
    return problems;
}
