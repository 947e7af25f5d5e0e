// Soak: many mixed member calls in one process, successes and injected
// failures, then checks that memory stopped growing and that every count
// is back at zero. Usage: tqc_soak [calls] (make test: a short run; make
// fuzz: a million calls).
#include "server/custommodule.h"
#include "tqcexplorerservices.h"

#include "core/comptr.h"
#include "support/lightworkspace.h"
#include "support/processmemory.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Builds a zero-based vector of VT_I4 variants: Variants(3) holds 1, 2, 3. SafeArrayPutElement
// copies the variant, so the local can be reused. The caller destroys the array.
SAFEARRAY* Variants(LONG count)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count));
    for (LONG i = 0; i < count; ++i) {
        VARIANT value;
        value.vt = VT_I4;
        value.lVal = i + 1;
        SafeArrayPutElement(array, &i, &value);
    }
    return array;
}

// One call of the mix; every result is freed.
void MixedCall(ITQCExplorerServices* services, LightWorkspace& workspace, long index, SAFEARRAY* cases,
               SAFEARRAY* contents)
{
    // The failure comes at index 3, 10, 17 and so on. As 7 and 8 share no factor, each of the
    // eight calls below meets it once in any 56 consecutive indexes.
    workspace.call.failExecute = index % 7 == 3;
    IDispatch* pWorkspace = static_cast<IDispatch*>(&workspace);
    BSTR text = nullptr;
    LONG oid = 0;
    VARIANT_BOOL flag = VARIANT_FALSE;
    switch (index % 8) {
    case 0: services->GetUnitSets(pWorkspace, &text); break;
    case 1:
        services->GetObjectAttributes(index, nullptr, -1, 0, 0, 0, 0, nullptr, nullptr, pWorkspace, nullptr, &cases,
                                      nullptr, &text);
        break;
    case 2: services->GetUnitOptions(pWorkspace, index, nullptr, nullptr, nullptr, &text); break;
    case 3: services->AddFolderContent(pWorkspace, 7, contents); break;
    case 4: services->CreateFolder(nullptr, nullptr, 7, pWorkspace, &oid); break;
    case 5: services->GetSubFolders(pWorkspace, 7, 2, &text); break;
    case 6: services->GetModifyViewAttrPriviledge(pWorkspace, &flag); break;
    default: services->GetSubFolders(nullptr, 7, 2, &text); break; // no workspace at all
    }
    // SysFreeString accepts null, so the calls that return no text need no branch of their own.
    SysFreeString(text);
    // GetErrorInfo takes the error object off the thread and the pointer releases it. Left there,
    // a failed call's error object would still be alive when memory is measured.
    ComPtr<IErrorInfo> error;
    GetErrorInfo(0, error.Receive());
}

} // namespace

int main(int argc, char** argv)
{
    const long calls = argc > 1 ? std::atol(argv[1]) : 100000;
    const long warmUp = calls / 100 > 1000 ? calls / 100 : 1000;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    _Module.Init(g_objectMap, GetModuleHandleW(nullptr), &LIBID_TQCExplorerSvcs);
    int problems = 0;
    {
        LightWorkspace workspace;
        SAFEARRAY* cases = Variants(10);
        SAFEARRAY* contents = Variants(10);
        ComPtr<ITQCExplorerServices> services;
        CComObject<TQCExplorerServices>::CreateInstance(IID_ITQCExplorerServices,
                                                        reinterpret_cast<void**>(services.Receive()));
        long index = 0;
        for (; index < warmUp; ++index) MixedCall(services.Get(), workspace, index, cases, contents);
        const SIZE_T afterWarmUp = CommittedPrivateBytes();
        for (; index < calls; ++index) MixedCall(services.Get(), workspace, index, cases, contents);
        const SIZE_T atEnd = CommittedPrivateBytes();
        const long long growth = static_cast<long long>(atEnd) - static_cast<long long>(afterWarmUp);
        std::printf("soak calls %ld private bytes %lu after %ld calls, %lu at the end: growth %lld bytes\n", calls,
                    static_cast<unsigned long>(afterWarmUp), warmUp, static_cast<unsigned long>(atEnd), growth);
        if (growth >= 1024 * 1024) ++problems;
        services.Reset();
        SafeArrayDestroy(cases);
        SafeArrayDestroy(contents);
        if (workspace.refs != 0 || workspace.call.refs != 0) {
            std::printf("soak references left: workspace %lu call %lu\n", workspace.refs, workspace.call.refs);
            ++problems;
        }
    }
    const LONG locks = _Module.GetLockCount();
    std::printf("soak module lock count at the end: %ld\n", locks);
    if (locks != 0) ++problems;
    _Module.Term();
    CoUninitialize();
    return problems ? 1 : 0;
}
