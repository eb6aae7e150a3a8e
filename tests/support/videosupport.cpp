/*
 * Builds small movies and a silent sound in memory and reads textures back, so a test can tell
 * which picture a player is showing. MoviePixel is the shared formula: EncodeTestMovie paints with
 * it through a lossless codec, and ShownMovieFrame compares a texture with the same pictures
 * computed afresh. Both movie encoders run through EncodeMovie, which drives FFmpeg from codec to
 * finished Matroska bytes and leaves cleanup after a failed step to TMovieWriter. TMovieFolder
 * places the shared test movie where the file layer finds it.
 */
#include "tests/support/videosupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <functional>

#include "core/render/ttexturedata.h"

namespace WispTest {

namespace {

// Owns what the encoder allocates, whichever step fails.
struct TMovieWriter {
    AVFormatContext* mOutput = nullptr;
    AVCodecContext* mEncoder = nullptr;
    AVFrame* mFrame = nullptr;
    AVPacket* mPacket = nullptr;
    AVStream* mStream = nullptr;

    ~TMovieWriter()
    {
        av_packet_free(&mPacket);
        av_frame_free(&mFrame);
        avcodec_free_context(&mEncoder);
        // A buffer is still open here when encoding stopped early. It has to be closed and freed
        // by hand, before the context that points to it, because avformat_free_context does not
        // release pb.
        if (mOutput != nullptr && mOutput->pb != nullptr) {
            uint8_t* bytes = nullptr;
            avio_close_dyn_buf(mOutput->pb, &bytes);
            av_free(bytes);
        }
        avformat_free_context(mOutput);
    }

    // Sends the frame (null: the end) and writes every packet that comes out.
    bool Write(const AVFrame* frame)
    {
        // One frame may give no packet or several, so the loop runs until the encoder wants more
        // input (EAGAIN) or, after the null frame, is drained (EOF). Both count as success.
        if (avcodec_send_frame(mEncoder, frame) < 0)
            return false;
        for (;;) {
            const int result = avcodec_receive_packet(mEncoder, mPacket);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return false;
            // Writing the header may change the stream's time base, so the encoder's times are
            // converted: at 10 fps, time 3 becomes 300 in a stream that counts milliseconds.
            av_packet_rescale_ts(mPacket, mEncoder->time_base, mStream->time_base);
            mPacket->stream_index = mStream->index;
            if (av_interleaved_write_frame(mOutput, mPacket) < 0)
                return false;
        }
    }
};

// Writes the lowest byte first whatever the machine's byte order: 8000 (0x1F40) in four bytes
// gives 40 1F 00 00.
void PutLe(std::string& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

// Opaque, with green following x, red following y and the frame, and blue following the frame
// alone. Pixel (1, 2) of frame 3 has blue 74, green 7 and red 21, which makes 0xFF15074A. Since 23
// is odd, blue does not repeat within 256 frames, so pictures in that range all differ.
uint32_t MoviePixel(int x, int y, int frame)
{
    const auto blue = static_cast<uint32_t>(frame * 23 + 5) & 0xFF;
    const auto green = static_cast<uint32_t>(x * 7) & 0xFF;
    const auto red = static_cast<uint32_t>(y * 9 + frame) & 0xFF;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// Row by row from the top without padding, the same layout TexturePixels returns, so the two can
// be compared directly.
std::vector<uint32_t> MovieFrame(int width, int height, int frame)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(MoviePixel(x, y, frame));
    return pixels;
}

namespace {

// Encodes frames pictures at fps into Matroska; paint fills picture n of the frame.
std::string EncodeMovie(AVCodecID codecId, AVPixelFormat format, int width, int height, int frames, int fps,
                        const std::function<void(AVFrame*, int)>& paint)
{
    TMovieWriter writer;
    const AVCodec* codec = avcodec_find_encoder(codecId);
    if (codec == nullptr || avformat_alloc_output_context2(&writer.mOutput, nullptr, "matroska", nullptr) < 0)
        return {};
    writer.mStream = avformat_new_stream(writer.mOutput, nullptr);
    writer.mEncoder = avcodec_alloc_context3(codec);
    writer.mFrame = av_frame_alloc();
    writer.mPacket = av_packet_alloc();
    if (writer.mStream == nullptr || writer.mEncoder == nullptr || writer.mFrame == nullptr ||
        writer.mPacket == nullptr)
        return {};
    AVCodecContext* encoder = writer.mEncoder;
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = format;
    encoder->time_base = AVRational{1, fps};
    encoder->framerate = AVRational{fps, 1};
    if (codecId == AV_CODEC_ID_MPEG4) {
        encoder->bit_rate = 8000000;
        encoder->gop_size = 12;
        encoder->max_b_frames = 0;
    }
    // Must be set before avcodec_open2: a container with this flag keeps the codec's header in its
    // own header, and the encoder has to produce it separately. The parameters are copied after
    // opening so that they include it.
    if ((writer.mOutput->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(writer.mStream->codecpar, encoder) < 0)
        return {};
    writer.mStream->time_base = encoder->time_base;
    writer.mStream->avg_frame_rate = encoder->framerate;
    if (avio_open_dyn_buf(&writer.mOutput->pb) < 0 || avformat_write_header(writer.mOutput, nullptr) < 0)
        return {};

    AVFrame* frame = writer.mFrame;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0)
        return {};
    for (int n = 0; n < frames; ++n) {
        // The encoder may still hold a reference to the last picture's buffer; painting into it
        // without this call could change a picture already sent.
        if (av_frame_make_writable(frame) < 0)
            return {};
        paint(frame, n);
        // Counted in units of 1/fps, the encoder's time base, so picture n is shown at n/fps
        // seconds.
        frame->pts = n;
        if (!writer.Write(frame))
            return {};
    }
    // The null frame brings out packets the encoder has held back; they must be written before the
    // trailer finishes the file.
    if (!writer.Write(nullptr) || av_write_trailer(writer.mOutput) < 0)
        return {};
    uint8_t* bytes = nullptr;
    const int size = avio_close_dyn_buf(writer.mOutput->pb, &bytes);
    // The buffer is closed now, and clearing the pointer keeps the writer's destructor from
    // closing it a second time.
    writer.mOutput->pb = nullptr;
    std::string movie(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    av_free(bytes);
    return movie;
}

} // namespace

std::string EncodeTestMovie(int width, int height, int frames, int fps)
{
    // FFV1 is lossless and BGRA in memory matches MoviePixel's words on a little-endian machine,
    // so decoded pictures can be compared exactly. Rows are found through linesize because FFmpeg
    // may pad them.
    return EncodeMovie(AV_CODEC_ID_FFV1, AV_PIX_FMT_BGRA, width, height, frames, fps, [=](AVFrame* frame, int n) {
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0]);
            for (int x = 0; x < width; ++x)
                row[x] = MoviePixel(x, y, n);
        }
    });
}

std::string EncodeMpeg4Movie(int width, int height, int frames, int fps)
{
    return EncodeMovie(AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, width, height, frames, fps, [=](AVFrame* frame, int n) {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<uint8_t>((x + y + 4 * n) ^ (x * y >> 6));
        }
        // In YUV420P the two colour planes have half the width and height, so even sizes are
        // needed to cover the picture fully. Values wrap to a byte: in plane 2, y = 0 of picture 1
        // gives -2, stored as 254.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < height / 2; ++y) {
                uint8_t* row = frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane];
                for (int x = 0; x < width / 2; ++x)
                    row[x] = static_cast<uint8_t>(plane == 1 ? x + 2 * n : y - 2 * n);
            }
    });
}

