// The standard class factory, cached by the module: creates plain or
// aggregated instances through the class's creator, counts server locks on
// the module, and locks the module while a client holds it.
#pragma once

#include "commodule.h"

#include <windows.h>
#include <unknwn.h>

#include <atomic>

class CComClassFactory final : public IClassFactory
{
public:
    explicit CComClassFactory(CreatorFunction creator) noexcept : m_creator(creator) {}
    virtual ~CComClassFactory() = default;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** ppv) override;
    STDMETHOD(LockServer)(BOOL lock) override;

private:
    // The reference the module's cache holds from creation to Term.
    static const ULONG kCachedReferences = 1;
    // Shared by every apartment of the process, so counted with interlocked operations.
    std::atomic<ULONG> m_refCount{0};
    CreatorFunction m_creator;
};
