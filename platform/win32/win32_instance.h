// Named mutexes, which serve one purpose here: the single-instance lock. A named mutex is a lock
// file (flock) of that name in the user's runtime folder ($XDG_RUNTIME_DIR, else the program's
// own data folder (SetInstanceLockFolder) or the publisher's folder under $XDG_DATA_HOME or
// ~/.local/share, else a folder of the user's own in $TMPDIR or /tmp: each is used when the one
// before cannot take the file), so it exists for as long as the
// process that created it runs, whatever becomes of the process. The creator also listens on a request pipe
// beside it; another instance that finds the mutex taken reaches the creator's main window
// through FindWindowW and SetForegroundWindow, which asks the creator to restore and raise it.
#pragma once

#include <string>

#include "platform/win32/win32_types.h"

constexpr DWORD ERROR_NOT_OWNER = 288;

// The program's own data folder (absolute), where its locks go when the user has no runtime
// folder; its last two names also name its folder in the temporary folder. Empty: the build's
// publisher folder. Main thread, before the first CreateMutexW.
void SetInstanceLockFolder(const std::string& folder);

// Creates or opens the named mutex. When another process (or an earlier handle of this one)
// holds it, answers a handle with GetLastError() == ERROR_ALREADY_EXISTS. When the lock file
// cannot be made, answers null with ERROR_PATH_NOT_FOUND (never ERROR_ACCESS_DENIED, which
// callers read as "another instance runs"). Unnamed mutexes are not supported
// (ERROR_INVALID_PARAMETER). Release the handle with CloseHandle.
HANDLE CreateMutexW(LPVOID attributes, BOOL initialOwner, LPCWSTR name);
// Gives up the initial ownership; the mutex goes on existing until its handle is closed.
// FALSE (ERROR_NOT_OWNER) when the handle does not own it.
BOOL ReleaseMutex(HANDLE mutex);
