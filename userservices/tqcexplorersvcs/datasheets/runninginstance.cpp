#include "runninginstance.h"

#include <ole2.h>

HRESULT CreateRunningInstance(REFCLSID clsid, REFIID iid, void** ppv) noexcept
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    ComPtr<IUnknown> spUnknown;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                                  reinterpret_cast<void**>(spUnknown.Receive()));
    if (FAILED(hr)) return hr;
    if (!spUnknown) return E_NOINTERFACE;
    hr = OleRun(spUnknown.Get());
    if (FAILED(hr)) return hr;
    void* wanted = nullptr;
    hr = spUnknown->QueryInterface(iid, &wanted);
    if (FAILED(hr)) {
        // A misbehaving object may leave a pointer behind on failure; it is not ours to release.
        return hr;
    }
    if (!wanted) return E_NOINTERFACE;
    *ppv = wanted;
    return hr;
}
