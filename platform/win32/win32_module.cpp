// Program file name and current folder over /proc/self/exe and chdir.
#include "platform/win32/win32_module.h"

#include <string>

#include "platform/win32/win32_error.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_text.h"

// Bridges the callers' UTF-16 paths and the UTF-8 paths of the file helpers, reporting failure
// through the return value and the last error.
DWORD GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::u16string path = Utf8ToUtf16(GetProgramFilePath());
    if (path.empty()) {
        buffer[0] = 0;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // Equality is too small as well, as the terminator needs a unit: a 10-unit path needs size 11,
    // and with size 10 it is cut to 9 units and 10 is answered.
    if (path.size() >= size) {
        path.copy(buffer, size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    path.copy(buffer, path.size());
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string folder = Utf16ToUtf8(std::u16string_view(path, WideLength(path)));
    // Any failure to change folder is reported as ERROR_PATH_NOT_FOUND, whatever the cause.
    if (!SetCurrentFolderPath(folder.c_str())) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
