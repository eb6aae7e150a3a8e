// TFileBytes: a content file (a script, a loader spec, an effect spec, a spline) read whole by the
// loader ahead of its use, so that the thread that then needs it reads nothing. ReadWholeFile
// takes those bytes while the file is still as they were read, and reads the file itself
// otherwise: bytes read ahead are never used stale.
//
// "Still as read" is the file's stamp (device, inode, size, change and modification times)
// taken before and after the read. A file modified within kRacyMargin of its read could change
// again without a new time on a file system of coarse times, so such bytes are never taken.
//
// Depends on: the file layer, the asset base and the loader. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"

namespace LF50 {

// Where a location stood when its bytes were read: zero until stamped.
struct TFileStamp {
    uint64_t mDevice = 0;
    uint64_t mInode = 0;
    int64_t mSize = -1;
    int64_t mModified = 0; // nanoseconds
    int64_t mChanged = 0;  // nanoseconds
    TString mLocation;

    bool operator==(const TFileStamp& other) const = default;
};

class TFileBytes : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    // The coarsest file time this trusts (two seconds, as the coarsest file systems keep).
    static constexpr int64_t kRacyMargin = 2'000'000'000;

    explicit TFileBytes(TString name);
    ~TFileBytes() override;

    // The bytes of the logical name read ahead or on their way, else new ones queued on the
    // loader behind what a shown window waits for. Never reads here: without a loader the bytes
    // stay unread and ReadWholeFile reads the file itself. Null for an empty name.
    static std::shared_ptr<TFileBytes> ReadAhead(const TString& name);

    // Reads the whole file; false, with a log line, when it does not open or read whole.
    bool Process() override;
    // Read ahead of any need: never before what a shown window waits for.
    bool IsBackgroundLoad() const override;

    // Done: read, or failed with its log line.
    bool IsIn() const { return GetLoadState() != kAssetNotLoaded; }
    const TString& GetName() const { return mName; }

private:
    friend bool ReadWholeFile(const TString& name, std::string& bytes, bool* whole);
    friend bool IsFileReadAhead(const TString& name);

    TString mName;
    std::string mBytes;
    TFileStamp mStamp;
    // False when the file changed while it was read or may change unseen (written just before).
    bool mProven = false;
    std::atomic<bool> mRead{false};
};

// The whole file of a logical name appended to bytes: those the loader read ahead while the file
// is as they were read, else read here. False when the file does not open; *whole (when given)
// tells whether the read reached the file's end.
bool ReadWholeFile(const TString& name, std::string& bytes, bool* whole = nullptr);

// Whether ReadWholeFile would take bytes read ahead for the name now, reading nothing.
bool IsFileReadAhead(const TString& name);

// The stamp of a resolved location (ResolvePath), reading nothing; false when it is no file. Pack
// entries and memory blocks do not change while the program runs: their location is their stamp.
bool StampLocation(const TString& location, TFileStamp& stamp);
// Whether a file of that stamp, seen now, may still change unseen: modified within kRacyMargin.
bool IsRacyStamp(const TFileStamp& stamp);

} // namespace LF50
