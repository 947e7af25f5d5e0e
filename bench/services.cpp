// The service object the benchmarks call. Kept apart from the counting
// allocation functions, which it must not be inlined beside.
#include "benchmark.h"

#include "server/comobjectroot.h"

ComPtr<ITQCExplorerServices> NewServices()
{
    ComPtr<ITQCExplorerServices> services;
    CComObject<TQCExplorerServices>::CreateInstance(IID_ITQCExplorerServices,
                                                    reinterpret_cast<void**>(services.Receive()));
    return services;
}
