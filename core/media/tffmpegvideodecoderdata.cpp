/*
 * Plays a video file into a texture with FFmpeg. Open chains the file, a custom I/O, the format
 * reader and the decoder, and succeeds only once a first picture is decoded. Advance adds time to
 * a clock, decodes until the current picture has caught up and has CopyFrame convert it to BGRA
 * pixels. Frame number, clock and current picture move together, so seeking back means opening the
 * file again and decoding forward.
 */
#include "core/media/tffmpegvideodecoderdata.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "core/media/tvideofileio.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"

namespace LF50 {

TFFMpegVideoDecoderData::~TFFMpegVideoDecoderData()
{
    Close();
}

// Starts with Close, so an open decoder can be opened again, and the failures after the file is
// open also go through Close to release what was built so far.
bool TFFMpegVideoDecoderData::Open(const TString& path)
{
    Close();
    mFile = OpenFileNew(path, kFileRead);
    if (mFile == nullptr)
        return false;
    mPath = path;
    mClock = 0.0f;

    mFormat = avformat_alloc_context();
    mIo = CreateVideoFileIo(mFile.get());
    if (mFormat == nullptr || mIo == nullptr) {
        Close();
        return false;
    }
    // Set before avformat_open_input, which then reads through this I/O; that is why no file name
    // is passed.
    mFormat->pb = mIo;
    // A failed open frees the format context (and nulls it) but never the custom I/O.
    if (avformat_open_input(&mFormat, nullptr, nullptr, nullptr) < 0 ||
        avformat_find_stream_info(mFormat, nullptr) < 0) {
        Close();
        return false;
    }

    const int index = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
        AVStream* stream = mFormat->streams[index];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContext* context = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
        if (context != nullptr && avcodec_parameters_to_context(context, stream->codecpar) >= 0 &&
            avcodec_open2(context, codec, nullptr) == 0) {
            mStreamIndex = index;
            mStream = stream;
            mCodec = context;
        } else {
            // Reached with a null context too, when no decoder exists for the stream; FFmpeg
            // accepts that.
            avcodec_free_context(&context);
        }
    }
    if (mCodec == nullptr) {
        Close();
        return false;
    }

    mFrame = av_frame_alloc();
    mReceived = av_frame_alloc();
    mPacket = av_packet_alloc();
    // Starts at -1 so that the NextFrame call below makes the first picture number 0.
    mFrameNumber = -1;
    mSentVideo = false;
    mSentEnd = false;
    // The order counts: the scaler takes its size and pixel format from the picture NextFrame has
    // just decoded.
    if (mFrame == nullptr || mReceived == nullptr || mPacket == nullptr || !NextFrame() || !PrepareScaler()) {
        Close();
        return false;
    }
    return true;
}

// The format context reads through the custom I/O, and that through the file, so they are released
// in this order. mPath is kept.
void TFFMpegVideoDecoderData::Close()
{
    avcodec_free_context(&mCodec);
    av_frame_free(&mFrame);
    av_frame_free(&mReceived);
    av_packet_free(&mPacket);
    // Takes the pointer by value, unlike the calls above, so the member has to be nulled by hand.
    sws_freeContext(mScaler);
    mScaler = nullptr;
    avformat_close_input(&mFormat);
    FreeVideoFileIo(mIo);
    mFile.reset();
    mStream = nullptr;
    mStreamIndex = -1;
    mFrameNumber = -1;
    mImage = {};
}

bool TFFMpegVideoDecoderData::SendNextPacket()
{
    if (mSentEnd)
        return false;
    while (av_read_frame(mFormat, mPacket) >= 0) {
        const bool video = mPacket->stream_index == mStreamIndex;
        // A packet the decoder refuses is skipped: the next one may decode.
        const bool sent = video && avcodec_send_packet(mCodec, mPacket) >= 0;
        // av_read_frame hands over a reference for each packet, so it is dropped here for other
        // streams and refused packets as well.
        av_packet_unref(mPacket);
        if (sent) {
            mSentVideo = true;
            return true;
        }
    }
    // The end of the file: drain the pictures the decoder still holds.
    mSentEnd = true;
    // A null packet tells the decoder to drain. It is sent once, and only if some video packet was
    // accepted before.
    return mSentVideo && avcodec_send_packet(mCodec, nullptr) >= 0;
}

