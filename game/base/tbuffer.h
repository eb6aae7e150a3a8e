// TBuffer: the little-endian byte buffer every save record of the game is written into and read
// from, its growth strategies, the 17-byte window identity and the 88-byte sprite-state record.
// Reads are bounds-checked: a read past the data, a negative length or a count larger than the
// bytes left yields 0 or empty and sets the sticky error flag, which loaders test to stop at the
// first bad record. Main thread only; a buffer is never shared between threads.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/foundation/tstring.h"

namespace LF50 {
struct TWindowTransform;
} // namespace LF50

// A window's identity in save data: the MD5 digest of its name path and whether it was made.
struct WindowId {
    uint8_t mDigest[16] = {};
    bool mValid = false;

    // Equal only when both are valid and their digests match.
    bool Matches(const WindowId& other) const;
};

class TBuffer {
public:
    // Decides how far a buffer grows when a write needs more room.
    class TGrowthStrategy {
    public:
        virtual ~TGrowthStrategy() = default;
        // The new capacity for at least needed bytes, given the current one.
        virtual uint32_t NextCapacity(uint32_t current, uint32_t needed) const = 0;
    };

    // Linear growth in steps of chunk bytes from the current capacity, never doubling.
    class TChunkGrowthStrategy : public TGrowthStrategy {
    public:
        explicit TChunkGrowthStrategy(int32_t chunk) : mChunk(chunk) { }
        uint32_t NextCapacity(uint32_t current, uint32_t needed) const override;

    private:
        int32_t mChunk;
    };

    static constexpr int32_t kDefaultChunk = 65535;

    // Empty; without a strategy it grows in chunks of kDefaultChunk. Owns the strategy.
    explicit TBuffer(std::unique_ptr<TGrowthStrategy> strategy = nullptr);
    // A buffer growing in chunks of the given size.
    explicit TBuffer(int32_t chunk);
    ~TBuffer();
    TBuffer(const TBuffer&) = delete;
    TBuffer& operator=(const TBuffer&) = delete;

    // Makes room for n more bytes at the position. False (buffer marked, one log line) when the
    // total would pass 2^31 - 1 bytes or memory cannot be had.
    bool Reserve(int32_t n);

    // Writes append at the position; after a failed write or a read error they write nothing.
    void WriteInt(int32_t value)
    {
        // The common case inline: room left and no error.
        const int32_t position = mPosition;
        if (mWriteLimit - position >= 4) {
            StoreWord(mData + position, static_cast<uint32_t>(value));
            mPosition = position + 4;
            return;
        }
        WriteIntSlow(value);
    }
    // A float's four bytes, bit for bit.
    void WriteFloat(float value) { WriteInt(static_cast<int32_t>(std::bit_cast<uint32_t>(value))); }
    void WriteChar(uint8_t value)
    {
        const int32_t position = mPosition;
        if (mWriteLimit - position >= 1) {
            mData[position] = value;
            mPosition = position + 1;
            return;
        }
        WriteCharSlow(value);
    }
    void WriteBool(bool value) { WriteChar(value ? 1 : 0); }
    // Eight bytes, low word first.
    void Write64(uint64_t value);
    void WriteDouble(double value);
    void WriteInt4(const int32_t values[4]);
    // 16 digest bytes, then the valid byte.
    void WriteWindowId(const WindowId& id);
    // int32 UTF-8 byte length, then the bytes, no terminator.
    void WriteString(const LF50::TString& text);
    // int32 length = other's written size, then those bytes.
    void WriteBuffer(const TBuffer& other);
    void WriteBytes(const void* bytes, int32_t count);
    // Makes room for count bytes at the position and answers where they go, for the caller to
    // fill whole (a record written in one reservation); null, nothing written, after an error or
    // when there is no room.
    uint8_t* WriteSpan(int32_t count) { return Place(count); }
    // Puts value over the four bytes at at, which were written before (a count or length written
    // ahead as a placeholder); nothing after an error or outside the data.
    void OverwriteInt(int32_t at, int32_t value);

