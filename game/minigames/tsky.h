// TSky ("Sky"): a picture that scrolls endlessly across and down (drifting clouds), made
// transparent around holes through a vertex mesh, and with a positive "splash" flashing like
// lightning: quick flashes in groups of three with a longer pause after each group. The flash
// drives the window's alpha. Scroll and flash live only in memory; the record is the window's.
// The mesh is drawn fine only where a hole fades it: its opaque cells go as a few rectangles of
// the same texture coordinates. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/tvertexarray.h"
#include "game/ui/tmodifywindow.h"

class TSky : public TModifyWindow {
public:
    // A hole's centre in vertex columns and rows, and its radius in the same units.
    struct Hole {
        int32_t mX = 0;
        int32_t mY = 0;
        int32_t mR = 0;
    };
    // Hole mesh vertex counts across and down lie in 2 .. 256 (16-bit indices).
    static constexpr int32_t kMinLines = 2;
    static constexpr int32_t kMaxLines = 256;
    // "freq" below this is 0: no flash.
    static constexpr float kMinFrequency = 0.1f;
    static constexpr int32_t kPeriodMs = 20;

    TSky();
    ~TSky() override;

    // The creator of "Sky"; its address is the class id.
    static LF50::TWindow* Create();
    static LF50::ClassId GetClassId();
    const char* GetClassName() const override { return "TSky"; }
    bool IsKindOf(LF50::ClassId id) const override;

    // Reads the scroll speeds, the flash, the mesh counts and the holes, loads the picture (as
    // a texture of its own when the cached one is an atlas entry: repeat addressing would reach
    // into its neighbours on the page), builds the hole mesh when there are holes, and runs
    // Animate every 20 ms.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // The picture on repeat addressing moved by the scroll offset: whole at the window's origin,
    // or through the hole mesh.
    void Draw() override;
    // Scrolls, then with a positive splash steps the flash and sets the alpha from it.
    void Update(float seconds) override;

    float GetFrequency() const { return mFrequency; }
    float GetSplash() const { return mSplash; }
    float GetOffsetX() const { return mOffsetX; }
    float GetOffsetY() const { return mOffsetY; }
    float GetFlashLevel() const { return mFlashLevel; }
    int32_t GetFlashCounter() const { return mFlashCounter; }
    const std::vector<Hole>& GetHoles() const { return mHoles; }
    int32_t GetHorizontalCount() const { return mHorizontal; }
    int32_t GetVerticalCount() const { return mVertical; }
    int32_t GetVertexCount() const { return mVertexCount; }
    int32_t GetIndexCount() const { return mIndexCount; }
    int32_t GetTriangleCount() const { return mTriangleCount; }
    const LF50::TVertex2d* GetBaseVertices() const { return mBase.get(); }
    const uint16_t* GetIndices() const { return mIndices.get(); }
    // What Draw sends for the mesh: the opaque cells merged into rectangles, then the cells
    // touching a hole's fade with their own triangles.
    int32_t GetDrawVertexCount() const { return static_cast<int32_t>(mDrawBase.size()); }
    int32_t GetDrawIndexCount() const { return static_cast<int32_t>(mDrawIndices.size()); }

private:
    void LoadOwnSurface();
    void BuildHoleMesh();
    void BuildDrawMesh();
    void StartFlash();

    float mFrequency = 1.0f;
    float mSplash = 0.0f;
    float mSpeed = 0.0f;
    float mSpeedY = 0.0f;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    float mFlashClock = 0.0f;
    float mFlashStart = 0.0f;
    float mFlashLevel = 0.0f;
    float mFlashPeak = 0.0f;
    float mRiseTime = 0.0f;
    int32_t mFlashCounter = 0;
    float mTimeToFlash = 0.0f;
    std::unique_ptr<LF50::TVertex2d[]> mBase;
    int32_t mVertexCount = 0;
    std::unique_ptr<uint16_t[]> mIndices;
    int32_t mIndexCount = 0;
    int32_t mTriangleCount = 0;
    int32_t mHorizontal = kMinLines;
    int32_t mVertical = kMinLines;
    std::vector<Hole> mHoles;
    // The drawn mesh: base vertices, the frame's copy (scrolled and faded) and the indices.
    std::vector<LF50::TVertex2d> mDrawBase;
    std::vector<LF50::TVertex2d> mDrawVertices;
    std::vector<uint16_t> mDrawIndices;
};