std::string SilentWav()
{
    constexpr uint32_t kRate = 8000;
    // One second of sound: 8000 samples of two bytes each, 16,000 bytes.
    constexpr uint32_t kDataBytes = kRate * 2;
    std::string bytes = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 36 for the rest of the headers plus 16,000
    // of data gives 16,036.
    PutLe(bytes, 36 + kDataBytes, 4);
    bytes += "WAVEfmt ";
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2); // PCM
    PutLe(bytes, 1, 2); // mono
    PutLe(bytes, kRate, 4);
    PutLe(bytes, kRate * 2, 4);
    PutLe(bytes, 2, 2);
    PutLe(bytes, 16, 2);
    bytes += "data";
    PutLe(bytes, kDataBytes, 4);
    bytes.append(kDataBytes, '\0');
    return bytes;
}

// Answers an empty vector when there is no texture or it cannot be locked, which callers can tell
// from a real picture.
std::vector<uint32_t> TexturePixels(const std::shared_ptr<LF50::TTexture>& texture)
{
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (texture == nullptr || !texture->Lock(&pixels, &pitch, LF50::TTextureData::kLockReadOnly))
        return {};
    std::vector<uint32_t> copy;
    // pitch is applied to a uint32_t pointer and so counts pixels, not bytes. Copying only
    // GetWidth() of them per row drops any padding.
    for (int32_t y = 0; y < texture->GetHeight(); ++y)
        copy.insert(copy.end(), pixels + static_cast<ptrdiff_t>(y) * pitch,
                    pixels + static_cast<ptrdiff_t>(y) * pitch + texture->GetWidth());
    texture->Unlock();
    return copy;
}

// Encoded on the first call and kept for the whole process, so later tests share the same bytes.
const std::string& TestMovie()
{
    static const std::string bytes = EncodeTestMovie(kTestMovieWidth, kTestMovieHeight, kTestMovieFrames, 10);
    return bytes;
}

// Needs an exact match in every pixel and in size; a missing texture or a picture from elsewhere
// gives -1.
int ShownMovieFrame(const std::shared_ptr<LF50::TTexture>& texture)
{
    const std::vector<uint32_t> pixels = TexturePixels(texture);
    for (int frame = 0; frame < kTestMovieFrames; ++frame)
        if (pixels == MovieFrame(kTestMovieWidth, kTestMovieHeight, frame))
            return frame;
    return -1;
}

// The file layer is reset before the movie is written and again in the destructor, so what it
// knows of this folder does not carry over to the next test.
TMovieFolder::TMovieFolder()
{
    ResetFileLayer();
    Write("movie.mkv", TestMovie());
}

TMovieFolder::~TMovieFolder()
{
    ResetFileLayer();
}

} // namespace WispTest
