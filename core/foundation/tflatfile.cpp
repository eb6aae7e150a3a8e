// TFlatFile: each entry stream owns its own disk stream of the pack, so threads read different
// entries of one pack at once without a lock.
#include "core/foundation/tflatfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/foundation/tdiskfiledata.h"
#include "core/foundation/tfilelocks.h"
#include "core/foundation/tpackfile.h"

namespace LF50 {

TFlatFile::TFlatFile()
{
    FileSystemLock();
}

TString TFlatFile::Location(int32_t packNumber, int32_t offset, int32_t size)
{
    return TString::Printf("@%d:%ld,%ld", packNumber, static_cast<long>(offset), static_cast<long>(size));
}

bool TFlatFile::Open(const TString& location, int32_t mode)
{
    Close();
    const char* text = location.CStr();
    const char* colon = std::strchr(text, ':');
    const char* comma = colon != nullptr ? std::strchr(colon, ',') : nullptr;
    if (text[0] != '@' || comma == nullptr)
        return false;
    const long number = std::strtol(text + 1, nullptr, 10);
    const long offset = std::strtol(colon + 1, nullptr, 10);
    const long size = std::strtol(comma + 1, nullptr, 10);
    if (number < 0 || number > INT32_MAX || offset < 0 || offset > INT32_MAX || size < 0 || size > INT32_MAX)
        return false;
    // The pack is opened by its disk path, never through the index: an index entry could name
    // the pack itself and every open would come back here.
    TString packPath;
    if (!GetPackPath(static_cast<int32_t>(number), packPath))
        return false;
    auto disk = std::make_unique<TDiskFileData>();
    if (!disk->Open(packPath, kFileRead))
        return false;
    mPack.Reset(std::move(disk));
    mOffset = static_cast<int32_t>(offset);
    mMode = mode;
    mSize = static_cast<int32_t>(size);
    mEnd = false;
    mPosition = 0;
    PositionPack();
    return true;
}

void TFlatFile::Close()
{
    mSize = 0;
    mPosition = 0;
    FileDataClose(&mPack);
    mEnd = true;
}

void TFlatFile::PositionPack()
{
    FileDataSeek(&mPack, mOffset + mPosition, kSeekStart);
}

void TFlatFile::UngetLast()
{
    if (mPosition <= 0)
        return;
    --mPosition;
    // Re-positioning is exact even when the pack stream's last read was not this entry's.
    PositionPack();
    mEnd = false;
}

void TFlatFile::Seek(int32_t offset, int32_t origin)
{
    const std::optional<int64_t> target = SeekTarget(mPosition, mSize, offset, origin);
    if (!target)
        return;
    if (*target > mSize) {
        mPosition = mSize;
    } else {
        mPosition = static_cast<int32_t>(std::max<int64_t>(*target, 0));
        mEnd = false;
    }
    PositionPack();
}

int32_t TFlatFile::Read(void* buffer, int32_t count)
{
    if (buffer == nullptr || count <= 0)
        return 0;
    if (int64_t{mPosition} + count > mSize) {
        mEnd = true;
        count = mSize - mPosition;
    }
    if (count <= 0)
        return 0;
    // Only the bytes the pack really delivered count, should it have changed on disk.
    const int32_t delivered = FileDataRead(&mPack, buffer, count);
    mPosition += delivered;
    return delivered;
}

} // namespace LF50
