// comsupport.h: small owners for what the explorer receives from COM, so
// that every reference, BSTR, SAFEARRAY and VARIANT is freed on every path.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

template <class T>
class Ref
{
public:
    Ref() = default;
    explicit Ref(T* p) : m_p(p) {} // takes over a reference
    ~Ref() { Reset(); }
    Ref(Ref&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For an out-parameter: releases what is held first.
    T** Out()
    {
        Reset();
        return &m_p;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    // Releases the reference; answers the count Release reported (0 when
    // nothing was held), which tells whether this was the last one.
    ULONG Reset()
    {
        ULONG left = 0;
        if (m_p) left = m_p->Release();
        m_p = nullptr;
        return left;
    }

private:
    T* m_p = nullptr;
};

class Bstr
{
public:
    Bstr() = default;
    explicit Bstr(const std::wstring& text) : m_b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(m_b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR Get() const { return m_b; }
    std::wstring Text() const { return m_b ? std::wstring(m_b, SysStringLen(m_b)) : std::wstring(); }
    BSTR* Out()
    {
        SysFreeString(m_b);
        m_b = nullptr;
        return &m_b;
    }

private:
    BSTR m_b = nullptr;
};

class SafeArray
{
public:
    SafeArray() = default;
    explicit SafeArray(SAFEARRAY* a) : m_a(a) {}
    ~SafeArray()
    {
        if (m_a) SafeArrayDestroy(m_a);
    }
    SafeArray(const SafeArray&) = delete;
    SafeArray& operator=(const SafeArray&) = delete;

    SAFEARRAY* Get() const { return m_a; }
    SAFEARRAY** Out()
    {
        if (m_a) SafeArrayDestroy(m_a);
        m_a = nullptr;
        return &m_a;
    }

private:
    SAFEARRAY* m_a = nullptr;
};

class Variant
{
public:
    Variant() { VariantInit(&m_v); }
    ~Variant() { VariantClear(&m_v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* Get() { return &m_v; }

private:
    VARIANT m_v;
};

// COM and OLE initialised for the GUI thread: a single-threaded apartment,
// as every explorer window's thread has it, with what the outside dialogs
// and controls hosted on it may use (the clipboard, drag and drop, in-place
// components), which CoInitializeEx alone does not give.
class ComApartment
{
public:
    ComApartment() : m_hr(OleInitialize(nullptr)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(m_hr)) OleUninitialize();
    }
    HRESULT Result() const { return m_hr; }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT m_hr;
};
