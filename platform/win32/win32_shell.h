// Opening a web address with the desktop's opener. Only http and https addresses are accepted;
// the opener (xdg-open) is run directly, without a shell, with the address as its one argument.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_types.h"

constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;

// verb must be null or "open" and parameters null or empty. Answers a value above 32 when the
// opener was started; SE_ERR_ACCESSDENIED for anything that is not an http or https address
// (other schemes, files, spaces or control characters); SE_ERR_NOASSOC when the opener could
// not be started or ended at once with a failure (nothing can open the address). The call waits
// up to 1.5 s for that verdict. window, directory and show are not used.
HINSTANCE ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);

// Starts a program with the given arguments (argv[0] is the program, looked up in PATH) and
// answers whether it started without failing at once. Tests replace it so that nothing is launched.
using TShellLauncher = std::function<bool(const std::vector<std::string>& argv)>;
// Installs a launcher; an empty one restores the default (posix_spawnp, the child reaped in the
// background).
void SetShellLauncher(TShellLauncher launcher);
