// The base folders of the user's machine from the XDG environment and user-dirs.dirs.
#include "platform/win32/win32_knownfolders.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An absolute folder from the environment variable, else home + "/" + fallback.
std::string EnvironmentFolder(const char* variable, const char* homeRelativeFallback)
{
    const char* value = std::getenv(variable);
    if (IsAbsolute(value))
        return WithoutTrailingSlash(value);
    const std::string home = GetHomeFolderPath();
    if (home.empty())
        return {};
    return home + "/" + homeRelativeFallback;
}

// The value of one line of user-dirs.dirs: a double-quoted text with backslash escapes that
// is either "$HOME" followed by a path or an absolute path. Empty when the value is neither.
std::string UserDirValue(const std::string& raw, const std::string& home)
{
    std::string value;
    size_t i = 0;
    const bool quoted = !raw.empty() && raw[0] == '"';
    if (quoted)
        i = 1;
    for (; i < raw.size(); ++i) {
        char c = raw[i];
        if (quoted && c == '"')
            break;
        if (c == '\\' && i + 1 < raw.size())
            c = raw[++i];
        value.push_back(c);
    }
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
        if (home.empty())
            return {};
        return WithoutTrailingSlash(home + value.substr(5));
    }
    if (!value.empty() && value[0] == '/')
        return WithoutTrailingSlash(value);
    return {};
}

// The folder named by key in user-dirs.dirs (the last valid line wins, as when the shell reads
// the file), else home + "/" + fallback.
std::string UserDirFolder(const char* key, const char* fallback)
{
    const std::string home = GetHomeFolderPath();
    const std::string config = EnvironmentFolder("XDG_CONFIG_HOME", ".config");
    std::string found;
    if (!config.empty()) {
        std::ifstream file(config + "/user-dirs.dirs");
        const std::string prefix = std::string(key) + "=";
        std::string line;
        while (std::getline(file, line)) {
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
                continue;
            const std::string value = UserDirValue(line.substr(start + prefix.size()), home);
            if (!value.empty())
                found = value;
        }
    }
    if (!found.empty() || home.empty())
        return found;
    return home + "/" + fallback;
}

} // namespace

std::string GetHomeFolderPath()
{
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return WithoutTrailingSlash(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr)
        return {};
    return IsAbsolute(result->pw_dir) ? WithoutTrailingSlash(result->pw_dir) : std::string();
}

std::string GetUserDataFolderPath()
{
    return EnvironmentFolder("XDG_DATA_HOME", ".local/share");
}

std::string GetCommonDataFolderPath()
{
    return EnvironmentFolder("XDG_STATE_HOME", ".local/state");
}

std::string GetDesktopFolderPath()
{
    return UserDirFolder("XDG_DESKTOP_DIR", "Desktop");
}

std::string GetDocumentsFolderPath()
{
    return UserDirFolder("XDG_DOCUMENTS_DIR", "Documents");
}

std::string GetTempFolderPath()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = IsAbsolute(tmp) ? WithoutTrailingSlash(tmp) : std::string("/tmp");
    if (folder.back() != '/')
        folder.push_back('/');
    return folder;
}
