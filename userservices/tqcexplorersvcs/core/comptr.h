// Scope-bound owner of one COM interface reference.
#pragma once

#include <windows.h>
#include <unknwn.h>

template <class T>
class ComPtr
{
public:
    ComPtr() noexcept = default;
    ComPtr(T* p) noexcept : m_p(p) { if (m_p) m_p->AddRef(); }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other) noexcept
    {
        ComPtr copy(other);
        Swap(copy);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr moved(static_cast<ComPtr&&>(other));
        Swap(moved);
        return *this;
    }

    T* Get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    // Out-parameter for a call that hands over a new reference.
    T** Receive() noexcept
    {
        Reset();
        return &m_p;
    }
    void Reset() noexcept
    {
        T* p = m_p;
        m_p = nullptr;
        if (p) p->Release();
    }
    // Takes ownership of a reference without adding one.
    void Attach(T* p) noexcept
    {
        Reset();
        m_p = p;
    }
    // Hands the reference on to the caller.
    T* Detach() noexcept
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void Swap(ComPtr& other) noexcept
    {
        T* p = m_p;
        m_p = other.m_p;
        other.m_p = p;
    }

    // Asks any object for this interface; empty when it does not offer it.
    template <class U>
    HRESULT QueryFrom(U* source) noexcept
    {
        Reset();
        if (!source) return E_POINTER;
        return source->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&m_p));
    }

private:
    T* m_p = nullptr;
};
