// TBuffer: growth, the little-endian writes and bounds-checked reads, the sprite-state record.
#include "game/base/tbuffer.h"

#include "game/base/recordreads.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/foundation/tlog.h"
#include "core/render/twindowtransform.h"

using namespace LF50;

namespace {

// Keeps a record in one growing heap block, with integers stored lowest byte first. Writes get
// their room from Place and reads their bytes from Take; both advance the same position, so fields
// must be read in the order they were written. Once the buffer is marked, Place and Take answer
// null: writes are dropped and number reads give 0. A caller can therefore read a whole record and
// test for the error once, before applying it.
void BufferPut32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

// The bytes 01 02 00 00 give 1 + 2 x 256 = 513. Each byte is widened before its shift, since a
// plain byte becomes a signed int and a high one shifted by 24 would run into the sign bit.
uint32_t BufferGet32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
        static_cast<uint32_t>(in[3]) << 24;
}

} // namespace

// An id that is not valid matches nothing, not even another one with the same digest.
bool WindowId::Matches(const WindowId& other) const
{
    return mValid && other.mValid && std::memcmp(mDigest, other.mDigest, sizeof mDigest) == 0;
}

// Rounds the missing bytes up to whole chunks. With a chunk of 64, a capacity of 100 and 170
// needed, (70 + 63) / 64 gives 2 steps and a capacity of 228.
uint32_t TBuffer::TChunkGrowthStrategy::NextCapacity(uint32_t current, uint32_t needed) const
{
    if (current >= needed)
        return current;
    // Also keeps a zero chunk from the division below.
    if (mChunk <= 0)
        return needed;
    const uint64_t chunk = static_cast<uint64_t>(mChunk);
    const uint64_t steps = (static_cast<uint64_t>(needed) - current + chunk - 1) / chunk;
    const uint64_t next = current + steps * chunk;
    return next > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(next);
}

TBuffer::TBuffer(std::unique_ptr<TGrowthStrategy> strategy) : mStrategy(std::move(strategy))
{
    // Grow calls the strategy without a null test, so there has to be one.
    if (!mStrategy)
        mStrategy = std::make_unique<TChunkGrowthStrategy>(kDefaultChunk);
}

TBuffer::TBuffer(int32_t chunk) : mStrategy(std::make_unique<TChunkGrowthStrategy>(chunk))
{
}

TBuffer::~TBuffer()
{
    std::free(mData);
}

bool TBuffer::Grow(uint32_t needed)
{
    if (static_cast<uint32_t>(mCapacity) >= needed)
        return true;
    uint32_t next = mStrategy->NextCapacity(static_cast<uint32_t>(mCapacity), needed);
    // The capacity is a signed 32-bit count: a strategy stepping past it gets what is needed.
    if (next < needed || next > static_cast<uint32_t>(INT32_MAX))
        next = needed;
    // While mData is null this allocates the first block. On failure the old block stays valid, so
    // mData is replaced only after the test.
    void* grown = std::realloc(mData, next);
    if (grown == nullptr) {
        LogLine(TString::Printf("[TBuffer::Reserve] Cannot allocate %u bytes.", next));
        Fail();
        return false;
    }
    mData = static_cast<uint8_t*>(grown);
    mCapacity = static_cast<int32_t>(next);
    // A marked buffer keeps its write limit as it is; Assign sets the limit again when it clears
    // the mark.
    if (!mError)
        mWriteLimit = mCapacity;
    return true;
}

bool TBuffer::Reserve(int32_t n)
{
    // The sum is made in 64 bits because position plus n can pass the int32 range.
    if (n < 0 || static_cast<int64_t>(mPosition) + n > INT32_MAX) {
        LogLine(TString::Printf("[TBuffer::Reserve] %d more bytes would pass the buffer's limit.", n));
        Fail();
        return false;
    }
    return Grow(static_cast<uint32_t>(mPosition) + static_cast<uint32_t>(n));
}

// Makes room for count bytes at the position, steps over them and returns their start for the
// caller to fill. The pointer holds only until the next growth, which may move the block.
uint8_t* TBuffer::Place(int32_t count)
{
    if (mError || !Reserve(count))
        return nullptr;
    uint8_t* out = mData + mPosition;
    mPosition += count;
    // A write behind the end, after SetPosition went back, replaces bytes and leaves the size
    // alone.
    if (mPosition > mSize)
        mSize = mPosition;
    return out;
}

