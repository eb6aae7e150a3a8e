// TGameItemEx: the spline-animated scene item, made from a "GameItemEx" description. One
// animated sprite either flies a path read from a spline file (turning with its direction and
// switching frames per segment) or plays a frame animation whose frames cross-fade. In both
// cases its frames are rendered into a square texture of its own, which is drawn in place of
// the sprite. It shares the state word and its flag names with TGameItem but is no kind of it.
// Its window always covers the design screen at (0, 0); the picture sits at the item's own
// position. Main thread only; rendering into the texture holds the renderer lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tcolor.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/ttask.h"
#include "core/foundation/tstring.h"
#include "core/render/twindowtransform.h"
#include "game/base/tshapehittestentity.h"
#include "game/base/twindowrgba.h"
#include "game/scene/splinepath.h"

namespace LF50 {
class TAnimatedSprite;
class TAnimatedTexture;
class TTaskList;
class TTexture;
} // namespace LF50

class TGameItemEx;

// Where the path puts the item at one time.
struct TSplineState {
    // Radians.
    float mAngle = 0.0f;
    LF50::TMat3 mMatrix;
    float mX = 0.0f, mY = 0.0f;
    int32_t mSegment = 0;
};

// Keeps the item's position and render texture in step with its spline state; always ready,
// never finishes. Embedded in the item, which takes it out of its list.
class TAdoptTextureTask : public LF50::TTask {
public:
    // resetPass: the device-reset list's task, which renders again whatever the texture held.
    explicit TAdoptTextureTask(TGameItemEx* item, bool resetPass = false) : mItem(item), mResetPass(resetPass)
    {
        mDrawPass = true;
    }
    bool IsReady(int /*phase*/) override { return true; }
    bool DoTask() override;

private:
    TGameItemEx* mItem;
    bool mResetPass;
};

class TGameItemEx : public TWindowRGBA, public TShapeHitTestEntity {
public:
    static constexpr int32_t kAnimationPeriodMs = 20;
    // The folder spline names are read from.
    static constexpr const char* kSplineFolder = "splines/";
    // Move types.
    static constexpr int32_t kMoveFollow = 1;
    static constexpr int32_t kMoveTangent = 2;

    TGameItemEx();
    // Takes the texture tasks out of their lists.
    ~TGameItemEx() override;

    // The creator of the window type "GameItemEx"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TGameItemEx"; }
    LF50_WINDOW_CLASS_PROTOCOL

    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Fades, spline time, colour morph, frame animation; always keeps the task.
    bool Animate() override;
    void Draw() override;
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;
    // A hidden item is hidden or shown at once rather than faded.
    void FadeTo(float alpha, float seconds) override;
    void OnFadeFinished() override;

    // The record after TWindowRGBA's.
    void Serialize(TBuffer& buffer) override;
    // False (one log line, the item as it was) when the record is short.
    bool Deserialize(TBuffer& buffer) override;

    // Animation. SetAnimationMain stops the animation, loads name and sets the morph time.
    void SetAnimationMain(const LF50::TString& name, int32_t morphTime);
    void StartAnimation(const LF50::TString& timeline);
    virtual void StopAnimation();
    int32_t GetFrame() const;
    void SetFrame(int32_t frame);
    // Clears itHidden and morphs the window colour over seconds.
    void StartColorMorph(float seconds, const LF50::TColor& from, const LF50::TColor& to);

    // Geometry and look.
    void SetScale(float zoom);
    void SetFlipH(bool on);
    void SetFlipV(bool on);
    float GetAngle() const { return mAngle; }
    void SetAngle(float radians) { mAngle = radians; }
    // Draw record 1's translation, truncated.
    LF50::TPoint GetPosition() const;
    void SetPosition(float x, float y);
    float GetX() const { return mX; }
    float GetY() const { return mY; }
    float GetZoom() const { return mZoom; }
    // The geometry the anis drive: angle, zoom and the float position.
    TAniKind GetAniKind() const override { return TAniKind::kSplineItem; }
    float GetAniAngle() const override { return GetAngle(); }
    void SetAniAngle(float radians) override { SetAngle(radians); }
    float GetAniZoom() const override { return GetZoom(); }
    void SetAniZoom(float zoom) override { SetScale(zoom); }
    float GetAniX() const override { return GetX(); }
    float GetAniY() const override { return GetY(); }
    void SetAniPosition(float x, float y) override { SetPosition(x, y); }
    int32_t GetBlend() const { return mBlend; }

