// The log: a recursive lock around the debugger output, the waiting lines and the file.
#include "core/foundation/tlog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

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
    ClearPending(state);
}

} // namespace LF50