void TBuffer::WriteBytes(const void* bytes, int32_t count)
{
    if (count == 0)
        return;
    if (uint8_t* out = Place(count))
        std::memcpy(out, bytes, static_cast<size_t>(count));
}

void TBuffer::OverwriteInt(int32_t at, int32_t value)
{
    // The last place where four bytes fit is the size less 4: 6 in a buffer of 10. Any other place
    // is ignored without marking the buffer.
    if (mError || at < 0 || at > GetSize() - 4)
        return;
    BufferPut32(mData + at, static_cast<uint32_t>(value));
}

void TBuffer::WriteIntSlow(int32_t value)
{
    if (uint8_t* out = Place(4))
        BufferPut32(out, static_cast<uint32_t>(value));
}

void TBuffer::WriteCharSlow(uint8_t value)
{
    if (uint8_t* out = Place(1))
        *out = value;
}

void TBuffer::Write64(uint64_t value)
{
    if (uint8_t* out = Place(8)) {
        // The low half goes first, so all eight bytes run from lowest to highest.
        BufferPut32(out, static_cast<uint32_t>(value));
        BufferPut32(out + 4, static_cast<uint32_t>(value >> 32));
    }
}

void TBuffer::WriteDouble(double value)
{
    uint64_t bits;
    // Copies the bit pattern; reading the double through an integer pointer would be undefined.
    std::memcpy(&bits, &value, sizeof bits);
    Write64(bits);
}

void TBuffer::WriteInt4(const int32_t values[4])
{
    if (uint8_t* out = Place(16)) {
        for (int i = 0; i < 4; ++i)
            BufferPut32(out + 4 * i, static_cast<uint32_t>(values[i]));
    }
}

void TBuffer::WriteWindowId(const WindowId& id)
{
    // Sixteen bytes of digest and one for the valid flag.
    if (uint8_t* out = Place(17)) {
        std::memcpy(out, id.mDigest, 16);
        out[16] = id.mValid ? 1 : 0;
    }
}

void TBuffer::WriteString(const TString& text)
{
    const int32_t length = text.ByteLength();
    // Length and bytes go in one step, so a failure leaves no half record.
    if (uint8_t* out = Place(4 + length)) {
        BufferPut32(out, static_cast<uint32_t>(length));
        std::memcpy(out + 4, text.CStr(), static_cast<size_t>(length));
    }
}

void TBuffer::WriteBuffer(const TBuffer& other)
{
    // The other buffer counts up to its position, so bytes beyond that are not nested.
    const int32_t length = other.mPosition;
    if (static_cast<int64_t>(length) + 4 > INT32_MAX) {
        LogLine("[TBuffer::WriteBuffer] The nested buffer is too large.");
        Fail();
        return;
    }
    if (uint8_t* out = Place(4 + length)) {
        BufferPut32(out, static_cast<uint32_t>(length));
        if (length > 0)
            std::memcpy(out + 4, other.mData, static_cast<size_t>(length));
    }
}

const uint8_t* TBuffer::Take(int32_t count)
{
    // Count is compared with the bytes left instead of being added to the position, so a huge
    // length from a damaged record cannot overflow. A negative length is refused here too, which
    // spares ReadString and ReadBuffer their own test.
    if (mError || count < 0 || count > GetSize() - mPosition) {
        Fail();
        return nullptr;
    }
    const uint8_t* in = mData + mPosition;
    mPosition += count;
    return in;
}

bool TBuffer::ReadBytes(void* out, int32_t count)
{
    const uint8_t* in = Take(count);
    if (in == nullptr)
        return false;
    if (count > 0)
        std::memcpy(out, in, static_cast<size_t>(count));
    return true;
}

int32_t TBuffer::ReadIntSlow()
{
    const uint8_t* in = Take(4);
    return in != nullptr ? static_cast<int32_t>(BufferGet32(in)) : 0;
}

uint8_t TBuffer::ReadCharSlow()
{
    const uint8_t* in = Take(1);
    return in != nullptr ? *in : 0;
}

uint64_t TBuffer::Read64()
{
    const uint8_t* in = Take(8);
    if (in == nullptr)
        return 0;
    return static_cast<uint64_t>(BufferGet32(in)) | static_cast<uint64_t>(BufferGet32(in + 4)) << 32;
}