    // State word: AddState with flags 0 clears it, else sets the flags; HasState: any of them set.
    void AddState(uint32_t flags);
    void ClearState(uint32_t flags) { mState &= ~flags; }
    bool HasState(uint32_t flags) const { return (mState & flags) != 0; }
    uint32_t GetState() const { return mState; }
    // A logged change replayed: the set flags, then the cleared ones, with no side effects.
    void ReplayState(uint32_t setMask, uint32_t clearMask) { mState = (mState | setMask) & ~clearMask; }
    // Active and not hidden.
    bool IsShown() const;
    // The shapes' test at the point relative to the picture; true without shapes.
    bool HitTest(const LF50::TPoint& point) const;

    // Renders frame current into the render texture, cross-fading from previous (-1 none)
    // while elapsed < blendTime (both in one unit). A render that would draw what the texture
    // already holds is skipped.
    void RenderFrameToTexture(int32_t previous, int32_t current, float elapsed, float blendTime);
    // The next render draws even when nothing changed (a device reset may have lost the pixels).
    void InvalidateRender() { mRendered.mValid = false; }
    // How many renders drew into the texture.
    int32_t GetRenderCount() const { return mRenderCount; }
    void SetScriptItemGlobals();
    // Run the OnLocate (OnSetCursor) text; false when it is empty.
    bool RunClick();
    bool RunEnter();

    // Spline motion. SetSpline refuses (with a log line) names outside the spline folder.
    void SetSpline(const LF50::TString& name);
    void LoadSpline();
    void StartSplineMotion();
    float GetSplineDuration() const { return mSplineSet ? mSplineDuration : 0.0f; }
    LF50::TString GetSplineName() const { return mSplineName; }
    void AddAnchor(const SplineBasePoint& anchor) { mAnchors.push_back(anchor); }
    void ClearAnchors() { mAnchors.clear(); }
    bool EvaluateSpline(TSplineState& out, float time);
    void ApplySplinePosition();
    bool UpdateSplineFrame(TSplineState& out, float time);
    void RenderSegmentFrame(int32_t segment);
    bool FindSegment(float time, int32_t& segment, float& parameter) const;
    float ArcStep(int32_t segment, float parameter, float step) const;
    float TangentAngle(int32_t segment, float parameter);
    // Whether a spline name may be read: a plain relative name under the spline folder.
    static bool IsSplineNameAllowed(const LF50::TString& name);

    // Read by the Lua functions, the editor and the tests.
    const std::vector<SplineBasePoint>& GetAnchors() const { return mAnchors; }
    bool IsSplineSet() const { return mSplineSet; }
    bool IsSplineMoving() const { return mSplineMoving; }
    float GetSplineTime() const { return mSplineTime; }
    void SetSplineTime(float seconds) { mSplineTime = seconds; }
    // The editor's pushes.
    void SetMoveType(int32_t moveType) { mMoveType = moveType; }
    void SetAnchorPoint(int32_t x, int32_t y)
    {
        mAnchorPointX = x;
        mAnchorPointY = y;
    }
    void SetSplineLength(float length) { mSplineLength = length; }
    void SetSplineDuration(float seconds) { mSplineDuration = seconds; }
    float GetSplineAngle() const { return mSplineAngle; }
    float GetSplineLength() const { return mSplineLength; }
    int32_t GetMoveType() const { return mMoveType; }
    LF50::TPoint GetAnchorPoint() const { return LF50::TPoint(mAnchorPointX, mAnchorPointY); }
    bool IsFrameMode() const { return mFrameMode; }
    bool IsFrameAnimationRunning() const { return mFrameRunning; }
    int32_t GetPreviousFrame() const { return mPreviousFrame; }
    int32_t GetFrameTime() const { return mFrameTime; }
    int32_t GetMorphTime() const { return mMorphTime; }
    const std::shared_ptr<LF50::TTexture>& GetRenderTexture() const { return mRenderTexture; }
    const std::shared_ptr<LF50::TAnimatedSprite>& GetSprite() const { return mSprite; }
    float GetPad() const { return mPad; }
    const LF50::TWindowTransform& GetDrawRecord() const { return mDraw1; }
    const LF50::TWindowTransform& GetTextureRecord() const { return mDraw2; }
    // Whether the texture task is in the task list now.
    bool HasTextureTask() const { return mTaskList != nullptr; }
    // How often the spline file has been read (a load that changed nothing included).
    int32_t GetSplineReads() const { return mSplineReads; }

protected:
    // The record's middle, from the draw record to the frame time, which both programs write.
    struct TRecordBody {
        LF50::TWindowTransform mDraw1, mDraw2;
        float mAngle = 0.0f;
        bool mHFlip = false, mVFlip = false;
        LF50::TString mSplineName;
        float mSplineLength = 0.0f;
        bool mSplineSet = false;
        float mSplineTime = 0.0f, mSplineAngle = 0.0f, mSplineDuration = 0.0f;
        bool mSplineMoving = false;
        bool mFrameMode = false, mFrameRunning = false;
        int32_t mMorphTime = 0, mPreviousFrame = -1, mFrameTime = -1, mFrameElapsed = 0;
    };
    void WriteRecordBody(TBuffer& buffer) const;
    // Reads without applying; the buffer's error flag tells a short record.
    void ReadRecordBody(TBuffer& buffer, TRecordBody& body) const;
    void ApplyRecordBody(const TRecordBody& body);
    // The animated texture of that name; the saver takes it from the scene's asset map.
    virtual std::shared_ptr<LF50::TAnimatedTexture> FetchAnimatedTexture(const LF50::TString& name);
    // Whether the tick in which the spline motion ends stops after the final position.
    virtual bool EndsTickAtSplineEnd() const { return false; }
    // Binds the window task to the game clock and schedules it every 20 ms from now.
    void ScheduleTask();
    // The game's frame time in seconds (0 without a game).
    static float Delta();

private:
    // Takes the animation's bounds; a render texture when frame mode or a spline wants one.
    void AdoptAnimation(const LF50::TString& name, bool describedFrameTime, int32_t frameTime);
    void MakeRenderTexture();
    void ReleaseRenderTexture();
    void AddTextureTask();
    void RemoveTextureTask();
    void StepFrameAnimation(float dt);
    void RunText(const LF50::TString& text);
    // The control points of segment i.
    void SegmentPoints(int32_t i, float p[8]) const;

