// Registration by the platform's regsvr32 of a copy of the built library in a
// folder whose name holds the characters a registry script or a command
// line treats specially: the class's server path is written whole, and the
// class is created from the copy. The built library is registered again
// afterwards.
#include "registrytree.h"
#include "serverdll.h"

#include "support/comtest.h"

#include <cstdio>
#include <string>

namespace {

// Runs this width's regsvr32 (system32 of this process's view) silently on
// `path`, with `option` ("/u") or without; its exit code, or -1 with the
// step that failed and its error code added to the test's failures.
long RunRegsvr32(const std::wstring& option, const std::wstring& path)
{
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        ADD_FAILURE() << "GetSystemDirectoryW failed, error " << GetLastError();
        return -1;
    }
    std::wstring command = L"\"" + std::wstring(system) + L"\\regsvr32.exe\" /s ";
    if (!option.empty()) command += option + L" ";
    command += L"\"" + path + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "regsvr32 " << std::string(option.begin(), option.end()) << " could not be started, error "
                      << GetLastError();
        return -1;
    }
    const DWORD waited = WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const BOOL got = GetExitCodeProcess(process.hProcess, &code);
    const DWORD error = GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (waited != WAIT_OBJECT_0 || !got) {
        ADD_FAILURE() << "regsvr32 " << std::string(option.begin(), option.end()) << ": wait " << waited
                      << ", exit code not read, error " << error;
        return -1;
    }
    // A crash ends the process with its exception code: shown in hex.
    if (code != 0) std::printf("regsvr32 %ls exited with 0x%08lx\n", option.c_str(), static_cast<unsigned long>(code));
    return static_cast<long>(code);
}

std::wstring ServerKey()
{
    wchar_t clsid[40];
    StringFromGUID2(CLSID_TQCExplorerServices, clsid, 40);
    return std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32";
}

class RegistrationFolderTest : public ServerDllTest
{
protected:
    void SetUp() override
    {
        ServerDllTest::SetUp();
        wchar_t temp[MAX_PATH];
        const DWORD length = GetTempPathW(MAX_PATH, temp);
        ASSERT_TRUE(length > 0 && length < MAX_PATH);
        parent = std::wstring(temp) + L"TQCExplorerSvcsFolderTest";
        folder = parent + L"\\O'Neil & {co} 100%";
        copy = folder + L"\\TQCExplorerSvcs.dll";
        CreateDirectoryW(parent.c_str(), nullptr);
        CreateDirectoryW(folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(dll.Path().c_str(), copy.c_str(), FALSE)) << GetLastError();
    }
    void TearDown() override
    {
        // The registration of the built library, as the other tests find it.
        EXPECT_EQ(S_OK, dll.RegisterServer());
        EXPECT_EQ(std::optional<std::wstring>(dll.Path()), ReadString(HKEY_CLASSES_ROOT, ServerKey()));
        CoFreeUnusedLibrariesEx(0, 0);
        DeleteFileW(copy.c_str());
        RemoveDirectoryW(folder.c_str());
        RemoveDirectoryW(parent.c_str());
        ServerDllTest::TearDown();
    }

    std::wstring parent;
    std::wstring folder;
    std::wstring copy;
};

TEST_F(RegistrationFolderTest, AFolderWithAnApostropheAmpersandBracesAndPercentRegistersWhole)
{
    ASSERT_EQ(0, RunRegsvr32(L"", copy));
    EXPECT_EQ(std::optional<std::wstring>(copy), ReadString(HKEY_CLASSES_ROOT, ServerKey()));
    EXPECT_EQ(std::optional<std::wstring>(L"Apartment"), ReadString(HKEY_CLASSES_ROOT, ServerKey(), L"ThreadingModel"));
    {
        ComPtr<ITQCExplorerServices> services;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TQCExplorerServices, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_ITQCExplorerServices, reinterpret_cast<void**>(services.Receive())));
        EXPECT_NE(nullptr, GetModuleHandleW(copy.c_str())) << "the class was not served by the copy";
    }
    EXPECT_EQ(0, RunRegsvr32(L"/u", copy));
    EXPECT_FALSE(ReadString(HKEY_CLASSES_ROOT, ServerKey()).has_value()) << "the class is still registered";
}

} // namespace
