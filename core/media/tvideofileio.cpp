// Reads answer AVERROR_EOF when nothing comes (the demuxer loops forever on 0), and seeks answer
// an error for a target outside the file or an unknown whence instead of pretending success.
#include "core/media/tvideofileio.h"

#include <cstdint>
#include <cstdio>
#include <limits>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace LF50 {

namespace {

int ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    TFile* file = static_cast<TFile*>(opaque);
    const int32_t got = size > 0 ? FileDataRead(file, buffer, size) : 0;
    return got > 0 ? got : AVERROR_EOF;
}

int64_t SeekFile(void* opaque, int64_t offset, int whence)
{
    TFile* file = static_cast<TFile*>(opaque);
    if (!FileDataIsOpen(file))
        return AVERROR(EIO);
    const int64_t size = FileDataSize(file);
    if ((whence & AVSEEK_SIZE) != 0)
        return size;
    int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = FileDataTell(file) + offset;
        break;
    case SEEK_END:
        target = size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0 || target > size || target > std::numeric_limits<int32_t>::max())
        return AVERROR(EINVAL);
    FileDataSeek(file, static_cast<int32_t>(target), kSeekStart);
    return FileDataTell(file) == target ? target : AVERROR(EIO);
}

} // namespace

AVIOContext* CreateVideoFileIo(TFile* file)
{
    auto* buffer = static_cast<uint8_t*>(av_malloc(kVideoIoBufferSize));
    if (buffer == nullptr)
        return nullptr;
    AVIOContext* io = avio_alloc_context(buffer, kVideoIoBufferSize, 0, file, &ReadPacket, nullptr, &SeekFile);
    if (io == nullptr)
        av_free(buffer);
    return io;
}

void FreeVideoFileIo(AVIOContext*& io)
{
    if (io == nullptr)
        return;
    // The demuxer may have swapped the buffer for one of its own; free whichever it holds.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

} // namespace LF50
