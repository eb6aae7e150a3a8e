// Kernel object handles made by this layer (named mutexes), released with CloseHandle.
#pragma once

#include "platform/win32/win32_types.h"

// Closes a handle made by this layer; FALSE (ERROR_INVALID_HANDLE) for anything else.
BOOL CloseHandle(HANDLE handle);
