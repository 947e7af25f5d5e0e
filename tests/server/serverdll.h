// The built library itself, loaded into the test process by its path (TQ_DLL)
// and reached through its four exports, as a client's COM runtime would.
#pragma once

#include "core/comptr.h"

#include "TQCExplorerSvcs_h.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <unknwn.h>

#include <string>

class ServerDll
{
public:
    // The library, loaded on first use and kept for the rest of the process.
    static ServerDll& Get();

    bool Loaded() const { return m_module != nullptr; }
    HMODULE Module() const { return m_module; }
    // The full path the library was loaded from (the module's file name).
    const std::wstring& Path() const { return m_path; }

    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** ppv) const { return m_getClassObject(clsid, iid, ppv); }
    HRESULT CanUnloadNow() const { return m_canUnloadNow(); }
    HRESULT RegisterServer() const { return m_registerServer(); }
    HRESULT UnregisterServer() const { return m_unregisterServer(); }

    // The class factory of TQCExplorerServices.
    ComPtr<IClassFactory> Factory() const;
    // A new plain instance through the factory.
    ComPtr<ITQCExplorerServices> NewInstance() const;

private:
    ServerDll();

    using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    using NoArgumentFunction = HRESULT(WINAPI*)();

    HMODULE m_module = nullptr;
    std::wstring m_path;
    GetClassObjectFunction m_getClassObject = nullptr;
    NoArgumentFunction m_canUnloadNow = nullptr;
    NoArgumentFunction m_registerServer = nullptr;
    NoArgumentFunction m_unregisterServer = nullptr;
};

// Fixture of every test on the loaded library: stops at once when it is missing.
class ServerDllTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ServerDll& dll = ServerDll::Get();
};