    LF50::TVec2 mGlobalOrigin{0.0f, 0.0f};
    float mX = 0.0f, mY = 0.0f;
    float mAngle = 0.0f;
    float mZoom = 1.0f;
    float mBoundsHeight = 0.0f, mBoundsWidth = 0.0f;
    bool mHFlip = false, mVFlip = false;
    float mMorphElapsed = 0.0f;
    float mMorphDuration = 1.0f;
    bool mMorphActive = false;
    LF50::TColor mMorphFrom{0.0f, 0.0f, 0.0f, 1.0f};
    LF50::TColor mMorphTo{1.0f, 1.0f, 1.0f, 1.0f};
    std::shared_ptr<LF50::TAnimatedSprite> mSprite;
    LF50::TWindowTransform mDraw1;
    std::vector<SplineBasePoint> mAnchors;
    // Where the last arc walk ended, and on which segment's points.
    struct TArcWalk {
        bool mValid = false;
        int32_t mSegment = -1;
        float mPoints[8] = {};
        float mDistance = 0.0f;
        float mParameter = 0.0f;
        float mWalked = 0.0f;
        bool mStopped = false;
    };
    mutable TArcWalk mArcWalk;
    float mSplineLength = 0.0f;
    std::shared_ptr<LF50::TTexture> mRenderTexture;
    float mPad = 0.0f;
    LF50::TWindowTransform mDraw2;
    LF50::TString mSplineName;
    float mSplineTime = 0.0f;
    float mSplineDuration = 1.0f;
    bool mSplineMoving = false;
    int32_t mMoveType = kMoveFollow;
    int32_t mAnchorPointX = 0, mAnchorPointY = 0;
    float mSplineAngle = 0.0f;
    int32_t mBlend = 0;
    TAdoptTextureTask mTextureTask{this};
    TAdoptTextureTask mResetTask{this, true};
    // The lists the tasks are in, null while they are in none.
    LF50::TTaskList* mTaskList = nullptr;
    bool mInResetList = false;
    bool mSplineSet = false;
    uint32_t mState = 0;
    bool mFrameMode = false;
    int32_t mPreviousFrame = -1;
    bool mFrameRunning = false;
    int32_t mMorphTime = 0;
    int32_t mFrameTime = -1;
    int32_t mFrameElapsed = 0;
    LF50::TString mOnLocate, mOnSetCursor;
    int32_t mSplineReads = 0;
    // What the texture holds: the last render's frames, blend share, placement and look.
    struct TRenderedFrame {
        bool mValid = false;
        int32_t mPrevious = -1, mCurrent = -1;
        float mShare = 0.0f;
        LF50::TMat3 mMatrix;
        LF50::TColor mTint;
        const void* mTexture = nullptr;
        int32_t mLoadState = 0;
    };
    TRenderedFrame mRendered;
    int32_t mRenderCount = 0;
};

// The window as a spline item, or null.
TGameItemEx* AsGameItemEx(LF50::TWindow* window);
