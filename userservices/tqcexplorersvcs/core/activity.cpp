/*
 * Carries the failure side of an activity, whose outcome is the pair m_hr and m_errorInfo. The
 * raising methods let ErrorDescription compose the description first and call Raise last, because
 * Raise copies both fields into the exception. The On... handlers go the other way, turning a
 * caught exception back into that pair for Result to publish. They are noexcept, so each absorbs
 * failures of its own.
 */
#include "activity.h"

#include "argumenterror.h"
#include "errordescription.h"
#include "tracelog.h"

#include <new>

void CActivity::TraceEnter() noexcept
{
    try {
        CTraceLog::Instance().WriteLeveled(m_level, TraceChannel::Enter, m_name);
    } catch (...) {
        // A trace output that fails must not fail the member.
    }
}

// Only records and never throws. The old error object is dropped even on success, so that a
// description cannot outlive the failure it belongs to.
CActivity& CActivity::Check(HRESULT hr) noexcept
{
    m_hr = hr;
    m_errorInfo.Reset();
    if (FAILED(hr)) m_errorInfo = OwnErrorObject::TakeThreadErrorInfo();
    return *this;
}

void CActivity::CheckFailed(const CSourcePosition& position, HRESULT hr)
{
    Check(hr);
    ErrorDescription::Compose(*this, &position, 0, nullptr, nullptr);
    Raise();
}

// An hr of 0 means "keep the current outcome": with m_hr at E_FAIL, FailAt(position, 0) still
// raises E_FAIL.
void CActivity::FailAt(const CSourcePosition& position, HRESULT hr)
{
    ErrorDescription::Compose(*this, &position, hr, nullptr, nullptr);
    if (hr != 0) m_hr = hr;
    Raise();
}

// Composes without raising, which is left to the callers. Compose works on a copy, so the caller's
// list is not consumed, and both lists are ended on the throwing path too.
void CActivity::FailV(HRESULT hr, const wchar_t* message, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    try {
        ErrorDescription::Compose(*this, nullptr, hr, message, &copy);
    } catch (...) {
        va_end(copy);
        throw;
    }
    va_end(copy);
}

void CActivity::Fail(HRESULT hr, const wchar_t* message, ...)
{
    va_list arguments;
    va_start(arguments, message);
    try {
        FailV(hr, message, arguments);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    // Must come before Raise, which does not return.
    va_end(arguments);
    m_hr = hr;
    Raise();
}

void CActivity::FailWithCurrent(const wchar_t* message, ...)
{
    va_list arguments;
    va_start(arguments, message);
    try {
        FailV(m_hr, message, arguments);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);
    Raise();
}

void CActivity::CheckPointer(const void* pointer, const wchar_t* message, ...)
{
    if (pointer) return;
    // Without a message, a named activity calls itself once with a default text. That call finds
    // the same null pointer and throws, so the lines below run here only for a nameless activity
    // or a given message.
    if (!message && m_name) CheckPointer(pointer, L"Invalid pointer passed to method %ls", m_name);

    m_errorInfo.Reset();
    // Clears the thread's error object too, so an unrelated earlier error is not left there for
    // this failure.
    SetErrorInfo(0, nullptr);
    m_hr = E_POINTER;
    va_list arguments;
    va_start(arguments, message);
    va_list* template_arguments = message ? &arguments : nullptr;
    try {
        ErrorDescription::ComposePointerFailure(*this, E_POINTER, message, template_arguments);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);
    Raise();
}

void CActivity::OnTQComException(const CSourcePosition& position, TQComException& exception) noexcept
{
    try {
        // The same object means the exception came from this activity, since Raise copies
        // m_errorInfo: it is already described, so it is only traced. Two null pointers do not
        // count as a match.
        if (m_errorInfo && m_errorInfo.Get() == exception.errorInfo.Get()) {
            CTraceLog::Instance().WritePosition(position.path, position.line, L"~~~~ Caught TQComException ~~~~");
            return;
        }
        m_errorInfo = exception.errorInfo;
        m_hr = exception.hr;
        exception.hr = 0;
        if (m_name) ErrorDescription::Compose(*this, nullptr, m_hr, nullptr, nullptr);
    } catch (...) {
        // Out of memory while wrapping: the adopted outcome still stands.
    }
}

void CActivity::OnComError(const CSourcePosition& position, const _com_error& error) noexcept
{
    try {
        ComPtr<IErrorInfo> carried;
        // ErrorInfo() returns a reference the caller owns, so Attach takes it over without adding
        // one.
        carried.Attach(error.ErrorInfo());
        if (carried) SetErrorInfo(0, carried.Get());

        // A nameless inner activity describes the COM error, and the result is then adopted as if
        // another activity had raised it.
        CActivity inner;
        ErrorDescription::Compose(inner, &position, error.Error(), nullptr, nullptr);
        inner.m_hr = error.Error();
        TQComException exception{inner.m_hr, inner.m_errorInfo, inner.m_level, inner.m_name};
        OnTQComException(position, exception);
    } catch (...) {
        m_hr = FAILED(error.Error()) ? error.Error() : E_UNEXPECTED;
    }
}

void CActivity::OnOtherException(const CSourcePosition& position) noexcept
{
    HRESULT hr = E_UNEXPECTED;
    const wchar_t* message = L"Unexpected exception";
    try {
        CTraceLog::Instance().WritePosition(position.path, position.line, L"!!!! Unhandled Exception !!!!");
    } catch (...) {
    }
    // Rethrows to learn the exception's type; with no exception in flight this would end the
    // process.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
        message = L"Out of memory";
    } catch (const CArgumentError& error) {
        // An exception always fails the member, even one that carries no failure code.
        if (FAILED(error.hr)) hr = error.hr;
        // May point into the exception's own text. It stays valid below because the caller's catch
        // block still holds that object.
        message = error.message;
    } catch (...) {
    }
    try {
        m_errorInfo.Reset();
        SetErrorInfo(0, nullptr);
        // Without arguments the message is taken as plain text, not a template.
        ErrorDescription::Compose(*this, nullptr, hr, message, nullptr);
        m_hr = hr;
    } catch (...) {
        m_hr = hr;
    }
}
