// The log: a recursive lock around the debugger output, the waiting lines and the file.
#include "core/foundation/tlog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/foundation/tmutex.h"
#include "platform/win32/win32_debugoutput.h"

namespace LF50 {

namespace {

struct TLogState {
    TMutex lock;
    std::FILE* file = nullptr;
    std::string pending;
};

// Built on first use and never destroyed, so threads may log during static destruction.
TLogState& State()
{
    static TLogState* state = new TLogState();
    return *state;
}

// Keeps the newest lines within the limit, cutting at a line start.
void TrimPending(std::string& pending)
{
    if (pending.size() <= kLogPendingLimit)
        return;
    size_t cut = pending.size() - kLogPendingLimit;
    const size_t lineStart = pending.find('\n', cut);
    cut = lineStart == std::string::npos ? pending.size() : lineStart + 1;
    pending.erase(0, cut);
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

    state.pending.append(text.CStr(), static_cast<size_t>(text.ByteLength()));
    if (state.file) {
        std::fwrite(state.pending.data(), 1, state.pending.size(), state.file);
        std::fflush(state.file);
        state.pending.clear();
    } else {
        TrimPending(state.pending);
    }
}

void OpenLogFile(const TString& folder)
{
    TLogState& state = State();
    TMutexLock guard(state.lock);
    if (state.file) {
        std::fclose(state.file);
        state.file = nullptr;
        state.pending.clear();
    }
    // Said on standard error, once per opening: the log itself cannot carry it.
    if (folder.IsEmpty()) {
        std::fprintf(stderr, "[OpenLogFile] No user folder: the log file is not written.\n");
        return;
    }
    const std::string path = std::string(folder.CStr()) + "/logfile.txt";
    state.file = std::fopen(path.c_str(), "wb");
    if (state.file == nullptr)
        std::fprintf(stderr, "[OpenLogFile] Cannot open the log file %s: %s.\n", path.c_str(), std::strerror(errno));
}

void CloseLogFile()
{
    TLogState& state = State();
    TMutexLock guard(state.lock);
    if (state.file) {
        std::fclose(state.file);
        state.file = nullptr;
    }
    state.pending.clear();
    state.pending.shrink_to_fit();
}

} // namespace LF50
