// The log: a recursive lock around the debugger output and the waiting lines; the file's text
// queued for the writing thread.
//
// Locks, in the order they are taken: lock (LogLine, opening and closing), writeLock (the file,
// held by whoever writes into it or replaces it), queueLock (the queued text, held for a swap).
// The writing thread takes writeLock and queueLock only, so a write the disk holds up never holds
// a caller of LogLine.
#include "core/foundation/tlog.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "core/foundation/tmutex.h"
#include "platform/win32/win32_debugoutput.h"

namespace LF50 {

namespace {

struct TLogState {
    TMutex lock;
    // A file is open: lines go to the queue (under lock).
    bool fileOpen = false;
    // The waiting lines, each with its line end, and their bytes in all (under lock).
    std::deque<std::string> pending;
    size_t pendingBytes = 0;

    std::mutex writeLock;
    std::FILE* file = nullptr;

    std::mutex queueLock;
    std::condition_variable queueChanged;
    std::string queued;
    // Bytes queued since the start, and bytes of them the file has had.
    uint64_t queuedUpTo = 0;
    uint64_t writtenUpTo = 0;
    std::function<void()> writeHook;
    bool writerStarted = false;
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

// Writes the queued text into the file; the caller holds writeLock.
void WriteQueuedLog(TLogState& state)
{
    std::string text;
    uint64_t upTo = 0;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> queue(state.queueLock);
        text.swap(state.queued);
        upTo = state.queuedUpTo;
        hook = state.writeHook;
    }
    if (!text.empty()) {
        if (hook)
            hook();
        if (state.file) {
            std::fwrite(text.data(), 1, text.size(), state.file);
            std::fflush(state.file);
        }
    }
    std::lock_guard<std::mutex> queue(state.queueLock);
    state.writtenUpTo = std::max(state.writtenUpTo, upTo);
    state.queueChanged.notify_all();
}

// The writing thread: lives as long as the process, like the state.
void RunLogWriter(TLogState& state)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> queue(state.queueLock);
            state.queueChanged.wait(queue, [&state] { return !state.queued.empty(); });
        }
        std::lock_guard<std::mutex> write(state.writeLock);
        WriteQueuedLog(state);
    }
}

void QueueLogText(TLogState& state, const char* text, size_t size)
{
    std::lock_guard<std::mutex> queue(state.queueLock);
    state.queued.append(text, size);
    state.queuedUpTo += size;
    state.queueChanged.notify_all();
}

// Writes what is queued into the file open now and closes it; the caller holds lock.
void CloseLogFileLocked(TLogState& state)
{
    std::lock_guard<std::mutex> write(state.writeLock);
    WriteQueuedLog(state);
    if (state.file) {
        std::fclose(state.file);
        state.file = nullptr;
    }
    state.fileOpen = false;
}

void StartLogWriter(TLogState& state)
{
    if (state.writerStarted)
        return;
    try {
        std::thread(RunLogWriter, std::ref(state)).detach();
        state.writerStarted = true;
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "[OpenLogFile] No thread for the log file (%s): lines are written as they come.\n",
                     error.what());
    }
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

    if (state.fileOpen) {
        for (const std::string& waiting : state.pending)
            QueueLogText(state, waiting.data(), waiting.size());
        if (!state.pending.empty())
            ClearPending(state);
        QueueLogText(state, text.CStr(), static_cast<size_t>(text.ByteLength()));
        if (!state.writerStarted) {
            std::lock_guard<std::mutex> write(state.writeLock);
            WriteQueuedLog(state);
        }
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
    if (state.fileOpen) {
        CloseLogFileLocked(state);
        ClearPending(state);
    }
    // Said on standard error, once per opening: the log itself cannot carry it. Its lines go on
    // to the debugger output, which is standard error.
    if (folder.IsEmpty()) {
        std::fprintf(stderr, "[OpenLogFile] No user folder: the log file is not written; the log goes to standard error.\n");
        return;
    }
    const std::string path = std::string(folder.CStr()) + "/logfile.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr) {
        std::lock_guard<std::mutex> write(state.writeLock);
        state.file = file;
        state.fileOpen = true;
        StartLogWriter(state);
    } else {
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
    if (state.fileOpen)
        CloseLogFileLocked(state);
    ClearPending(state);
}

void FlushLogFile()
{
    TLogState& state = State();
    std::unique_lock<std::mutex> queue(state.queueLock);
    const uint64_t upTo = state.queuedUpTo;
    state.queueChanged.wait(queue, [&state, upTo] { return state.writtenUpTo >= upTo; });
}

void SetLogWriteHookForTesting(std::function<void()> hook)
{
    TLogState& state = State();
    std::lock_guard<std::mutex> queue(state.queueLock);
    state.writeHook = std::move(hook);
}

} // namespace LF50
