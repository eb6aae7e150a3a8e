// TVideoDecoderData: a movie decoder that reads one file, keeps a playback clock the caller
// advances and copies the frame that is due into a texture.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tstring.h"

namespace LF50 {

class TTexture;

class TVideoDecoderData {
public:
    TVideoDecoderData() = default;
    virtual ~TVideoDecoderData() = default;
    TVideoDecoderData(const TVideoDecoderData&) = delete;
    TVideoDecoderData& operator=(const TVideoDecoderData&) = delete;

    // Opens the movie and decodes its first frame without copying it anywhere.
    virtual bool Open(const TString& path) = 0;
    virtual void Close() = 0;
    // Moves the clock on by seconds and copies the first frame due at or after it, when the
    // current one is no longer due. False at the end of the stream.
    virtual bool Advance(float seconds, const std::shared_ptr<TTexture>& texture) = 0;
    // Copies the current frame into the texture as 32-bit BGRA.
    virtual bool CopyFrame(const std::shared_ptr<TTexture>& texture) = 0;
    // Makes frame n the current one, with the clock at its time.
    virtual void SeekToFrame(int32_t frame) = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    // The current frame counted from 0; -1 when none is decoded.
    virtual int32_t GetFrame() = 0;
    // The current frame's time in seconds.
    virtual float GetTime() = 0;
    virtual float GetFrameRate() = 0;
};

} // namespace LF50
