// How the creation worker's cost grows with the listing: parse and dialog
// fill for 10^3 and 10^4 entries, with a datasheet dialog that cancels
// after the fill.
#include "benchmark.h"
#include "support/cancellingdialogs.h"
#include "support/lightworkspace.h"

#include "core/comptr.h"
#include "core/scopedbstr.h"
#include "tqcexplorerservices.h"

#include <string>

namespace {

// Alternates two kinds of entry by index: odd ones carry a DocumentId and Status 2, even ones an
// ObjectId, a TemplateId and Status 0. With 1000 entries that is 500 of each, so both kinds grow
// together with the listing.
ScopedBstr Listing(int entries)
{
    std::wstring xml = L"<Datasheets>";
    for (int i = 0; i < entries; ++i) {
        const std::wstring n = std::to_wstring(i);
        if (i % 2) {
            xml += L"<Datasheet Status=\"2\" DocumentId=\"" + n + L"\" Type=\"1\" Title=\"Sheet " + n +
                   L"\" Name=\"DS-" + n + L"\" Case=\"Design\" Revision=\"A\"/>";
        } else {
            xml += L"<Datasheet Status=\"0\" ObjectId=\"" + n + L"\" TemplateId=\"T" + n +
                   L"\" Type=\"1\" Title=\"Template " + n + L"\" Name=\"T-" + n + L"\" Scoped=\"1\"/>";
        }
    }
    xml += L"</Datasheets>";
    return ScopedBstr(xml.c_str());
}

} // namespace

TQ_BENCHMARK(worker_listing)
{
    // Static, so the class object handed to COM below outlives each call of this function.
    static CancellingDialogs dialog;
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_SelectDatasheetsDlg, static_cast<IClassFactory*>(&dialog),
                                     CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
        // Without the registration the worker would not get the cancelling dialog, so the
        // benchmark ends with no figure.
        return;
    }
    LightWorkspace workspace;
    ComPtr<ITQCExplorerServices> services = NewServices();
    TQCExplorerServices& worker = *static_cast<TQCExplorerServices*>(services.Get());
    const ScopedBstr small = Listing(1000);
    const ScopedBstr large = Listing(10000);
    auto run = [&](BSTR listing) {
        SAFEARRAY* ids = nullptr;
        SAFEARRAY* statuses = nullptr;
        worker.CreateDatasheetByObject(workspace.Dispatch(), listing, -1, &ids, &statuses);
    };
    // The listings differ by a factor of ten, 10000 entries against 1000: a cost linear in the
    // entries gives a ratio near 10, a quadratic one near 100.
    PrintScaling("worker-listing-10x", [&] { run(large.Get()); }, [&] { run(small.Get()); });
    CoRevokeClassObject(cookie);
}
