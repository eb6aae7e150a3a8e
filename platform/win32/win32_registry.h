// The registry. This platform keeps no desktop settings for the engine to write (the screen
// saver's "SCRNSAVE.EXE" and "ScreenSaveActive" entries have no meaning on a Linux desktop), so
// opening a key always fails with ERROR_FILE_NOT_FOUND and installing the screen saver answers
// false. The caller is the one to log that failure: this layer has no log.
#pragma once

#include "platform/win32/win32_types.h"

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001));
constexpr DWORD REG_SZ = 1;

// ERROR_FILE_NOT_FOUND: no key exists here; *result is set to null.
LONG RegOpenKeyW(HKEY key, LPCWSTR subKey, HKEY* result);
// ERROR_INVALID_HANDLE: no key can be open.
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegCloseKey(HKEY key);
