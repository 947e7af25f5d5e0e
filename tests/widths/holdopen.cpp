// Holds a file open without sharing while a program runs, as an upgrade or a
// virus scanner may hold a library: tqc_holdopen <file> <program> [argument...]
// exits with the program's exit code, or with 101 (the file cannot be
// opened) or 102 (the program cannot be started).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

class Handle
{
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (m_handle && m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    HANDLE Get() const { return m_handle; }
    bool Valid() const { return m_handle && m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: tqc_holdopen <file> <program> [argument...]\n");
        return 100;
    }
    const Handle file(CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        std::fwprintf(stderr, L"tqc_holdopen: cannot open %ls: error %lu\n", argv[1], GetLastError());
        return 101;
    }
    std::wstring command;
    for (int i = 2; i < argc; ++i) command += (i > 2 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        std::fwprintf(stderr, L"tqc_holdopen: cannot start %ls: error %lu\n", command.c_str(), GetLastError());
        return 102;
    }
    const Handle process(started.hProcess);
    const Handle thread(started.hThread);
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 102;
    GetExitCodeProcess(process.Get(), &code);
    return static_cast<int>(code);
}
