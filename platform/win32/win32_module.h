// The running program's file name and the process's current folder, through the Windows calls
// that the engine uses for them.
#pragma once

#include "platform/win32/win32_types.h"

constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// The full path of the running program (module null or the program's instance) as UTF-16,
// NUL-terminated in buffer. Answers the units written without the terminator; when the buffer
// is too small the path is cut, terminated, size is answered and the error is
// ERROR_INSUFFICIENT_BUFFER. 0 when the path is unknown or the buffer is empty.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// Makes the folder the process's current folder.
BOOL SetCurrentDirectoryW(LPCWSTR path);
