// TFFMpegVideoDecoderData: the movie decoder on FFmpeg: the best video stream of any container
// it reads, frame by frame, converted to BGRA with point sampling.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tfile.h"
#include "core/media/tvideodecoderdata.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace LF50 {

// Nothing is logged: a movie that does not open answers false.
class TFFMpegVideoDecoderData final : public TVideoDecoderData {
public:
    TFFMpegVideoDecoderData() = default;
    ~TFFMpegVideoDecoderData() override;

    bool Open(const TString& path) override;
    // Safe to call twice.
    void Close() override;
    bool Advance(float seconds, const std::shared_ptr<TTexture>& texture) override;
    // False without a texture or a frame, or when the frame's size is not the texture's.
    bool CopyFrame(const std::shared_ptr<TTexture>& texture) override;
    // Backward reopens the file and decodes forward; past the end the clock becomes 0.
    void SeekToFrame(int32_t frame) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    int32_t GetFrame() override { return mFrameNumber; }
    float GetTime() override;
    float GetFrameRate() override;

private:
    // Makes the next picture the current frame; false when the stream has no more.
    bool NextFrame();
    // Reads packets until one of the video stream went to the decoder, or sends the end of the
    // stream once; false when there is nothing left to send.
    bool SendNextPacket();
    // A scaler for the current frame's size and format.
    bool PrepareScaler();

    AVFormatContext* mFormat = nullptr;
    AVIOContext* mIo = nullptr;
    AVStream* mStream = nullptr;
    AVCodecContext* mCodec = nullptr;
    AVFrame* mFrame = nullptr;
    // Receives pictures, so the current frame stays whole when the decoder has no more.
    AVFrame* mReceived = nullptr;
    AVPacket* mPacket = nullptr;
    SwsContext* mScaler = nullptr;
    int32_t mStreamIndex = -1;
    std::unique_ptr<TFile> mFile;
    float mClock = 0.0f;
    int32_t mFrameNumber = -1;
    TString mPath;
    bool mSentVideo = false;
    bool mSentEnd = false;
    std::vector<uint32_t> mImage;
};

} // namespace LF50
