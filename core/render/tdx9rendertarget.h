// TDx9RenderTarget: switches the device from the back buffer to a texture's surface and back.
// Only one target is active at a time; targets do not nest. Main thread, under the renderer
// lock.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3d9/d3d9.h"

namespace LF50 {

class TTexture;

class TDx9RenderTarget {
public:
    TDx9RenderTarget() = default;
    // Ends a pending target.
    ~TDx9RenderTarget();
    TDx9RenderTarget(const TDx9RenderTarget&) = delete;
    TDx9RenderTarget& operator=(const TDx9RenderTarget&) = delete;

    // Renders into level 0 of the texture and begins a scene there; false (the back buffer
    // stays bound, nothing is held) when a target is active, the texture has no device
    // texture, or the device refuses.
    bool Begin(const std::shared_ptr<TTexture>& texture);
    // Ends the scene and binds the back buffer again; nothing when no target is active.
    void End();

    bool IsActive() const { return mTarget != nullptr; }
    // The target's size while active, else the view's back-buffer size as it is now (the view
    // gets its size after the renderer exists, and a window-mode switch changes it).
    int32_t GetWidth() const;
    int32_t GetHeight() const;

private:
    void ReleaseSurfaces();

    IDirect3DSurface9* mTarget = nullptr;
    IDirect3DSurface9* mSavedBackBuffer = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

} // namespace LF50
