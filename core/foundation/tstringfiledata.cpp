// TStringFileData: an owned byte array that grows as it is written.
#include "core/foundation/tstringfiledata.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace LF50 {

// Closing first drops earlier content, so each opening starts with an empty stream, whatever the
// mode.
bool TStringFileData::Open(const TString&, int32_t mode)
{
    Close();
    mMode = mode;
    mEnd = false;
    return true;
}

void TStringFileData::Close()
{
    mBytes.reset();
    mMode = 0;
    mCapacity = 0;
    mSize = 0;
    mPosition = 0;
    mEnd = true;
}

void TStringFileData::UngetLast()
{
    Seek(-1, kSeekCurrent);
    // Cleared here as well, because Seek can return without touching the flag.
    mEnd = false;
}

void TStringFileData::Seek(int32_t offset, int32_t origin)
{
    const std::optional<int64_t> target = SeekTarget(mPosition, mSize, offset, origin);
    if (!target)
        return;
    // Stopping at the size keeps the position within the written bytes, so a later write cannot
    // leave a gap.
    if (*target > mSize) {
        mPosition = mSize;
        return;
    }
    mPosition = static_cast<int32_t>(std::max<int64_t>(*target, 0));
    mEnd = false;
}

int32_t TStringFileData::Read(void* buffer, int32_t count)
{
    if (buffer == nullptr || count <= 0)
        return 0;
    // With size 10 and position 8, asking for 4 delivers 2 and sets the flag; asking for exactly 2
    // does not.
    if (int64_t{mPosition} + count > mSize) {
        mEnd = true;
        count = mSize - mPosition;
    }
    if (count <= 0)
        return 0;
    std::memcpy(buffer, mBytes.get() + mPosition, static_cast<size_t>(count));
    mPosition += count;
    return count;
}

// Writes all of count or nothing; a refused write leaves bytes, size and position as they were.
int32_t TStringFileData::Write(const void* buffer, int32_t count)
{
    if (buffer == nullptr || count <= 0)
        return 0;
    const int64_t needed = int64_t{mPosition} + count;
    constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();
    if (needed > kMaxSize)
        return 0;
    if (needed > mCapacity) {
        int64_t capacity = int64_t{mCapacity} * 2;
        // From capacity 100, needing 110 gives 200. A write of 150 at position 100 needs 250, so
        // it gives 200 + 300 = 500.
        if (capacity < needed)
            capacity = int64_t{mCapacity} * 2 + int64_t{count} * 2;
        // needed was checked against the same limit, so the capped capacity still suffices.
        capacity = std::min(capacity, kMaxSize);
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]);
        if (!grown)
            return 0;
        if (mSize > 0)
            std::memcpy(grown.get(), mBytes.get(), static_cast<size_t>(mSize));
        mBytes = std::move(grown);
        mCapacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(mBytes.get() + mPosition, buffer, static_cast<size_t>(count));
    mPosition += count;
    // Overwriting earlier bytes does not shrink the size.
    mSize = std::max(mSize, mPosition);
    return count;
}

} // namespace LF50
