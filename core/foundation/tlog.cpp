// The log: a recursive lock around the debugger output, the waiting lines and the file.
#include "core/foundation/tlog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "core/foundation/tmutex.h"
#include "platform/win32/win32_debugoutput.h"

namespace LF50 {

namespace {

struct TLogState {
    TMutex lock;
    std::FILE* file = nullptr;
    // The waiting lines, each with its line end, and their bytes in all.
    std::deque<std::string> pending;
    size_t pendingBytes = 0;
};

// Built on first use and never destroyed, so threads may log during static destruction.
TLogState& State()
{
    static TLogState* state = new TLogState();
    return *state;
}

// Keeps the newest whole lines within the limit; dropping the oldest line costs the same
// whatever the lines behind it.
void TrimPending(TLogState& state)
{
    while (state.pendingBytes > kLogPendingLimit) {
        state.pendingBytes -= state.pending.front().size();
        state.pending.pop_front();
    }
}

void ClearPending(TLogState& state)
{
    state.pending.clear();
    state.pending.shrink_to_fit();
    state.pendingBytes = 0;
}

// Why the folder the log file could not be opened in is missing: ENOTDIR when a file stands in
// its path, the refusal of the nearest folder above it that exists but cannot be written to,
// else ENOENT (nobody made it).
int MissingFolderCause(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::path path(folder); !path.empty(); path = path.parent_path()) {
        const fs::file_status status = fs::status(path, error);
        if (fs::exists(status)) {
            if (!fs::is_directory(status))
                return ENOTDIR;
            return ::access(path.c_str(), W_OK | X_OK) == 0 ? ENOENT : errno;
        }
        if (path == path.root_path())
            break;
    }
    return ENOENT;
}

} // namespace

void LogLine(const TString& line)
{
    TLogState& state = State();
    TMutexLock guard(state.lock);

    TString text = line;
    text.Append("\r\n", 2);
    const std::u16string wide = text.ToWide();
    OutputDebugStringW(wide.c_str());

    if (state.file) {
        for (const std::string& waiting : state.pending)
            std::fwrite(waiting.data(), 1, waiting.size(), state.file);
        if (!state.pending.empty())
            ClearPending(state);
        std::fwrite(text.CStr(), 1, static_cast<size_t>(text.ByteLength()), state.file);
        std::fflush(state.file);
    } else {
        state.pending.emplace_back(text.CStr(), static_cast<size_t>(text.ByteLength()));
        state.pendingBytes += state.pending.back().size();
        TrimPending(state);
    }
}

void OpenLogFile(const TString& folder)
{
    TLogState& state = State();
    TMutexLock guard(state.lock);
    if (state.file) {
        std::fclose(state.file);
        state.file = nullptr;
        ClearPending(state);
    }
    // Said on standard error, once per opening: the log itself cannot carry it. Its lines go on
    // to the debugger output, which is standard error.
    if (folder.IsEmpty()) {
        std::fprintf(stderr, "[OpenLogFile] No user folder: the log file is not written; the log goes to standard error.\n");
        return;
    }
    const std::string path = std::string(folder.CStr()) + "/logfile.txt";
    state.file = std::fopen(path.c_str(), "wb");
    if (state.file == nullptr) {
        // A missing folder is the symptom: name the reason it could not be made.
        int cause = errno;
        if (cause == ENOENT || cause == ENOTDIR)
            cause = MissingFolderCause(folder.CStr());
        std::fprintf(stderr, "[OpenLogFile] Cannot open the log file %s: %s; the log goes to standard error.\n",
                     path.c_str(), std::strerror(cause));
    }
}

void CloseLogFile()
{
    TLogState& state = State();
    TMutexLock guard(state.lock);
    if (state.file) {
        std::fclose(state.file);
        state.file = nullptr;
    }
    ClearPending(state);
}

} // namespace LF50
