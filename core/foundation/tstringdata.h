// TStringData: the shared, reference-counted record behind a TString.

// The text follows the header in the same heap block; the record keeps the lazily filled counts
// and the code-point index cache.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace LF50 {

class TStringData {
public:
    // Largest block a record may hold: byte lengths must fit a signed 32-bit count.
    static constexpr int64_t kMaxCapacity = 0x7FFFFFFF;

    // A record holding a copy of text (a null text gives an empty text in a block of 4);
    // the code-point count is set for texts of 0 or 1 bytes and left uncounted otherwise.
    // Null when the block cannot be allocated.
    static TStringData* Init(const char* text);
    // A record holding an empty text in a block of capacity bytes (raised to 4), with both
    // counts unknown. Null when the block cannot be allocated or is larger than kMaxCapacity.
    static TStringData* Init(int64_t capacity);
    // A record holding byteCount bytes of text plus a terminator (capacity byteCount + 1, at
    // least 4), byte length known, code-point count unknown. Null when it cannot be allocated.
    static TStringData* InitBytes(const char* text, size_t byteCount);
    // A private copy of the text of source in a block of at least capacity bytes; counts and
    // the backward-walk flag carry over. Null when the block cannot be allocated.
    static TStringData* CopyOf(const TStringData& source, int64_t capacity);

    // Reference counting; Release frees the record when the last reference goes.
    void AddRef() { mRefCount.fetch_add(1, std::memory_order_relaxed); }
    static void Release(TStringData* data)
    {
        if (data != nullptr && data->mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Free(data);
    }
    bool IsShared() const { return mRefCount.load(std::memory_order_acquire) > 1; }

    char* Text() { return reinterpret_cast<char*>(this + 1); }
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    uint32_t Capacity() const { return mCapacity; }

    // Code-point count and byte length, filled in on first use. Any thread may fill them:
    // every thread computes the same value from text that is not changed while shared.
    int32_t CharCount() const
    {
        const int32_t count = mCharCount.load(std::memory_order_relaxed);
        return count >= 0 ? count : CountChars();
    }
    int32_t ByteLength() const
    {
        const int32_t length = mByteLength.load(std::memory_order_relaxed);
        return length >= 0 ? length : MeasureBytes();
    }
    // Direct access for edits, which keep the counts exact or set them to -1 (unknown).
    int32_t KnownCharCount() const { return mCharCount.load(std::memory_order_relaxed); }
    void SetCharCount(int32_t count) { mCharCount.store(count, std::memory_order_relaxed); }
    void SetByteLength(int32_t length) { mByteLength.store(length, std::memory_order_relaxed); }

    // Byte offset of code-point index; walks from the cached (index, offset) pair forwards or
    // backwards, or from the start, and remembers the result. Only the creating thread, or
    // the only holder of the record, stores the pair; other readers walk without storing it.
    int32_t ByteOffsetOf(uint32_t index) const;
    // Forgets the cached pair when it lies beyond index (an edit moved the bytes after it).
    void InvalidateCacheFrom(int32_t index);

    // Whether stepping backwards over continuation bytes lands on the same boundaries as
    // stepping forwards (true for well-formed text); decided on first use and cached.
    bool IsWalkableBackward() const;
    // Edits that cannot keep the flag exact forget it; appending walkable text keeps it.
    void ForgetWalkable() { mWalkable.store(-1, std::memory_order_relaxed); }
    int8_t KnownWalkable() const { return mWalkable.load(std::memory_order_relaxed); }
    void SetWalkable(int8_t walkable) { mWalkable.store(walkable, std::memory_order_relaxed); }

private:
    explicit TStringData(uint32_t capacity);
    static void Free(TStringData* data);
    int32_t CountChars() const;
    int32_t MeasureBytes() const;
    static TStringData* Allocate(int64_t capacity);
    static uint64_t PackCache(uint32_t index, int32_t offset)
    {
        return (static_cast<uint64_t>(index) << 32) | static_cast<uint32_t>(offset);
    }

    std::atomic<int32_t> mRefCount{1};
    mutable std::atomic<int32_t> mCharCount{-1};
    mutable std::atomic<int32_t> mByteLength{-1};
    uint32_t mCapacity;
    // Cached index in the high half, its byte offset in the low half: one atomic word, so a
    // reader never sees an index paired with another index's offset.
    mutable std::atomic<uint64_t> mCachedPair{0};
    int32_t mOwnerThread;
    mutable std::atomic<int8_t> mWalkable{-1};
};

// Byte offset of the code point before the one at offset (index > 0): steps back over
// continuation bytes when the text allows it, else walks forwards from the start.
int32_t PreviousCharOffset(const TStringData& data, int32_t index, int32_t offset);

} // namespace LF50