    // Reads take from the position; past the data they yield 0 or empty and mark the buffer.
    // Inline while the bytes are there (a record's fields read one after another).
    int32_t ReadInt()
    {
        const int32_t position = mPosition;
        if (!mError && mSize - position >= 4) {
            mPosition = position + 4;
            return static_cast<int32_t>(LoadWord(mData + position));
        }
        return ReadIntSlow();
    }
    float ReadFloat() { return std::bit_cast<float>(ReadInt()); }
    uint8_t ReadChar()
    {
        const int32_t position = mPosition;
        if (!mError && mSize - position >= 1) {
            mPosition = position + 1;
            return mData[position];
        }
        return ReadCharSlow();
    }
    bool ReadBool() { return ReadChar() != 0; }
    uint64_t Read64();
    double ReadDouble();
    void ReadInt4(int32_t values[4]);
    WindowId ReadWindowId();
    // A length of 0 gives the empty string.
    void ReadString(LF50::TString& out);
    // A length of 0 leaves target as it was; otherwise target holds the bytes from its start,
    // its position 0, ready for reading.
    void ReadBuffer(TBuffer& target);
    // False (buffer marked, out untouched) when fewer than count bytes are left.
    bool ReadBytes(void* out, int32_t count);
    // The next count bytes where they lie, valid until the buffer changes: a reader takes a batch
    // after one bounds check. Null (buffer marked) when fewer are left; for a count of 0 the
    // answer may be null too, so readers test HasError.
    const uint8_t* ReadSpan(int32_t count) { return Take(count); }

    // Replaces the content by a copy of the bytes, position 0, error flag cleared: a buffer
    // ready for reading what a loader fetched. False (and marked) when memory cannot be had.
    bool Assign(const void* bytes, int32_t count);

    // The sticky error flag: set by a bad read or a failed write, kept until Assign.
    bool HasError() const { return mError; }
    void MarkError() { Fail(); }

    // While writing the bytes written; while reading the read cursor.
    int32_t GetPosition() const { return mPosition; }
    // Moves the cursor within the data (clamped to 0 .. size).
    void SetPosition(int32_t position);
    // The end of the data: what was written or assigned.
    int32_t GetSize() const { return std::max(mSize, mPosition); }
    int32_t GetCapacity() const { return mCapacity; }
    int32_t GetBytesLeft() const { return GetSize() - mPosition; }
    // Null while nothing was allocated.
    const uint8_t* GetData() const { return mData; }

private:
    static void StoreWord(uint8_t* out, uint32_t value)
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &value, 4);
        } else {
            out[0] = static_cast<uint8_t>(value);
            out[1] = static_cast<uint8_t>(value >> 8);
            out[2] = static_cast<uint8_t>(value >> 16);
            out[3] = static_cast<uint8_t>(value >> 24);
        }
    }
    static uint32_t LoadWord(const uint8_t* in)
    {
        if constexpr (std::endian::native == std::endian::little) {
            uint32_t value;
            std::memcpy(&value, in, 4);
            return value;
        } else {
            return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
        }
    }
    void WriteIntSlow(int32_t value);
    void WriteCharSlow(uint8_t value);
    // The reads past the end (or after an error): they fail and mark the buffer.
    int32_t ReadIntSlow();
    uint8_t ReadCharSlow();
    // Sets the error flag; writes stop.
    void Fail()
    {
        mError = true;
        mWriteLimit = 0;
    }
    // The next count bytes to read, or null (buffer marked) when fewer are left.
    const uint8_t* Take(int32_t count);
    // Makes room for count bytes at the position and returns where they go, or null.
    uint8_t* Place(int32_t count);
    bool Grow(uint32_t needed);

    uint8_t* mData = nullptr;
    int32_t mPosition = 0;
    // The capacity while writes may go on, 0 after an error: the inline write tests only this.
    int32_t mWriteLimit = 0;
    int32_t mCapacity = 0;
    // The end of the data as of the last step that looked; the writes past it move only the
    // position, so the end is the larger of the two.
    int32_t mSize = 0;
    bool mError = false;
    std::unique_ptr<TGrowthStrategy> mStrategy;
};

// The sprite-state record: 22 little-endian words (alpha, inherited word, origin x and y, flag
// word, the nine matrix elements, source rectangle left, right, top, bottom, tint a, r, g, b).
void WriteSpriteState(const LF50::TWindowTransform& transform, TBuffer& buffer);
// False (transform untouched) when the record is short.
bool ReadSpriteState(TBuffer& buffer, LF50::TWindowTransform& transform);
