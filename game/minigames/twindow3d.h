// TWindow3D (window type "Window3D"): one picture drawn as a free quadrilateral whose corners
// (LU, RU, RD, LD) have depths. The corners travel from a start pose to a finish pose over a set
// time, at constant speed or accelerating from rest, and the quad is drawn flat or through a
// fixed perspective camera, so that a picture can swing, fold or fly in. The picture is a
// texture, another image window's picture, or a scene item rendered into the quad. With the
// edit-mode flag the corners can be nudged with the keys and the wheel and are shown on screen.
//
// Depends on: the game window base, the renderer's 2D and 3D blocks, the game's 2D drawing, the
// image windows and scene items it takes pictures from. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"
#include "core/render/tvertexarray.h"
#include "game/base/tgametimer.h"
#include "game/base/tjumpfade.h"
#include "game/base/twindowrgba.h"

namespace LF50 {
class T3dEffect;
class TLuaFunction;
class TTexture;
} // namespace LF50

class TWindow3D : public TWindowRGBA {
public:
    static constexpr int32_t kCorners = 4;
    // Corner indices; kAllCorners selects the four together.
    static constexpr int32_t kLU = 0, kRU = 1, kRD = 2, kLD = 3, kAllCorners = -1;
    static constexpr int32_t kPeriodMs = 20;
    // The eye's depth never reaches the screen plane (the view would have no direction).
    static constexpr float kEyeStep = 384.0f;

    TWindow3D();
    ~TWindow3D() override;

    // The creator of "Window3D"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TWindow3D"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads the picture, the 24 corner numbers, "animTime", "accel", "mode3d",
    // "renderSceneName", "onAniFinished" and "enabled" (default true); stands at the start corners over the design
    // screen and runs Animate every 20 ms.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // No save record on the saver's colour-only base.
    bool HasSaveRecord() const override { return !IsColourOnlyBase(); }
    void Draw() override;
    // Source picture, edit-mode nudging, then the corner animation on the frame time; true. On
    // a colour-only base (the saver's) the step is the seconds of the window's own timer, it
    // steps the own fade first and calls nothing when the corners arrive.
    bool Animate() override;
    // On a colour-only base the own fade: a timed call while one runs is ignored; seconds 0
    // sets the alpha at once. Elsewhere TWindowRGBA's fade.
    void FadeTo(float alpha, float seconds) override;
    bool IsOwnFadeRunning() const { return mFade.mRunning; }
    // Wheel (6 up, 7 down) only with the edit-mode flag and mode3d: Shift moves the eye by 384,
    // else the selected corner (or all four) moves one unit in depth.
    bool OnMouseButton(const LF50::TPoint& point, int32_t code) override;
    // Arrow keys and Shift are held flags; Enter on key-up selects the next corner.
    bool OnKeyDown(int8_t key, int32_t modifiers) override;
    bool OnKeyUp(int8_t key) override;

    // Running byte and elapsed seconds after the window record.
    void Serialize(TBuffer& buffer) override;
    // False (one log line, record as it was) when the two fields are missing.
    bool Deserialize(TBuffer& buffer) override;

    // A different name loads that picture; an equal name changes nothing.
    void SetImage(const LF50::TString& name);
    // Nothing while the corners run or a fade runs; otherwise takes the picture again, rewinds
    // to the start corners (swapped with the finish corners first when reverse) and works out
    // each corner's speed and acceleration.
    void PrepareAnimation(bool reverse);
    void StartCornerAnimation();
    // Draws the quad, then the scene item of that name under the screen, into a new design-size
    // picture that becomes the quad's; nothing unless the name is a scene item's.
    void RenderItem(const LF50::TString& itemName);

    // Where the line from p to the eye meets the plane z = depth; (0, 0, 0) when p is level with
    // the eye.
    LF50::TVec3 ProjectPoint(const LF50::TVec3& p, float depth) const;
    // Each vertex from its screen corner at the vertex's depth.
    void ProjectCorners();
    // Each screen corner from its vertex.
    void UnprojectCorners();
    // Pushes the vertices (or one) in depth while they keep their place on the screen.
    void ShiftDepth(float dz);
    void ShiftCornerDepth(int32_t corner, float dz);

    bool IsRunning() const { return mRunning; }
    float GetElapsed() const { return mElapsed; }
    float GetDuration() const { return mDuration; }
    bool IsMode3d() const { return mMode3d; }
    void SetMode3d(bool on) { mMode3d = on; }
    int32_t GetSelectedCorner() const { return mSelected; }
    const LF50::TVec3& GetEye() const { return mEye; }
    const std::shared_ptr<LF50::TTexture>& GetImage() const { return mImage; }
    const LF50::TString& GetImageName() const { return mImageName; }
    const LF50::TVertex2d& GetVertex(int32_t corner) const { return mVertices[static_cast<size_t>(corner)]; }
    void SetVertex(int32_t corner, const LF50::TVec3& p);
    const LF50::TVec3& GetScreenCorner(int32_t corner) const { return mScreen[static_cast<size_t>(corner)]; }
    const LF50::TVec3& GetStart(int32_t corner) const { return mStart[static_cast<size_t>(corner)]; }
    const LF50::TVec3& GetFinish(int32_t corner) const { return mFinish[static_cast<size_t>(corner)]; }
    const LF50::TVec3& GetSpeed(int32_t corner) const { return mSpeed[static_cast<size_t>(corner)]; }
    const LF50::TVec3& GetAcceleration(int32_t corner) const { return mAcceleration[static_cast<size_t>(corner)]; }
    // The overlay's three text lines, top to bottom.
    std::array<LF50::TString, 3> OverlayLines() const;

private:
    // The picture of the source window when it is an image window, else none.
    std::shared_ptr<LF50::TTexture> SourceImage() const;
    void DrawQuad(uint8_t alpha);
    void DrawOverlay();

    std::shared_ptr<LF50::TTexture> mImage;
    // The 3D quad's effect, made at its first draw and kept.
    std::shared_ptr<LF50::T3dEffect> mQuadEffect;
    LF50::TString mImageName;
    std::array<LF50::TVertex2d, kCorners> mVertices{};
    LF50::TVec3 mEye{512.0f, 384.0f, 384.0f};
    std::array<LF50::TVec3, kCorners> mStart;
    std::array<LF50::TVec3, kCorners> mFinish;
    std::array<LF50::TVec3, kCorners> mSpeed;
    std::array<LF50::TVec3, kCorners> mAcceleration;
    float mDuration = 1.0f;
    bool mRunning = false;
    bool mMode3d = false;
    bool mAccelerated = false;
    float mElapsed = 0.0f;
    int32_t mSelected = 0;
    std::array<LF50::TVec3, kCorners> mScreen;
    // Held: left, right, up, down, Shift.
    std::array<bool, 5> mKeys{};
    LF50::TString mSourceName;
    // The colour-only base's own fade and step timer.
    TJumpFade mFade;
    std::unique_ptr<TGameTimer> mTimer;
    std::unique_ptr<LF50::TLuaFunction> mOnFinished;
};
