// TDiskFileData: disk files through the platform's stdio streams.
#include "core/foundation/tdiskfiledata.h"

#include <string_view>

#include <sys/stat.h>

#include "platform/win32/win32_file.h"

namespace LF50 {

// Wraps one stdio stream, with a null mFile as the closed state that each operation checks first.
// Open sets mFile and may cache the size; Read remembers its last byte so that UngetLast can push
// it back. Close puts the fields back to their closed values, and both Open and the destructor go
// through it, so a second Open never leaks the first stream.
TDiskFileData::~TDiskFileData()
{
    Close();
}

const char* TDiskFileData::ModeText(int32_t mode)
{
    switch (mode) {
    case kFileWrite:
        return "wb";
    case kFileAppend:
        return "ab";
    case kFileUpdate:
        return "rb+";
    default:
        return "rb";
    }
}

bool TDiskFileData::Open(const TString& location, int32_t mode)
{
    Close();
    if (location.IsEmpty())
        return false;
    mFile = OpenFileStream(location.CStr(), ModeText(mode));
    if (mFile == nullptr)
        return false;
    struct stat status{};
    // The whole mode text must match, so "rb+" gets no cached size: its own writes could make the
    // file longer. Anything that is not a regular file keeps -1, and Size then measures by
    // seeking.
    if (std::string_view(ModeText(mode)) == "rb" && fstat(fileno(mFile), &status) == 0 && S_ISREG(status.st_mode))
        mReadSize = static_cast<int32_t>(status.st_size);
    return true;
}

void TDiskFileData::Close()
{
    if (mFile != nullptr) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    mLastByte = -1;
    mReadSize = -1;
}

void TDiskFileData::UngetLast()
{
    if (mFile != nullptr && mLastByte >= 0)
        std::ungetc(mLastByte, mFile);
    // One read allows one push-back: a second call before the next read finds -1 and does nothing.
    mLastByte = -1;
}

void TDiskFileData::Seek(int32_t offset, int32_t origin)
{
    if (mFile == nullptr)
        return;
    int whence;
    switch (origin) {
    case kSeekCurrent:
        whence = SEEK_CUR;
        break;
    case kSeekStart:
        whence = SEEK_SET;
        break;
    case kSeekEnd:
        whence = SEEK_END;
        break;
    default:
        return;
    }
    std::fseek(mFile, offset, whence);
    // A byte read before the seek is not the byte before the new position.
    mLastByte = -1;
}

int32_t TDiskFileData::Size()
{
    if (mFile == nullptr)
        return 0;
    if (mReadSize >= 0)
        return mReadSize;
    // The position is saved and put back, so the caller's next read or write goes on where it was.
    const long position = std::ftell(mFile);
    std::fseek(mFile, 0, SEEK_END);
    const long size = std::ftell(mFile);
    std::fseek(mFile, position, SEEK_SET);
    return static_cast<int32_t>(size);
}

int32_t TDiskFileData::Tell()
{
    return mFile == nullptr ? 0 : static_cast<int32_t>(std::ftell(mFile));
}

int32_t TDiskFileData::Read(void* buffer, int32_t count)
{
    if (mFile == nullptr || buffer == nullptr || count <= 0)
        return 0;
    const size_t delivered = std::fread(buffer, 1, static_cast<size_t>(count), mFile);
    // Read as unsigned char, so a byte 0xFF is remembered as 255 and not as -1, which means none.
    if (delivered > 0)
        mLastByte = static_cast<const unsigned char*>(buffer)[delivered - 1];
    return static_cast<int32_t>(delivered);
}

int32_t TDiskFileData::Write(const void* buffer, int32_t count)
{
    if (mFile == nullptr || buffer == nullptr || count <= 0)
        return 0;
    return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), mFile));
}

bool TDiskFileData::Eof()
{
    // The indicator is set by a read that runs past the end: after reading exactly the last byte
    // this is still false.
    return mFile == nullptr || std::feof(mFile) != 0;
}

} // namespace LF50
