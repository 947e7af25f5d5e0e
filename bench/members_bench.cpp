// The frame cost of members that write requests, their heap allocations,
// and how their cost grows with the size of the caller's lists.
#include "barecalls.h"
#include "benchmark.h"
#include "support/lightworkspace.h"

#include "core/comptr.h"
#include "core/requestformat.h"
#include "core/scopedbstr.h"
#include "core/servicenames.h"
#include "tqcexplorerservices.h"

#include <vector>

namespace {

// Builds a one-dimensional array of `count` numeric strings starting at 1000: a count of 3 gives
// "1000", "1001", "1002". The array owns its strings, so the caller's SafeArrayDestroy frees them
// too.
SAFEARRAY* TextArray(ULONG count)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, count);
    BSTR* texts = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&texts));
    for (ULONG i = 0; i < count; ++i) texts[i] = SysAllocString(std::to_wstring(1000 + i).c_str());
    SafeArrayUnaccessData(array);
    return array;
}

// Fills the array with 1, 2, 3 and so on. The values are written through a LONG pointer, so a
// `type` other than the default must also have elements of four bytes.
SAFEARRAY* LongArray(ULONG count, VARTYPE type = VT_I4)
{
    SAFEARRAY* array = SafeArrayCreateVector(type, 0, count);
    LONG* values = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&values));
    for (ULONG i = 0; i < count; ++i) values[i] = static_cast<LONG>(i + 1);
    SafeArrayUnaccessData(array);
    return array;
}

SAFEARRAY* VariantArray(ULONG count)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, count);
    VARIANT* values = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&values));
    // Only the type and value are set because SafeArrayCreateVector hands back zeroed elements. A
    // VT_I4 owns nothing, so destroying the array has no contents to release.
    for (ULONG i = 0; i < count; ++i) {
        values[i].vt = VT_I4;
        values[i].lVal = static_cast<LONG>(i + 1);
    }
    SafeArrayUnaccessData(array);
    return array;
}

// Makes one call with object 42 and the given case list, the remaining arguments being fixed. The
// member receives the address of this function's own copy of `cases`, and the array stays with the
// caller, which can pass it again in the next iteration.
HRESULT CallGetObjectAttributes(ITQCExplorerServices* services, IDispatch* workspace, SAFEARRAY* cases)
{
    BSTR result = nullptr;
    const HRESULT hr = services->GetObjectAttributes(42, nullptr, -1, 0, 0, 0, 0, nullptr, nullptr, workspace,
                                                     nullptr, &cases, nullptr, &result);
    SysFreeString(result);
    return hr;
}

void AddNamed(IDataServiceCall* call, const wchar_t* name, VARIANT value)
{
    BSTR bstrName = SysAllocString(name);
    call->AddAttribute(bstrName, value);
    SysFreeString(bstrName);
}

