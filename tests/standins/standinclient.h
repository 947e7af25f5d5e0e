// Helpers for tests that use the registered stand-in workspace
// (TQStandIns.dll), alone or with the registered product DLL.
#pragma once

#include "TQStandIns_h.h"
#include "OutsideContract_h.h"
#include "../../standins/standincodes.h"

#include "support/comtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A fresh stand-in workspace on the sample project.
ComPtr<IStandInWorkspace> NewStandInWorkspace();

struct ServiceAnswer
{
    HRESULT hr;
    std::wstring response;
};

class StandInTest : public testing::Test
{
protected:
    void SetUp() override;

    // A new call object, initialised and primed with `server` and `method`.
    ComPtr<IDataServiceCall> PrimedCall(const wchar_t* server, const wchar_t* method);
    // One call through IStandInWorkspace::CallService (a null request when
    // `request` is null).
    ServiceAnswer Call(const wchar_t* server, const wchar_t* method, const wchar_t* request);
    ServiceAnswer Explorer(const wchar_t* method, const wchar_t* request = nullptr)
    {
        return Call(L"TQDBExplorerSvcs.Main", method, request);
    }
    ServiceAnswer Datasheets(const wchar_t* method, const wchar_t* request = nullptr)
    {
        return Call(L"TQDBDatasheetSvcs.Main", method, request);
    }

    std::wstring ProjectXml();
    // The project nodes `xpath` selects, without layout between elements.
    std::wstring Query(const wchar_t* xpath);
    long LogCount();
    std::wstring LoggedRequest(long index);
    std::wstring LoggedMethod(long index);

    ComPtr<IStandInWorkspace> workspace;
    ComPtr<IWorkspace> contract;
};

// Fails the test unless the thread holds an error object from `source`
// whose description contains `fragment`.
void ExpectError(const wchar_t* source, const std::wstring& fragment);
bool Contains(const std::wstring& text, const std::wstring& part);
// ASCII text as a wide string.
std::wstring Widen(const std::string& ascii);
// The bytes of a UTF-16 file (little-endian, with its byte-order mark)
// holding `text`.
std::string Utf16File(const std::wstring& text);

// One-dimensional arrays owned by the test.
class ScopedSafeArray
{
public:
    explicit ScopedSafeArray(SAFEARRAY* array = nullptr) noexcept : m_array(array) {}
    ~ScopedSafeArray() { if (m_array) SafeArrayDestroy(m_array); }
    ScopedSafeArray(const ScopedSafeArray&) = delete;
    ScopedSafeArray& operator=(const ScopedSafeArray&) = delete;
    SAFEARRAY* Get() const noexcept { return m_array; }
    SAFEARRAY** Receive() noexcept { return &m_array; }

private:
    SAFEARRAY* m_array;
};
SAFEARRAY* LongArray(const std::vector<LONG>& values);
SAFEARRAY* TextArray(const std::vector<std::wstring>& values);
SAFEARRAY* VariantLongArray(const std::vector<LONG>& values);
std::vector<LONG> LongsOf(SAFEARRAY* array);
