// TFileData: the abstract stream behind every file access by logical name, its open modes and
// seek origins.
#pragma once

#include <cstdint>
#include <optional>

#include "core/foundation/tstring.h"

namespace LF50 {

// Open modes. Any other value reads; a mode below kFileWrite counts as a read open wherever
// the mode is tested.
constexpr int32_t kFileRead = 0;    // "rb"
constexpr int32_t kFileWrite = 1;   // "wb": create or truncate
constexpr int32_t kFileAppend = 2;  // "ab"
constexpr int32_t kFileUpdate = 3;  // "rb+": read and write an existing file

// Seek origins.
constexpr int32_t kSeekCurrent = 0;
constexpr int32_t kSeekStart = 1;
constexpr int32_t kSeekEnd = 2;

// One open stream: a disk file, a pack entry, a memory block or the "buffer:" scratch stream.
// Positions, sizes and counts are 32-bit; files of 2 GiB or more are outside the model.
// Streams are not locked: one stream belongs to one thread at a time.
class TFileData {
public:
    TFileData() = default;
    virtual ~TFileData() = default;
    TFileData(const TFileData&) = delete;
    TFileData& operator=(const TFileData&) = delete;

    // Opens the stream on a location (its form depends on the kind) with a kFile... mode.
    virtual bool Open(const TString& location, int32_t mode) = 0;
    virtual void Close() = 0;
    // Steps back over the last byte read.
    virtual void UngetLast() = 0;
    // Moves by offset from the origin (kSeek...).
    virtual void Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t Size() = 0;
    virtual int32_t Tell() = 0;
    // Bytes delivered into buffer, at most count.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Bytes taken from buffer, at most count.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual bool Eof() = 0;
    // The stream's own bytes (Size of them), or null when it keeps none in memory.
    virtual uint8_t* GetBuffer() { return nullptr; }
};

// Where a seek of the in-memory streams lands before it is clamped to 0..size: offset from the
// position, the start or the end (offset + size). Nothing for an unknown origin.
std::optional<int64_t> SeekTarget(int32_t position, int32_t size, int32_t offset, int32_t origin);

} // namespace LF50
