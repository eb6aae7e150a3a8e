// The Ogg Vorbis data source over vorbisfile, and its builder.
#include "core/media/toggdatasource.h"

#include <algorithm>
#include <limits>

#include "core/media/toggcallbacks.h"

namespace LF50 {

namespace {

class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
public:
    std::shared_ptr<TSoundDataSource> Create(const TString& name, bool streaming, TString& why) override
    {
        auto source = std::make_shared<TOggDataSource>();
        // On failure the new source is dropped here and the caller gets null, with the reason in
        // why.
        if (!source->Open(name, streaming, &why))
            return nullptr;
        return source;
    }
};

// Static, because the registration is handed its address.
TOggDataSourceBuilder gOggBuilder;

std::unique_ptr<TFile> OpenSoundFile(const TString& name)
{
    // The exact name wins; "a.ogg" is tried only when "a" does not open.
    std::unique_ptr<TFile> file = OpenFileNew(name, kFileRead);
    if (!file)
        file = OpenFileNew(name + ".ogg", kFileRead);
    return file;
}

// What the decoder's refusal to open a stream says of the file.
const char* OpenRefusal(int result)
{
    switch (result) {
    case OV_EREAD:
        return "the file could not be read";
    case OV_ENOTVORBIS:
        return "not an Ogg Vorbis stream";
    case OV_EVERSION:
        return "a Vorbis version the decoder does not read";
    case OV_EBADHEADER:
        return "a damaged Vorbis header";
    default:
        return "the decoder refused it";
    }
}

// The whole compressed file as a memory source; null when it cannot be read.
TOggMemorySource* ReadIntoMemory(std::unique_ptr<TFile> file)
{
    const int32_t size = FileDataSize(file.get());
    auto memory = std::make_unique<TOggMemorySource>();
    // At least one byte is allocated, so an empty file still gives a valid pointer, with a length
    // of 0.
    memory->bytes = std::make_unique<uint8_t[]>(static_cast<size_t>(std::max(size, 1)));
    FileDataSeek(file.get(), 0, kSeekStart);
    const int32_t got = size > 0 ? FileDataRead(file.get(), memory->bytes.get(), size) : 0;
    // The length is what was really read, not the file size, so the decoder never reaches unfilled
    // bytes; a failed read counts as 0.
    memory->length = std::max(got, 0);
    // Handed out as a raw pointer because the decoder's close callback deletes it once the open
    // has succeeded.
    return memory.release();
}

} // namespace

TOggDataSource::TOggDataSource() = default;

TOggDataSource::~TOggDataSource()
{
    TMutexLock hold(mLock);
    Clear();
}

void TOggDataSource::Clear()
{
    // ov_clear calls the close callback, which deletes the source. It must come before the reset:
    // freeing the structure alone would leave the file or the memory block behind.
    if (mDecoder)
        ov_clear(mDecoder.get());
    mDecoder.reset();
}

bool TOggDataSource::Open(const TString& name, bool streaming, TString* why)
{
    TMutexLock hold(mLock);
    // The old stream goes before the new name is tried, so after a failed Open there is no decoder
    // and Read answers 0.
    Clear();
    std::unique_ptr<TFile> file = OpenSoundFile(name);
    if (!file) {
        if (why != nullptr)
            *why = "no such file";
        return false;
    }
    // Kept local until the open succeeds: mDecoder then never holds a decoder that failed to open,
    // and Clear never runs ov_clear on one.
    auto decoder = std::make_unique<OggVorbis_File>();
    *decoder = OggVorbis_File{};
    int result = 0;
    if (streaming) {
        auto* source = new TOggFileSource{std::move(file)};
        result = ov_open_callbacks(source, decoder.get(), nullptr, 0, OggFileCallbacks());
        // A failed open leaves the source to its caller.
        if (result != 0)
            delete source;
    } else {
        TOggMemorySource* source = ReadIntoMemory(std::move(file));
        result = ov_open_callbacks(source, decoder.get(), nullptr, 0, OggMemoryCallbacks());
        if (result != 0)
            delete source;
    }
    if (result != 0) {
        if (why != nullptr)
            *why = TString("OGG file could not be opened: ") + OpenRefusal(result);
        return false;
    }
    mDecoder = std::move(decoder);
    const vorbis_info* info = ov_info(mDecoder.get(), -1);
    mRate = info != nullptr ? static_cast<int32_t>(info->rate) : 0;
    mChannels = info != nullptr ? info->channels : 0;
    // ov_time_total answers a negative code when the length is unknown; that becomes 0.
    mDuration = std::max(ov_time_total(mDecoder.get(), -1), 0.0);
    const ogg_int64_t frames = ov_pcm_total(mDecoder.get(), -1);
    // Decoded size in bytes at 16 bits a sample, matching what Read asks of ov_read: 44100 stereo
    // frames give 44100 * 2 * 2 = 176400.
    mSize = frames > 0 ? static_cast<uint64_t>(frames) * static_cast<uint64_t>(mChannels) * 2u : 0u;
    // The decoder and mPosition must agree from here on, since Read seeks only when its offset
    // differs from mPosition.
    ov_pcm_seek(mDecoder.get(), 0);
    mPosition = 0;
    return true;
}

int32_t TOggDataSource::Read(void* destination, uint32_t offset, uint32_t count)
{
    TMutexLock hold(mLock);
    if (!mDecoder || mChannels <= 0)
        return 0;
    if (offset != mPosition) {
        mPosition = offset;
        // Byte offset to frame number: in stereo a frame is 4 bytes, so offset 4000 seeks to frame
        // 1000.
        ov_pcm_seek(mDecoder.get(), static_cast<ogg_int64_t>(offset / (static_cast<uint32_t>(mChannels) * 2u)));
    }
    const uint32_t wanted = std::min<uint32_t>(count, std::numeric_limits<int32_t>::max());
    char* out = static_cast<char*>(destination);
    uint32_t delivered = 0;
    // One ov_read may deliver far less than asked, so it is repeated until the buffer is full or
    // the stream ends. The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples.
    while (delivered < wanted) {
        int stream = 0;
        const long got =
            ov_read(mDecoder.get(), out + delivered, static_cast<int>(wanted - delivered), 0, 2, 1, &stream);
        // 0 is the end; a negative answer (a hole or damage) ends the read just the same.
        if (got <= 0)
            break;
        delivered += static_cast<uint32_t>(got);
    }
    // Advanced by what was delivered, not by what was asked, so a following read at that offset
    // goes on without a seek.
    mPosition += delivered;
    return static_cast<int32_t>(delivered);
}

void RegisterOggDataSource()
{
    RegisterSoundDataSourceBuilder("ogg", &gOggBuilder);
}

} // namespace LF50