// Asks the decoder for a picture first and feeds it only on EAGAIN, since one packet may yield
// none or several. Decoding goes into mReceived, so mFrame still holds the last good picture when
// the stream ends.
bool TFFMpegVideoDecoderData::NextFrame()
{
    if (mCodec == nullptr)
        return false;
    for (;;) {
        const int result = avcodec_receive_frame(mCodec, mReceived);
        if (result == 0) {
            av_frame_unref(mFrame);
            av_frame_move_ref(mFrame, mReceived);
            ++mFrameNumber;
            return true;
        }
        if (result != AVERROR(EAGAIN) || !SendNextPacket())
            return false;
    }
}

bool TFFMpegVideoDecoderData::PrepareScaler()
{
    const auto format = static_cast<AVPixelFormat>(mFrame->format);
    // The cached context is reused while size and format stay the same and replaced when the
    // stream changes them. Source and target sizes are equal, so only the pixel format is
    // converted.
    mScaler = sws_getCachedContext(mScaler, mFrame->width, mFrame->height, format, mFrame->width, mFrame->height,
                                   AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    return mScaler != nullptr;
}

// Uses the decoding time stamp, then the presentation one, then 0. A stamp of 3003 in a time base
// of 1/90000 is about 0.033 seconds.
float TFFMpegVideoDecoderData::GetTime()
{
    if (mFrameNumber < 0 || mStream == nullptr)
        return 0.0f;
    int64_t stamp = mFrame->pkt_dts;
    if (stamp == AV_NOPTS_VALUE)
        stamp = mFrame->pts;
    if (stamp == AV_NOPTS_VALUE)
        stamp = 0;
    return static_cast<float>(static_cast<double>(stamp) * av_q2d(mStream->time_base));
}

// True without touching the texture while the current picture is not behind the clock. With
// pictures 0.04 apart, one at 0.08 and the clock moving to 0.10, the picture at 0.12 is decoded
// and copied. After a long step the pictures between are decoded but not copied.
bool TFFMpegVideoDecoderData::Advance(float seconds, const std::shared_ptr<TTexture>& texture)
{
    mClock += seconds;
    if (GetTime() >= mClock)
        return true;
    do {
        if (!NextFrame())
            return false;
    } while (GetTime() < mClock);
    return CopyFrame(texture);
}

bool TFFMpegVideoDecoderData::CopyFrame(const std::shared_ptr<TTexture>& texture)
{
    if (texture == nullptr || mFrameNumber < 0)
        return false;
    const int width = mFrame->width;
    const int height = mFrame->height;
    if (width <= 0 || height <= 0 || width != texture->GetWidth() || height != texture->GetHeight() || !PrepareScaler())
        return false;
    std::shared_ptr<TSurfaceTexture> surface = TTexture::GetSurfaceTexture(texture);
    TTextureData* data = surface != nullptr ? surface->GetTextureData() : nullptr;
    if (data == nullptr)
        return false;
    mImage.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(mImage.data()), nullptr, nullptr, nullptr};
    // BGRA takes four bytes a pixel, so rows are packed without padding: 640 pixels give a pitch
    // of 2560.
    const int pitches[4] = {width * 4, 0, 0, 0};
    if (sws_scale(mScaler, mFrame->data, mFrame->linesize, 0, height, planes, pitches) != height)
        return false;
    return data->SetPixels(width, height, mImage.data());
}

// From frame 40 to 10 the file is reopened at 0 and ten more pictures are decoded. The texture is
// left alone until CopyFrame runs.
void TFFMpegVideoDecoderData::SeekToFrame(int32_t frame)
{
    if (mFile == nullptr || mCodec == nullptr)
        return;
    if (frame < mFrameNumber) {
        // Open assigns its argument to mPath, so it gets a copy and not a reference to the member
        // itself.
        const TString path = mPath;
        if (!Open(path))
            return;
    }
    while (mFrameNumber < frame) {
        if (!NextFrame()) {
            mClock = 0.0f;
            return;
        }
    }
    // Puts the clock on the picture reached, so the next Advance counts from there.
    mClock = GetTime();
}

int32_t TFFMpegVideoDecoderData::GetWidth()
{
    return mCodec != nullptr ? mCodec->width : 0;
}

int32_t TFFMpegVideoDecoderData::GetHeight()
{
    return mCodec != nullptr ? mCodec->height : 0;
}

float TFFMpegVideoDecoderData::GetFrameRate()
{
    // The denominator is checked because av_q2d divides by it; a rate of 30000/1001 gives about
    // 29.97.
    if (mStream == nullptr || mStream->r_frame_rate.den == 0)
        return 0.0f;
    return static_cast<float>(av_q2d(mStream->r_frame_rate));
}

} // namespace LF50
