// TWater ("Water"): a picture on a grid of vertices that sway in a travelling sine wave (the
// ripple) and ring out in circular waves where the player clicks or a script drops a stone
// through the Lua function WaterAddWave. It saves nothing beyond the window record. Main thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/foundation/trect.h"
#include "core/foundation/tvector.h"
#include "core/render/tvertexarray.h"
#include "game/base/twindowrgba.h"

namespace LF50 {
class TTexture;
} // namespace LF50

class TWater : public TWindowRGBA {
public:
    struct Source {
        int32_t mX = 0;
        int32_t mY = 0;
        // Age: starts at 0.01, grows by 0.1 a second; the source goes at 1.
        float mValue = 0.0f;
    };
    static constexpr int32_t kMaxSources = 20;
    // Vertex counts across and down lie in 10 .. 256 (16-bit indices).
    static constexpr int32_t kMinLines = 10;
    static constexpr int32_t kMaxLines = 256;

    TWater();
    ~TWater() override;

    // The creator of "Water"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TWater"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Sets WaterAddWave, reads the description, builds the grid and runs Animate every 20 ms.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // No save record on the saver's colour-only base.
    bool HasSaveRecord() const override { return !IsColourOnlyBase(); }
    void Draw() override;
    // Ripple and waves on the game's frame delta; only without a parent or with a visible one.
    bool Animate() override;
    // Adds a source where the player clicks inside the wave area; always false, so the click goes
    // on to the windows below.
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;

    // A source {x, y, value} (0.01: a new one) unless 20 are in use; true when added.
    bool AddSource(int32_t x, int32_t y, float value = 0.01f);

    int32_t GetSourceCount() const { return mSourceCount; }
    const Source& GetSource(int32_t index) const { return mSources[static_cast<size_t>(index)]; }
    int32_t GetHorizontalCount() const { return mHorizontal; }
    int32_t GetVerticalCount() const { return mVertical; }
    int32_t GetVertexCount() const { return mVertexCount; }
    int32_t GetIndexCount() const { return mIndexCount; }
    int32_t GetTriangleCount() const { return mTriangleCount; }
    LF50::TVertex2d* GetVertices() const { return mVertices.get(); }
    const LF50::TVec3* GetBasePositions() const { return mBase.get(); }
    const uint16_t* GetIndices() const { return mIndices.get(); }
    float GetPhase() const { return mPhase; }

private:
    void BuildGrid();
    // The summed ring heights at a base position, limited to the wave amplitude; drops the
    // sources that have reached 1 first.
    float WaveOffset(float x, float y);

    std::shared_ptr<LF50::TTexture> mImage;
    LF50::TRect mImageRect;
    std::unique_ptr<LF50::TVertex2d[]> mVertices;
    std::unique_ptr<LF50::TVec3[]> mBase;
    std::unique_ptr<uint16_t[]> mIndices;
    int32_t mIndexCount = 0;
    int32_t mVertexCount = 0;
    int32_t mTriangleCount = 0;
    int32_t mHorizontal = kMinLines;
    int32_t mVertical = kMinLines;
    bool mRippleActive = true;
    float mAnimSpeed = 1.0f;
    float mFrequency = 1.0f;
    float mAmplitudeX = 1.0f;
    float mAmplitudeY = 0.0f;
    bool mShowGrid = false;
    float mPhaseShiftX = 0.01f;
    float mPhaseShiftY = 0.01f;
    float mAmpFactorYMin = 1.0f;
    float mAmpFactorYMax = 1.0f;
    float mAmpFactorXMin = 1.0f;
    float mAmpFactorXMax = 1.0f;
    bool mFirstDraw = false;
    float mPhase = 0.0f;
    bool mWaves = false;
    float mWaveAmplitude = 10.0f;
    LF50::TRect mWaveArea;
    float mWaveLength = 15.0f;
    float mWaveDecayRadius = 60.0f;
    std::array<Source, kMaxSources> mSources{};
    int32_t mSourceCount = 0;
};
