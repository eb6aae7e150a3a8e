// TRenderView: the engine's platform view: it owns the graphics device, presents frames,
// clears the back buffer at the start of a frame, resizes, and recovers from a lost device.
#pragma once

#include <cstdint>

#include "core/foundation/tstring.h"

namespace LF50 {

class TTextureData;

class TRenderView {
public:
    virtual ~TRenderView() = default;
    TRenderView(const TRenderView&) = delete;
    TRenderView& operator=(const TRenderView&) = delete;

    // Creates the device; false (logged) when it cannot.
    virtual bool Init() = 0;
    // New device data for a texture; the caller owns it.
    virtual TTextureData* CreateTextureData() = 0;
    // Shows the back buffer; recovers the device when presentation fails.
    virtual void Present() = 0;
    // Told when a render-target block ends.
    virtual void OnRenderTargetEnded() = 0;
    // Before every drawn frame: recovers a lost device and clears the back buffer to black.
    virtual void BeginFrame() = 0;
    // The back-buffer size; 0 x 0 until a size is set.
    void GetSize(int32_t& width, int32_t& height) const
    {
        width = mWidth;
        height = mHeight;
    }
    // Stores the back-buffer size.
    virtual void SetSize(int32_t width, int32_t height)
    {
        mWidth = width;
        mHeight = height;
    }
    // Asked by the loader thread when it starts; false ends it at once.
    virtual bool OnLoaderThreadStart() = 0;
    // Told by the loader thread when it ends.
    virtual void OnLoaderThreadEnd() = 0;
    // Releases the device.
    virtual void Release() = 0;
    // "hardware" or "software": how the device processes vertices.
    virtual TString LogVertexProcessing() = 0;

protected:
    TRenderView() = default;

    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

} // namespace LF50
