// A content file read whole by the loader, and the reads that take it while the file is unchanged.
#include "core/foundation/tfilebytes.h"

#include <sys/stat.h>

#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "core/foundation/tfile.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TFileBytes)
LF50_DEFINE_DERIVED_CLASS(TFileBytes, TAsset)

namespace {

// The bytes read ahead by normalised name, while anything holds them. Never destroyed: the
// loader may still finish a read while the program ends.
struct TReadAheadIndex {
    std::mutex mLock;
    std::map<TString, std::weak_ptr<TFileBytes>> mFiles;
};

TReadAheadIndex& ReadAheadIndex()
{
    static auto* index = new TReadAheadIndex;
    return *index;
}

std::shared_ptr<TFileBytes> FindReadAhead(const TString& key)
{
    TReadAheadIndex& index = ReadAheadIndex();
    std::lock_guard<std::mutex> guard(index.mLock);
    const auto it = index.mFiles.find(key);
    return it != index.mFiles.end() ? it->second.lock() : nullptr;
}

int64_t StampNanoseconds(const timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

int64_t WallNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return StampNanoseconds(now);
}

// Reads the open file to its end; whole when the stream reports its end.
bool ReadOpenFile(TFile& file, std::string& bytes)
{
    char buffer[4096];
    for (int32_t count; (count = FileDataRead(&file, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(count));
    return FileDataEof(&file);
}

} // namespace

bool StampLocation(const TString& location, TFileStamp& stamp)
{
    stamp = TFileStamp();
    stamp.mLocation = location;
    if (location.IsEmpty())
        return false;
    const char kind = location.CStr()[0];
    if (kind == '@' || kind == '&')
        return true;
    struct stat status{};
    if (stat(location.CStr(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    stamp.mDevice = static_cast<uint64_t>(status.st_dev);
    stamp.mInode = static_cast<uint64_t>(status.st_ino);
    stamp.mSize = static_cast<int64_t>(status.st_size);
    stamp.mModified = StampNanoseconds(status.st_mtim);
    stamp.mChanged = StampNanoseconds(status.st_ctim);
    return true;
}

bool IsRacyStamp(const TFileStamp& stamp)
{
    return stamp.mModified >= WallNow() - TFileBytes::kRacyMargin;
}

TFileBytes::TFileBytes(TString name) : mName(std::move(name))
{
}

TFileBytes::~TFileBytes() = default;

std::shared_ptr<TFileBytes> TFileBytes::ReadAhead(const TString& name)
{
    const TString key = NormalizeLogicalName(name);
    if (key.IsEmpty())
        return nullptr;
    std::shared_ptr<TFileBytes> bytes;
    {
        TReadAheadIndex& index = ReadAheadIndex();
        std::lock_guard<std::mutex> guard(index.mLock);
        std::weak_ptr<TFileBytes>& slot = index.mFiles[key];
        bytes = slot.lock();
        if (bytes != nullptr)
            return bytes;
        std::erase_if(index.mFiles, [](const auto& entry) { return entry.second.expired(); });
        bytes = std::make_shared<TFileBytes>(key);
        index.mFiles[key] = bytes;
    }
    bytes->QueueLoad(false);
    return bytes;
}

bool TFileBytes::Process()
{
    // Read once: a step redone after a display change may not move bytes a reader is copying.
    if (mRead.load(std::memory_order_acquire))
        return true;
    const int64_t started = WallNow();
    TFileStamp before;
    StampLocation(ResolvePath(mName, true), before);
    std::unique_ptr<TFile> file = OpenFileNew(mName, kFileRead);
    if (file == nullptr) {
        LogLine(TString::Format("[TFileBytes::Process] %s does not open", mName));
        return false;
    }
    std::string bytes;
    if (!ReadOpenFile(*file, bytes)) {
        LogLine(TString::Format("[TFileBytes::Process] %s did not read whole", mName));
        return false;
    }
    file.reset();
    TFileStamp after;
    const bool stamped = StampLocation(before.mLocation, after);
    // A write after the read moves the modification time past one this old; a change of the
    // times themselves moves the change time.
    mProven = stamped && before == after && before.mModified < started - kRacyMargin;
    mStamp = std::move(after);
    mBytes = std::move(bytes);
    mRead.store(true, std::memory_order_release);
    return true;
}

bool TFileBytes::IsBackgroundLoad() const
{
    return true;
}

bool IsFileReadAhead(const TString& name)
{
    const std::shared_ptr<TFileBytes> ahead = FindReadAhead(NormalizeLogicalName(name));
    if (ahead == nullptr || ahead->GetLoadState() != kAssetLoaded || !ahead->mProven)
        return false;
    TFileStamp now;
    return StampLocation(ResolvePath(name, true), now) && now == ahead->mStamp;
}

bool ReadWholeFile(const TString& name, std::string& bytes, bool* whole)
{
    if (IsFileReadAhead(name)) {
        // Loaded, so its bytes are published and never written again.
        const std::shared_ptr<TFileBytes> ahead = FindReadAhead(NormalizeLogicalName(name));
        if (ahead != nullptr) {
            bytes.append(ahead->mBytes);
            NoteFileReadAhead(name);
            if (whole != nullptr)
                *whole = true;
            return true;
        }
    }
    std::unique_ptr<TFile> file = OpenFileNew(name, kFileRead);
    if (file == nullptr)
        return false;
    const bool all = ReadOpenFile(*file, bytes);
    if (whole != nullptr)
        *whole = all;
    return true;
}

} // namespace LF50
