/*
 * Tracks the addresses of live COM task-allocator blocks by registering a spy object whose hooks
 * COM runs around allocator calls. Allocation hooks add an address to a mutex-guarded set, free
 * and reallocation hooks take it out, and the size of the set is the live count. The g_spy pointer
 * is set once registration succeeds and the query functions go through it, so InstallMallocSpy has
 * to run before a count means anything.
 */
#include "mallocspy.h"

#include <windows.h>
#include <objidl.h>

#include <mutex>
#include <unordered_set>

namespace {

class CountingSpy final : public IMallocSpy
{
public:
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMallocSpy)) {
            *ppv = static_cast<IMallocSpy*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // A process-wide object that is never destroyed.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }

    STDMETHOD_(SIZE_T, PreAlloc)(SIZE_T request) override { return request; }
    STDMETHOD_(void*, PostAlloc)(void* actual) override
    {
        // A failed allocation arrives as null and must not enter the set.
        if (actual) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_live.insert(actual);
        }
        return actual;
    }
    STDMETHOD_(void*, PreFree)(void* request, BOOL spyed) override
    {
        // spyed is false for a block allocated before the spy was registered; such a block was
        // never entered.
        if (request && spyed) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_live.erase(request);
        }
        return request;
    }
    STDMETHOD_(void, PostFree)(BOOL) override {}
    STDMETHOD_(SIZE_T, PreRealloc)(void* request, SIZE_T size, void** newRequest, BOOL spyed) override
    {
        // The old address goes out here and PostRealloc enters the resulting one, so a block that
        // moves is still counted once.
        if (request && spyed) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_live.erase(request);
        }
        *newRequest = request;
        return size;
    }
    STDMETHOD_(void*, PostRealloc)(void* actual, BOOL) override { return PostAlloc(actual); }
    STDMETHOD_(void*, PreGetSize)(void* request, BOOL) override { return request; }
    STDMETHOD_(SIZE_T, PostGetSize)(SIZE_T actual, BOOL) override { return actual; }
    STDMETHOD_(void*, PreDidAlloc)(void* request, BOOL) override { return request; }
    STDMETHOD_(int, PostDidAlloc)(void*, BOOL, int actual) override { return actual; }
    STDMETHOD_(void, PreHeapMinimize)() override {}
    STDMETHOD_(void, PostHeapMinimize)() override {}

    size_t Live()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_live.size();
    }

private:
    std::mutex m_mutex;
    std::unordered_set<void*> m_live;
};

CountingSpy* g_spy = nullptr;

} // namespace

bool InstallMallocSpy()
{
    static CountingSpy spy;
    if (g_spy) return true;
    // g_spy stays null when registration is refused, so a later call tries again.
    if (FAILED(CoRegisterMallocSpy(&spy))) return false;
    g_spy = &spy;
    return true;
}

bool MallocSpyInstalled()
{
    return g_spy != nullptr;
}

size_t LiveTaskBlocks()
{
    // Without a spy this is a constant 0, so equal values before and after prove nothing then.
    return g_spy ? g_spy->Live() : 0;
}
