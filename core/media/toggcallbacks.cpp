// Decoder I/O over engine files and memory. Seeks answer -1 for a target outside the data, so
// the decoder sees a failed seek instead of reading from the wrong place.
#include "core/media/toggcallbacks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace LF50 {

namespace {

// The absolute target of a decoder seek (SEEK_SET, SEEK_CUR, SEEK_END); false for an unknown
// whence or a target outside 0..length.
bool SeekTarget(int64_t position, int64_t length, ogg_int64_t offset, int whence, int64_t& target)
{
    // The offset counts from the start, the current position or the end: with a length of 100,
    // SEEK_END and -10 give 90, while SEEK_END and 1 give 101, which is refused below.
    if (whence == SEEK_SET)
        target = offset;
    else if (whence == SEEK_CUR)
        target = position + offset;
    else if (whence == SEEK_END)
        target = length + offset;
    else
        return false;
    // A target equal to the length is accepted: vorbisfile seeks to the end to learn how long the
    // data is.
    return target >= 0 && target <= length;
}

size_t FileRead(void* buffer, size_t size, size_t count, void* source)
{
    TFile* file = static_cast<TOggFileSource*>(source)->file.get();
    if (size == 0 || count == 0)
        return 0;
    // FileDataRead counts in int32_t, so the request is capped at the largest whole number of
    // items that fits: for a size of 4 that is 2147483644 bytes.
    const size_t wanted = std::min<size_t>(size * count, std::numeric_limits<int32_t>::max() / size * size);
    const int32_t got = FileDataRead(file, buffer, static_cast<int32_t>(wanted));
    if (got <= 0)
        return 0;
    // Only whole items are reported, so the bytes of a cut item are given back for the next read:
    // 10 bytes at size 4 step back 2 and answer 2 items.
    const size_t partial = static_cast<size_t>(got) % size;
    if (partial != 0)
        FileDataSeek(file, -static_cast<int32_t>(partial), kSeekCurrent);
    return static_cast<size_t>(got) / size;
}

int FileSeek(void* source, ogg_int64_t offset, int whence)
{
    TFile* file = static_cast<TOggFileSource*>(source)->file.get();
    int64_t target = 0;
    if (!SeekTarget(FileDataTell(file), FileDataSize(file), offset, whence, target))
        return -1;
    FileDataSeek(file, static_cast<int32_t>(target), kSeekStart);
    // The position is read back to find out whether the seek took place.
    return FileDataTell(file) == target ? 0 : -1;
}

int FileClose(void* source)
{
    // Runs from ov_clear; deleting the source deletes its file too, so the source must come from
    // new.
    delete static_cast<TOggFileSource*>(source);
    return 0;
}

long FileTell(void* source)
{
    TFile* file = static_cast<TOggFileSource*>(source)->file.get();
    return file != nullptr ? FileDataTell(file) : -1;
}

size_t MemoryRead(void* buffer, size_t size, size_t count, void* source)
{
    auto* memory = static_cast<TOggMemorySource*>(source);
    if (size == 0)
        return 0;
    const int64_t left = memory->length - memory->position;
    // Clamped to what is left, then cut to whole items: with 10 bytes left, 5 items of 4 become 8
    // bytes and the answer is 2.
    const size_t bytes = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size * count), left));
    const size_t whole = bytes / size * size;
    std::memcpy(buffer, memory->bytes.get() + memory->position, whole);
    memory->position += static_cast<int64_t>(whole);
    return whole / size;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* memory = static_cast<TOggMemorySource*>(source);
    int64_t target = 0;
    if (!SeekTarget(memory->position, memory->length, offset, whence, target))
        return -1;
    // Set only after the check, so a refused seek moves nothing and the position stays within
    // 0..length, as MemoryRead needs for its count of bytes left.
    memory->position = target;
    return 0;
}

int MemoryClose(void* source)
{
    delete static_cast<TOggMemorySource*>(source);
    return 0;
}

long MemoryTell(void* source)
{
    return static_cast<long>(static_cast<TOggMemorySource*>(source)->position);
}

} // namespace

ov_callbacks OggFileCallbacks()
{
    // Each callback casts its void pointer to TOggFileSource, so these go only with a source of
    // that type.
    return ov_callbacks{FileRead, FileSeek, FileClose, FileTell};
}

ov_callbacks OggMemoryCallbacks()
{
    return ov_callbacks{MemoryRead, MemorySeek, MemoryClose, MemoryTell};
}

} // namespace LF50
