// TAnimatedTexture: a texture asset of frames with named timelines. The renderer draws the
// atlas entry of its current frame.
#pragma once

#include "core/render/ttexture.h"

namespace LF50 {

class TAnimatedTexture : public TTexture {
public:
    LF50_CLASS_PROTOCOL

    // The texture of the frame showing now; empty when there is none.
    virtual std::shared_ptr<TTexture> GetCurrentFrame() = 0;

protected:
    TAnimatedTexture() = default;
};

} // namespace LF50