double TBuffer::ReadDouble()
{
    const uint64_t bits = Read64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void TBuffer::ReadInt4(int32_t values[4])
{
    const uint8_t* in = Take(16);
    // A failed read still fills all four values, with zeros.
    for (int i = 0; i < 4; ++i)
        values[i] = in != nullptr ? static_cast<int32_t>(BufferGet32(in + 4 * i)) : 0;
}

WindowId TBuffer::ReadWindowId()
{
    WindowId id;
    if (const uint8_t* in = Take(17)) {
        std::memcpy(id.mDigest, in, 16);
        id.mValid = in[16] != 0;
    }
    return id;
}

void TBuffer::ReadString(TString& out)
{
    const int32_t length = ReadInt();
    const uint8_t* in = Take(length);
    // An empty text and a failed read both give an empty string; only the buffer's mark tells them
    // apart.
    if (in == nullptr || length == 0) {
        out = TString();
        return;
    }
    out.Assign(reinterpret_cast<const char*>(in), static_cast<size_t>(length));
}

void TBuffer::ReadBuffer(TBuffer& target)
{
    const int32_t length = ReadInt();
    const uint8_t* in = Take(length);
    if (in == nullptr || length == 0)
        return;
    target.mPosition = 0;
    target.mSize = 0;
    // A target that cannot grow marks this buffer as well, so the caller sees the failure where it
    // is reading.
    if (!target.Grow(static_cast<uint32_t>(length))) {
        Fail();
        return;
    }
    std::memcpy(target.mData, in, static_cast<size_t>(length));
    target.mSize = length;
}

// Starts the buffer over with a copy of bytes, clearing an earlier mark, and leaves the position
// at 0 for reading. The bytes must not lie in this buffer, since Grow may move its block.
bool TBuffer::Assign(const void* bytes, int32_t count)
{
    mPosition = 0;
    mSize = 0;
    mError = false;
    mWriteLimit = mCapacity;
    if (count < 0) {
        Fail();
        return false;
    }
    if (count > 0 && !Grow(static_cast<uint32_t>(count)))
        return false;
    if (count > 0)
        std::memcpy(mData, bytes, static_cast<size_t>(count));
    mSize = count;
    return true;
}

void TBuffer::SetPosition(int32_t position)
{
    mSize = GetSize();
    // Clamped to the size taken above: with 10 bytes, -3 becomes 0 and 25 becomes 10.
    mPosition = position < 0 ? 0 : (position > mSize ? mSize : position);
}

// The record carries no field names or length, so ReadSpriteState has to follow the same order and
// types.
void WriteSpriteState(const TWindowTransform& transform, TBuffer& buffer)
{
    buffer.WriteFloat(transform.mAlpha);
    buffer.WriteInt(transform.mBlendMode);
    buffer.WriteFloat(transform.mOrigin.x);
    buffer.WriteFloat(transform.mOrigin.y);
    buffer.WriteInt(transform.mFlags);
    for (float element : transform.mMatrix.m)
        buffer.WriteFloat(element);
    // Right before top, alpha before red: the order is the format's.
    buffer.WriteInt(transform.mSourceRect.left);
    buffer.WriteInt(transform.mSourceRect.right);
    buffer.WriteInt(transform.mSourceRect.top);
    buffer.WriteInt(transform.mSourceRect.bottom);
    buffer.WriteFloat(transform.mTint.a);
    buffer.WriteFloat(transform.mTint.r);
    buffer.WriteFloat(transform.mTint.g);
    buffer.WriteFloat(transform.mTint.b);
}

bool ReadSpriteState(TBuffer& buffer, TWindowTransform& transform)
{
    // Works on a copy, so a refused record leaves the caller's transform untouched and members
    // outside the record keep their values.
    TWindowTransform read = transform;
    read.mAlpha = ReadFiniteFloat(buffer);
    read.mBlendMode = buffer.ReadInt();
    read.mOrigin.x = ReadFiniteFloat(buffer);
    read.mOrigin.y = ReadFiniteFloat(buffer);
    read.mFlags = buffer.ReadInt();
    for (float& element : read.mMatrix.m)
        element = ReadFiniteFloat(buffer);
    read.mSourceRect.left = buffer.ReadInt();
    read.mSourceRect.right = buffer.ReadInt();
    read.mSourceRect.top = buffer.ReadInt();
    read.mSourceRect.bottom = buffer.ReadInt();
    read.mTint.a = ReadFiniteFloat(buffer);
    read.mTint.r = ReadFiniteFloat(buffer);
    read.mTint.g = ReadFiniteFloat(buffer);
    read.mTint.b = ReadFiniteFloat(buffer);
    if (buffer.HasError())
        return false;
    transform = read;
    return true;
}
