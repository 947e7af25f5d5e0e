// The per-call scope of every working member: records the outcome of each
// outside call, turns the first failure into a TQComException, and at the
// member's end publishes one COM error object and returns one HRESULT.
#pragma once

#include "comptr.h"
#include "ownerrorobject.h"
#include "sourceposition.h"
#include "tracelog.h"

#include <windows.h>
#include <oaidl.h>

#include <comdef.h>
#include <cstdarg>

class CActivity;

// The program's own exception: a copy of the raising activity's fields.
struct TQComException
{
    HRESULT hr;
    ComPtr<IErrorInfo> errorInfo;
    int level;
    const wchar_t* name;
};

class CActivity
{
public:
    CActivity() noexcept = default;
    CActivity(const CActivity&) = delete;
    CActivity& operator=(const CActivity&) = delete;

    // Members open their activity at level 1, which the trace threshold
    // filters out: that common case costs no call.
    void Begin(const wchar_t* name, int level) noexcept
    {
        m_name = name;
        m_level = level;
        if (!name) return;
        OwnErrorObject::MemberBegins();
        if (level > CTraceLog::kThreshold) TraceEnter();
    }

    // Stores `hr` as the outcome; on a failure takes the thread's error object
    // (never one this library left there before the member began).
    CActivity& Check(HRESULT hr) noexcept;
    // Check, then raise at the source position when the outcome is a
    // failure. The success path is inline: it runs after every outside call.
    // The position comes as plain values so that it is only built on the
    // failure path.
    void CheckAt(const wchar_t* path, int line, HRESULT hr)
    {
        if (FAILED(hr)) {
            CheckFailed(CSourcePosition{path, line}, hr);
        } else {
            m_hr = hr;
            if (m_errorInfo) m_errorInfo.Reset();
        }
    }
    // Publishes the held error object on the thread and returns the outcome.
    HRESULT Result() noexcept
    {
        if (m_errorInfo) {
            SetErrorInfo(0, m_errorInfo.Get());
            OwnErrorObject::Republished(m_errorInfo.Get());
        }
        return m_hr;
    }

    [[noreturn]] void FailAt(const CSourcePosition& position, HRESULT hr);
    [[noreturn]] void Fail(HRESULT hr, const wchar_t* message, ...);
    [[noreturn]] void FailWithCurrent(const wchar_t* message = nullptr, ...);
    void CheckPointer(const void* pointer, const wchar_t* message = nullptr, ...);

    void OnTQComException(const CSourcePosition& position, TQComException& exception) noexcept;
    void OnComError(const CSourcePosition& position, const _com_error& error) noexcept;
    // Call only from inside a catch block: it looks at the exception in flight.
    void OnOtherException(const CSourcePosition& position) noexcept;

    HRESULT Outcome() const noexcept { return m_hr; }
    bool Failed() const noexcept { return FAILED(m_hr); }
    const wchar_t* Name() const noexcept { return m_name; }
    int Level() const noexcept { return m_level; }
    IErrorInfo* HeldErrorInfo() const noexcept { return m_errorInfo.Get(); }

    // Used by the error composition, which builds and publishes the texts.
    void SetOutcome(HRESULT hr) noexcept { m_hr = hr; }
    void HoldErrorInfo(ComPtr<IErrorInfo> errorInfo) noexcept { m_errorInfo = static_cast<ComPtr<IErrorInfo>&&>(errorInfo); }
    void ReleaseErrorInfo() noexcept { m_errorInfo.Reset(); }

private:
    void TraceEnter() noexcept;
    [[noreturn]] void CheckFailed(const CSourcePosition& position, HRESULT hr);
    // Thrown where the failure is found: every frame between the throw and
    // the member's catch adds to the cost of the failure path.
    [[noreturn]] void Raise() { throw TQComException{m_hr, m_errorInfo, m_level, m_name}; }
    void FailV(HRESULT hr, const wchar_t* message, va_list arguments);

    HRESULT m_hr = S_OK;
    ComPtr<IErrorInfo> m_errorInfo;
    int m_level = 0;
    const wchar_t* m_name = nullptr;
};

// After an outside call: hand its HRESULT to the activity and stop the member
// at the first failure, with the position of this check.
#define TQ_CHECK(activity, expression) ((activity).CheckAt(TQ_WIDEN(__FILE__), __LINE__, (expression)))
