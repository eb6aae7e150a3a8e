// TSky ("Sky"): a picture that scrolls endlessly across and down (drifting clouds), made
// transparent around holes through a vertex mesh, and with a positive "splash" flashing like
// lightning: quick flashes in groups of three with a longer pause after each group. The flash
// drives the window's alpha. Scroll and flash live only in memory; the record is the window's.
// The mesh is drawn fine only where a hole fades it, its opaque cells as a few rectangles of the
// same texture coordinates; both on clamped addressing but where a pixel's filter reaches across
// the picture's seam (the device's faster paths take clamped addressing only). A faded cell whose
// pixels sample only clear texels at the frame's scroll is left out: it would change no pixel,
// and each of its short rows costs the device a set-up of its own. Main thread only.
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
    const char* GetClassName() const override { return "TSky"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads the scroll speeds, the flash, the mesh counts and the holes, loads the picture (as
    // a texture of its own when the cached one is an atlas entry: repeat addressing would reach
    // into its neighbours on the page), builds the hole mesh when there are holes, and starts
    // stepping (StartStepping).
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // The picture on repeat addressing moved by the scroll offset: whole at the window's origin,
    // or through the hole mesh (as repeat addressing would show it).
    void Draw() override;
    // The modify window's fade step, then scrolls, then with a positive splash steps the flash
    // and sets the alpha from it.
    void Update(float seconds) override;

    // Lua SetSkyAnim: starts (true) or stops the sky's stepping. The game's sky steps on its
    // window animation from set-up to destruction, so here it changes nothing.
    virtual void SetSkyAnim(bool /*on*/) { }

    float GetFrequency() const { return mFrequency; }
    float GetOffsetX() const { return mOffsetX; }
    float GetOffsetY() const { return mOffsetY; }
    int32_t GetFlashCounter() const { return mFlashCounter; }
    int32_t GetHorizontalCount() const { return mHorizontal; }
    int32_t GetVerticalCount() const { return mVertical; }
    int32_t GetVertexCount() const { return mVertexCount; }
    int32_t GetIndexCount() const { return mIndexCount; }
    int32_t GetTriangleCount() const { return mTriangleCount; }
    const LF50::TVertex2d* GetBaseVertices() const { return mBase.get(); }
    const uint16_t* GetIndices() const { return mIndices.get(); }
    // What Draw sends for the mesh before the picture's seams cut it: the opaque cells merged
    // into rectangles, and the cells touching a hole's fade with their own triangles.
    int32_t GetFlatRectCount() const { return static_cast<int32_t>(mFlatRects.size()); }
    int32_t GetFadeTriangleCount() const { return static_cast<int32_t>(mFadeIndices.size() / 3); }
    // The faded cells the last Draw sent: a cell whose pixels sample only clear texels (alpha 0)
    // at the frame's scroll changes no pixel, and is left out.
    int32_t GetDrawnFadeCellCount() const { return mDrawnFadeCells; }
    // Whether such cells are left out (on by default); off draws every cell, for comparing the
    // two frames.
    static void SetClearCellsSkipped(bool on);

protected:
    // The last step of set-up: Animate every 20 ms.
    virtual void StartStepping();

private:
    void LoadOwnSurface();
    void BuildHoleMesh();
    void BuildDrawMesh();
    // Reads which texels of the picture show (alpha above 0) once it has loaded; false while
    // that is unknown (loading, or an atlas entry's page holds the texels).
    bool ReadSeenTexels();
    // Marks the faded cells whose pixels sample a texel that shows at this frame's scroll.
    void MarkSeenCells();
    void AddFadedCells(float alpha);
    void AddFlatPieces(LF50::TColor32 colour);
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
    // An opaque rectangle of the mesh: its corners' positions and unscrolled coordinates.
    struct FlatRect {
        float mX0, mY0, mX1, mY1;
        float mU0, mV0, mU1, mV1;
    };
    std::vector<FlatRect> mFlatRects;
    // The cells a hole fades: their vertices and triangles.
    std::vector<LF50::TVertex2d> mFadeBase;
    std::vector<uint16_t> mFadeIndices;
    bool mFadeByCell = false;
    // Each faded cell's number (row * columns + column), in mFadeIndices' order.
    std::vector<int32_t> mFadeCells;
    // The texels that show, a bit each, mSeenWords words a row, for the picture mSeenOf; empty
    // when unknown.
    std::vector<uint64_t> mSeenTexels;
    int32_t mSeenWords = 0;
    int32_t mSeenWidth = 0;
    int32_t mSeenHeight = 0;
    std::weak_ptr<LF50::TTexture> mSeenOf;
    // Whether each faded cell samples a texel that shows at this frame's scroll, and the texel
    // rows of a row of cells merged.
    std::vector<uint8_t> mFadeCellSeen;
    int32_t mDrawnFadeCells = 0;
    std::vector<uint64_t> mBand;
    // The frame's draws: on repeat addressing what lies about a seam of the picture, clamped the
    // rest.
    std::vector<LF50::TVertex2d> mWrapVertices;
    std::vector<uint16_t> mWrapIndices;
    std::vector<LF50::TVertex2d> mClampVertices;
    std::vector<uint16_t> mClampIndices;
};