// The writer calls GetObjectAttributes must make, with the same fresh texts
// for names and values, and nothing around them.
void BareObjectAttributes(IDispatch* pWorkspace, BSTR defaultServer, SAFEARRAY* cases)
{
    // These opening steps repeat those of BareDirectCalls, which cannot be used here: it runs its
    // callback only after Execute, while the writer calls below have to come between SetMethod and
    // Execute.
    IWorkspace* workspace = nullptr;
    pWorkspace->QueryInterface(IID_IWorkspace, reinterpret_cast<void**>(&workspace));
    IDataServiceCall* call = nullptr;
    workspace->CreateServiceCall(&call);
    call->Initialize(0);
    // The server name comes ready made from the caller, so the baseline spends no allocation on
    // it, unlike the method and element names.
    call->SetServer(defaultServer);
    BSTR method = SysAllocString(L"GetObjectAttributes");
    call->SetMethod(method);
    BSTR root = SysAllocString(L"Attributes");
    call->StartElement(root);
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = 42;
    AddNamed(call, L"OID", number);
    VARIANT text;
    // A null BSTR counts as an empty string, so this one VARIANT serves MultipleOIDs and the four
    // text attributes below and needs no freeing.
    text.vt = VT_BSTR;
    text.bstrVal = nullptr;
    AddNamed(call, L"MultipleOIDs", text);
    VARIANT flag;
    flag.vt = VT_BOOL;
    flag.boolVal = VARIANT_TRUE;
    const wchar_t* flags[] = {L"AllAttributes", L"IncludeAssociations", L"IncludeSystem", L"IncludeDeprecated",
                              L"ForceAttributeView"};
    for (const wchar_t* name : flags) AddNamed(call, name, flag);
    const wchar_t* texts[] = {L"UnitSet", L"ClassView", L"CaseName", L"SpecificAttributes"};
    for (const wchar_t* name : texts) AddNamed(call, name, text);
    BSTR order = SysAllocString(L"CaseOrder");
    // The root's attributes are all added before this child opens; one added later would follow
    // the start of CaseOrder. The two names stay allocated until their EndElement calls, which
    // close the inner element first.
    call->StartElement(order);
    // The lock keeps the element data in place while `pvData` is read directly. It has to be
    // released again, since SafeArrayDestroy refuses a locked array.
    SafeArrayLock(cases);
    BSTR* ids = static_cast<BSTR*>(cases->pvData);
    for (ULONG i = 0; i < cases->rgsabound[0].cElements; ++i) {
        BSTR name = SysAllocString(L"CaseId");
        VARIANT id;
        id.vt = VT_BSTR;
        // The VARIANT borrows the array's string, so only the element name is freed in each round.
        // Clearing `id` here would free a string the array still owns and the next iteration
        // reads.
        id.bstrVal = ids[i];
        call->AddValueElement(name, id);
        SysFreeString(name);
    }
    SafeArrayUnlock(cases);
    call->EndElement(order);
    call->EndElement(root);
    call->Execute(0);
    BSTR result = nullptr;
    call->GetResponseXml(&result);
    SysFreeString(result);
    SysFreeString(order);
    SysFreeString(root);
    SysFreeString(method);
    call->Release();
    workspace->Release();
}

} // namespace

TQ_BENCHMARK(frame_getobjectattributes)
{
    LightWorkspace workspace;
    workspace.call.response = L"<R/>";
    ComPtr<ITQCExplorerServices> services = NewServices();
    // The list and the server name are made once, outside the timed loops, and both loops read the
    // same ten cases, "1000" to "1009". Their setup therefore weighs on neither side of the ratio.
    SAFEARRAY* cases = TextArray(10);
    ScopedBstr defaultServer(DataServer::kExplorer);
    const PairTiming timing = MeasurePair([&] { CallGetObjectAttributes(services.Get(), workspace.Dispatch(), cases); },
                                          [&] { BareObjectAttributes(workspace.Dispatch(), defaultServer.Get(), cases); },
                                          50000);
    PrintRatio("frame-getobjectattributes", timing.measured, timing.baseline, 1.10);
    SafeArrayDestroy(cases);
}

