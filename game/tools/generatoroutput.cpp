// What every content-generator command shares.
#include "game/tools/generatoroutput.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "core/script/luaquote.h"
#include "platform/win32/win32_message.h"

using namespace LF50;

namespace {

// These words pass the character test of IsLuaName but cannot stand as bare keys: "{ end = 1 }"
// does not compile, while "{ ["end"] = 1 }" does.
bool IsLuaReservedWord(std::string_view word)
{
    static constexpr std::string_view kWords[] = {"and",  "break", "do",     "else", "elseif", "end",   "false",
                                                  "for",  "function", "if",  "in",   "local",  "nil",   "not",
                                                  "or",   "repeat", "return", "then", "true",  "until", "while"};
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// Plain ASCII ranges are used, so the answer does not depend on the locale. "it_key" passes;
// "2nd", "my key", "while" and the empty name do not.
bool IsLuaName(std::string_view name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return !IsLuaReservedWord(name);
}

} // namespace

bool IsGeneratorAllowed(const char* command)
{
    if (GetConfigBool(SettingKeys::kCheatMode))
        return true;
    LogLine(TString::Format("[%s] Developer mode is off.", command));
    return false;
}

bool IsGeneratorStopped(const char* command)
{
    // The command holds the main thread: a window's close waits unread unless looked for here.
    if (!PollCloseRequest())
        return false;
    LogLine(TString::Format("[%s] Stopped: the program is closing.", command));
    return true;
}

std::string CheckGeneratorOutputPath(const char* command, const std::string& path)
{
    std::string normal = path;
    // Both slashes work as separators on Windows, so they are made one before the checks;
    // otherwise "assets/..\x" would pass as a single harmless part.
    std::replace(normal.begin(), normal.end(), '\\', '/');
    // "assets/" is 7 characters, so a longer path names something below the folder, and a final
    // slash would name a folder, not a file. A colon could bring in a drive, and a NUL would cut
    // the path short in calls that take a C string.
    bool good = normal.starts_with("assets/") && normal.size() > 7 && normal.back() != '/' &&
                normal.find('\0') == std::string::npos && normal.find(':') == std::string::npos;
    // Looks at the path part by part. Whole parts are compared, so "assets/a..b.lua" passes, while
    // "assets//x" (an empty part) and "assets/../x" are refused. Without a further slash, the part
    // runs to the end of the text and start moves past it, which ends the loop.
    for (size_t start = 0; good && start < normal.size();) {
        const size_t slash = std::min(normal.find('/', start), normal.size());
        const std::string_view part = std::string_view(normal).substr(start, slash - start);
        good = !part.empty() && part != "." && part != "..";
        start = slash + 1;
    }
    if (good)
        return normal;
    LogLine(TString::Format("[%s] The output path \"%s\" is refused: it must be a relative path below assets/ "
                            "without \".\" or \"..\" parts.",
                            command, TString::FromView(path)));
    return {};
}

bool IsGeneratorPathInside(const char* command, const std::string& path)
{
    const std::filesystem::path target(path);
    const std::filesystem::path first = target.begin() != target.end() ? *target.begin() : std::filesystem::path();
    std::error_code error;
    // weakly_canonical resolves the links of the part that exists; the rest cannot hold one yet.
    const std::filesystem::path root = std::filesystem::weakly_canonical(first, error);
    std::filesystem::path resolved;
    if (!error)
        resolved = std::filesystem::weakly_canonical(target, error);
    // Compares whole path parts, so a folder "assets2" does not count as lying in "assets". Every
    // part of root must match and at least one more must follow; a path equal to the root is
    // refused, as is one that fails to resolve.
    if (!error) {
        const auto [rootEnd, resolvedAt] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
        if (rootEnd == root.end() && resolvedAt != resolved.end())
            return true;
    }
    LogLine(TString::Format("[%s] The path \"%s\" is refused: it leads out of %s/ through a link.", command,
                            TString::FromView(path), TString::FromView(first.generic_string())));
    return false;
}

bool WriteGeneratedFile(const char* command, const std::string& path, const std::string& text)
{
    if (!IsGeneratorPathInside(command, path))
        return false;
    const std::filesystem::path target(path);
    // The temporary file lies beside the target, so the rename stays within one folder and readers
    // do not see a half-written file.
    std::filesystem::path partial = target;
    partial += ".part";
    std::error_code error;
    // A failure here needs no check of its own: opening the temporary file then fails and is
    // logged below.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    bool written = false;
    if (FILE* output = std::fopen(partial.c_str(), "wb")) {
        written = std::fwrite(text.data(), 1, text.size(), output) == text.size();
        // fclose comes first in the condition so that the file is closed even after a short write.
        // Its result counts because buffered bytes may only fail to reach the disk at that point.
        written = std::fclose(output) == 0 && written;
    }
    if (written) {
        std::filesystem::rename(partial, target, error);
        written = !error;
    }
    if (!written) {
        std::filesystem::remove(partial, error);
        LogLine(TString::Format("[%s] Unable to write \"%s\": the file there stays as it was.", command,
                                TString::FromView(path)));
    }
    return written;
}

std::string LuaKeyForName(const std::string& name)
{
    if (IsLuaName(name))
        return name;
    return "[" + QuoteForLua(TString::FromView(name)) + "]";
}
