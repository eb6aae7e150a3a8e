// ShellExecuteW for web addresses: checked, then handed to xdg-open as a single argument.
#include "platform/win32/win32_shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/win32/win32_error.h"
#include "platform/win32/win32_text.h"

extern char** environ;

namespace {

constexpr std::size_t kMaxAddressBytes = 8192;
// How long the opener has to fail before it is taken to have opened the address: xdg-open ends at
// once with a failure when nothing can open it, and may stay as long as a browser it started.
constexpr auto kOpenerVerdict = std::chrono::milliseconds(1500);
constexpr auto kOpenerPoll = std::chrono::milliseconds(10);

std::mutex gLauncherLock;
TShellLauncher gLauncher;

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    for (std::size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// An http or https address with a host, without spaces or control characters, so that the
// opener can only ever see one well-formed web address.
bool IsWebAddress(const std::string& address)
{
    if (address.empty() || address.size() > kMaxAddressBytes)
        return false;
    std::size_t rest = 0;
    if (StartsWithNoCase(address, "http://"))
        rest = 7;
    else if (StartsWithNoCase(address, "https://"))
        rest = 8;
    else
        return false;
    if (rest >= address.size() || address[rest] == '/')
        return false;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

bool SpawnDetached(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int result = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + kOpenerVerdict;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // Reaped elsewhere (SIGCHLD ignored): nothing more can be told, the opener did start.
        if (ended < 0 && errno != EINTR)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kOpenerPoll);
    }
    // Still running: reap it once it ends so that it does not linger as a zombie.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

HINSTANCE ShellResult(int code)
{
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(code));
}

} // namespace

void SetShellLauncher(TShellLauncher launcher)
{
    std::lock_guard<std::mutex> lock(gLauncherLock);
    gLauncher = std::move(launcher);
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR, int)
{
    const bool openVerb = !verb || Utf16ToUtf8(std::u16string_view(verb, WideLength(verb))) == "open";
    const bool noParameters = WideLength(parameters) == 0;
    const std::string address = Utf16ToUtf8(std::u16string_view(file ? file : u"", WideLength(file)));
    if (!openVerb || !noParameters || !IsWebAddress(address)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return ShellResult(SE_ERR_ACCESSDENIED);
    }
    TShellLauncher launcher;
    {
        std::lock_guard<std::mutex> lock(gLauncherLock);
        launcher = gLauncher;
    }
    const std::vector<std::string> argv{"xdg-open", address};
    const bool started = launcher ? launcher(argv) : SpawnDetached(argv);
    if (!started) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return ShellResult(SE_ERR_NOASSOC);
    }
    return ShellResult(42);
}