TQ_BENCHMARK(frame_getunitoptions)
{
    LightWorkspace workspace;
    workspace.call.response = L"<R/>";
    ComPtr<ITQCExplorerServices> services = NewServices();
    ScopedBstr caseName(L"Design");
    ScopedBstr attribute(L"Pressure");
    ScopedBstr unitSet(L"SI");
    // This is the template of the formatting measurement below, filled in with 42 and the three
    // texts above. A change to either has to be made in both, or the formatting is compared with a
    // copy of a different length.
    ScopedBstr preformatted(L"<UnitOptions OID=\"42\" Case=\"Design\" AttrName=\"Pressure\" SetName=\"SI\" />");
    auto member = [&] {
        BSTR result = nullptr;
        services->GetUnitOptions(workspace.Dispatch(), 42, caseName.Get(), attribute.Get(), unitSet.Get(), &result);
        SysFreeString(result);
    };
    // The bare calls, handing over `request` as the request text.
    auto bareWith = [&](BSTR request) {
        BareDirectCalls(workspace.Dispatch(), L"GetUnitOptions", request, [](IDataServiceCall* call) {
            BSTR result = nullptr;
            call->GetResponseXml(&result);
            SysFreeString(result);
        });
    };
    auto bare = [&] { bareWith(preformatted.Get()); };
    // The member must copy its request into a new BSTR, which the bare calls
    // with a preformatted request do not: the member is judged against the
    // bare calls that make that copy too.
    auto bareWithCopy = [&] {
        ScopedBstr request(preformatted.Get());
        bareWith(request.Get());
    };
    // The order fixes the indices: 0 is the member, 1 the bare calls with the copy, 2 the bare
    // calls without it. With medians of 1.2, 1.1 and 1.0 microseconds the first figure prints 1.2,
    // while the one with the target prints about 1.09, within 1.15.
    const std::vector<double> timing = MeasureAlternating({member, bareWithCopy, bare}, 100000);
    PrintJudgedBy("frame-getunitoptions", timing[0], timing[2], "getunitoptions-per-bare-with-copy");
    PrintRatio("getunitoptions-per-bare-with-copy", timing[0], timing[1], 1.15);

    // Not targets: what the copy adds to the bare calls, and the formatting
    // of the template on its own.
    PrintBreakdown("getunitoptions-with-request-copy", timing[1], timing[2]);
    // Each side creates and frees one BSTR per iteration, so the ratio shows what filling in the
    // template costs beyond a plain copy.
    const PairTiming formatted = MeasurePair(
        [&] {
            ScopedBstr request = FixedBufferRequest(L"<UnitOptions OID=\"%d\" Case=\"%s\" AttrName=\"%s\" SetName=\"%s\" />",
                                                    42, caseName.Get(), attribute.Get(), unitSet.Get());
        },
        [&] { ScopedBstr request(preformatted.Get()); }, 100000);
    PrintBreakdown("getunitoptions-formatting-per-copy", formatted.measured, formatted.baseline);

    long long before = AllocationCount();
    // The counter sees operator new only, not the BSTRs. The division is whole, so a few stray
    // allocations vanish: 999 over the 1000 calls still print 0, while one in every call prints 1.
    for (int i = 0; i < 1000; ++i) member();
    PrintAllocations("getunitoptions", (AllocationCount() - before) / 1000, 0);

    before = AllocationCount();
    for (int i = 0; i < 1000; ++i) {
        BSTR result = nullptr;
        services->GetFolderInfoForPbs(workspace.Dispatch(), 42, &result);
        SysFreeString(result);
    }
    PrintAllocations("getfolderinfoforpbs", (AllocationCount() - before) / 1000, 0);
}

TQ_BENCHMARK(scaling)
{
    LightWorkspace workspace;
    workspace.call.response = L"<R/>";
    ComPtr<ITQCExplorerServices> services = NewServices();

    {
        // The lists are built before timing starts. PrintScaling takes the larger load first; for
        // cost that grows linearly the ratio is near 10, with fixed costs pulling it lower, while
        // quadratic growth would push it towards 100.
        SAFEARRAY* small = VariantArray(10000);
        SAFEARRAY* large = VariantArray(100000);
        PrintScaling("addfoldercontent-10x", [&] { services->AddFolderContent(workspace.Dispatch(), 7, large); },
                     [&] { services->AddFolderContent(workspace.Dispatch(), 7, small); });
        SafeArrayDestroy(small);
        SafeArrayDestroy(large);
    }
    {
        // Both lists grow together, so every object still has one template at either size and the
        // work is tenfold, not a hundredfold.
        SAFEARRAY* objects1 = LongArray(1000);
        SAFEARRAY* templates1 = TextArray(1000);
        SAFEARRAY* objects10 = LongArray(10000);
        SAFEARRAY* templates10 = TextArray(10000);
        // The pointers are taken by value because the member wants their addresses; it gets those
        // of the lambda's copies, and the outer variables remain as they were for
        // SafeArrayDestroy.
        auto create = [&](SAFEARRAY* objects, SAFEARRAY* templates) {
            BSTR result = nullptr;
            services->CreateDatasheets(workspace.Dispatch(), &objects, &templates, 1, 0, &result);
            SysFreeString(result);
        };
        PrintScaling("createdatasheets-10x", [&] { create(objects10, templates10); },
                     [&] { create(objects1, templates1); });
        SafeArrayDestroy(objects1);
        SafeArrayDestroy(templates1);
        SafeArrayDestroy(objects10);
        SafeArrayDestroy(templates10);
    }
    {
        SAFEARRAY* cases1 = TextArray(10000);
        SAFEARRAY* cases10 = TextArray(100000);
        PrintScaling("getobjectattributes-cases-10x",
                     [&] { CallGetObjectAttributes(services.Get(), workspace.Dispatch(), cases10); },
                     [&] { CallGetObjectAttributes(services.Get(), workspace.Dispatch(), cases1); });
        SafeArrayDestroy(cases1);
        SafeArrayDestroy(cases10);
    }
}
