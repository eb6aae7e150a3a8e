// The registry that holds nothing: every key is missing.
#include "platform/win32/win32_registry.h"

#include "platform/win32/win32_error.h"

LONG RegOpenKeyW(HKEY, LPCWSTR, HKEY* result)
{
    if (result)
        *result = nullptr;
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

LONG RegSetValueExW(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD)
{
    return static_cast<LONG>(ERROR_INVALID_HANDLE);
}

LONG RegCloseKey(HKEY)
{
    return static_cast<LONG>(ERROR_INVALID_HANDLE);
}
