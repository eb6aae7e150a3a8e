// TRendererData: the renderer's frame state: statistics rings, the current texture and effect,
// the viewport and clip stacks, the mode flags, the screen offset, the view transform and the
// projection, the draw cache and the renderer lock. Owned by the renderer; main thread, except
// the lock, which the loader thread also takes for its texture work.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tcolor.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/tmutex.h"
#include "core/foundation/trect.h"
#include "core/foundation/tvector.h"
#include "core/render/tdrawcache.h"

namespace LF50 {

class TEffect;
class TTexture;

struct TRendererData {
    static constexpr uint32_t kRingSize = 60;

    TRendererData();
    // Lets go of the draw cache first, then of the rest.
    ~TRendererData();
    TRendererData(const TRendererData&) = delete;
    TRendererData& operator=(const TRendererData&) = delete;

    std::array<uint32_t, kRingSize> mThrashRing{};
    uint32_t mRingIndex = 0;
    float mFramesPerSecond = 0.0f;
    uint32_t mLastFrameTime = 0;
    std::array<uint32_t, kRingSize> mTimeRing{};
    bool mOverlayOn = false;
    std::shared_ptr<TTexture> mCurrentTexture;
    std::shared_ptr<TTexture> mBoundPage;
    std::vector<TRect> mClipStack;
    std::vector<TRect> mViewportStack;
    int32_t mDeviceWidth = 0;
    int32_t mDeviceHeight = 0;
    bool mIn2d = false;
    bool mIn3d = false;
    bool mDrawing = false;
    bool mRenderTarget = false;
    bool mViewSet = false;
    bool mWorldSet = false;
    bool mProjection2dSet = false;
    TColor mColor;
    std::unique_ptr<TDrawCache> mDrawCache;
    // Held from the start of a frame or render-target block to its end.
    TMutex mLock;
    std::shared_ptr<TEffect> mCurrentEffect;
    std::shared_ptr<TEffect> mDefault2dEffect;
    TVec3 mScreenOffset;
    TMat4 mViewTransform;
    TMat4 mProjection;
    bool mViewTransformOn = false;
    // Counts changes of the projection and the view transform.
    uint64_t mProjectionGeneration = 0;
    // The last two projections worked out from the projection, view transform, viewport size and
    // screen offset: a window's drawing goes to its offset and back, so both are asked again.
    struct TAppliedProjection {
        bool valid = false;
        uint64_t generation = 0;
        float width = 0.0f, height = 0.0f;
        TVec3 offset;
        TMat4 combined;
    };
    std::array<TAppliedProjection, 2> mApplied;
    uint32_t mAppliedNext = 0;
};

} // namespace LF50
