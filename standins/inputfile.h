#pragma once

#include <windows.h>

#include <string>

// A file opened for reading front to back, closed when it goes out of scope.
class InputFile
{
public:
    explicit InputFile(const std::wstring& path)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                               nullptr))
    {
    }
    ~InputFile()
    {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    HANDLE Get() const noexcept { return m_handle; }
    bool Open() const noexcept { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};
