// TGameItem: the scene item, every clickable, collectable or decorative picture of a scene, the
// inventory or the HUD, made from a "GameItem" description. One state word decides how it
// reacts, and setting a flag has its side effects at once (a take flies the item into the
// inventory, a found item pulses and flies to its HUD entry, an eliminated one swells and fades).
// Its timed records (moves, resizes, spins, pulses, tints, cross-fades, fades, the flash) step
// on the item's own 20 ms task on the game's clock, so they stand still while the game is
// paused. Input, drawing and the save record come later. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "game/ui/tshapehittestentity.h"
#include "game/ui/twindowrgba.h"

namespace LF50 {
class TLuaFunction;
class TScript;
class TTexture;
} // namespace LF50

class TGame;

// The state word's flags.
enum TGameItemState : uint32_t {
    itAvailable = 0x1,
    itUsable = 0x2,
    itHidden = 0x4,
    itOnlyDrag = 0x8,
    itGoInventory = 0x10,
    itGoEliminate = 0x20,
    itSwapImages = 0x40,
    itTaskDone = 0x80,
    itTrigger = 0x100,
    itIspyEliminate = 0x200,
    itForced = 0x400,
    itDisabled = 0x800,
    itTemporal = 0x1000,
    itNoPixelMap = 0x2000,
    itRadial = 0x4000,
    itIspyEffect = 0x8000,
    itInactive = 0x10000,
    itNoShowAlpha = 0x20000,
    itNotZoomArea = 0x40000,
    itSparkle = 0x80000,
    itGoArea = 0x100000,
    itDontSparkle = 0x200000,
    itAcceptsItems = 0x400000,
    itPixelMap = 0x800000,
    itMerged = 0x20000000,
};

class TGameItem : public TWindowRGBA, public TShapeHitTestEntity {
public:
    static constexpr int32_t kAnimationPeriodMs = 20;
    static constexpr int32_t kMaxAttached = 16;
    // "x" or "y" within this range centre the item in its parent, shifted by value - 80000.
    static constexpr int32_t kCentreLow = 79001;
    static constexpr int32_t kCentreHigh = 80999;
    static constexpr int32_t kCentreBase = 80000;

    // A timed record: elapsed and duration in seconds, and whether it runs.
    struct TTimed {
        float mElapsed = 0.0f;
        float mDuration = 1.0f;
        bool mActive = false;
    };
    struct TSpin {
        float mElapsed = 0.0f;
        float mPeriod = 1.0f;
        bool mActive = false;
        float mStartAngle = 0.0f;
        float mCurrentAngle = 0.0f;
        // Radians per second.
        float mSpeed = 0.0f;
    };
    struct TMove : TTimed {
        bool mEaseIn = false;
        LF50::TPoint mStart;
        LF50::TPoint mTarget;
    };
    struct TScaleMorph : TTimed {
        float mTarget = 1.25f;
        float mStart = 1.0f;
    };
    struct TResizeMorph : TTimed {
        int32_t mTargetWidth = 0;
        int32_t mStartWidth = 0;
        int32_t mStartImageWidth = 0;
        int32_t mTargetHeight = 0;
        int32_t mStartHeight = 0;
        int32_t mStartImageHeight = 0;
    };
    struct TColorMorph : TTimed {
        LF50::TColor mFrom{0.0f, 0.0f, 0.0f, 1.0f};
        LF50::TColor mTo{1.0f, 1.0f, 1.0f, 1.0f};
    };
    struct TFlight : TTimed {
        LF50::TPoint mTarget{64, 704};
    };
    struct TSwapFade : TTimed {
        bool mPulse = false;
        LF50::TPoint mTarget{64, 704};
    };

    TGameItem();
    ~TGameItem() override;

    // The creator of the window type "GameItem"; its address is the class id.
    static LF50::TWindow* Create();
    static LF50::ClassId GetClassId();
    const char* GetClassName() const override { return "TGameItem"; }
    bool IsKindOf(LF50::ClassId id) const override;

    // Reads the description in its fixed order (placement, random position, centring, early
    // image loads).
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // One tick of the item's task; false once no animation runs.
    bool Animate() override;
    void Draw() override;

    // State word. Mode 1 sets, 0 clears, other modes replay the transition of the flags.
    bool SetState(uint32_t flags, int32_t mode);
    // Flags 0 asks for an empty word; otherwise whether any of the flags is set.
    bool HasState(uint32_t flags) const;
    bool HasAllStates(uint32_t flags) const { return (mState & flags) == flags; }
    uint32_t GetState() const { return mState; }
    bool IsCountable() const { return mMaxCount > 1; }
    // A trigger (not a no-zoom area) with an OnClick or OnLocate text.
    bool HasClickScript() const;
    // Visible to the player: a final alpha, active and not hidden.
    bool IsShown() const;
    // Centre := the rectangle's centre (halves rounded toward zero).
    void UpdateCenter()
    {
        const LF50::TRect& rect = GetRect();
        mCenter = LF50::TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    LF50::TPoint GetCenter() const { return mCenter; }

    // Animation task: the running count keeps the item's 20 ms task on the game clock alive.
    void StartAnimating();
    void StopAnimating();
    int32_t GetRunningCount() const { return mRunning; }
    // Steps every timed record by dt seconds in their fixed order.
    bool StepAnimations(float dt);
    // Sets the move and the resize to their ends and takes one step of no time: a flight into
    // the inventory ends in its slot.
    void FinishFlightNow();
    void StepMove(float dt);
    void StepMoveEx(float dt);

    // Begin operations; each starts the task when it starts its record.
    bool BeginMoveCenterTo(const LF50::TPoint& target, float duration, bool easeIn);
    bool BeginMoveCenterToEx(const LF50::TPoint& target, float duration, bool easeIn);
    // Seconds to reach target at speed (768 pixels a second per unit); 0 for speed 0.
    float ComputeMoveDuration(const LF50::TPoint& target, float speed) const;
    bool BeginResize(int32_t width, int32_t height, float duration);
    bool BeginScaleMorph(float target, float duration);
    void BeginSpin(float period);
    void BeginRotate(float startAngle, float angle, float time);
    void BeginPulse(float duration);
    void BeginISpyFlight(float duration);
    void BeginSwapImage(float duration);
    void StartColorMorph(float duration, const LF50::TColor& from, const LF50::TColor& to);
    void BeginTintMorph(float duration);
    // Brightens a private copy of the image over duration seconds; false without an image.
    bool BeginFlash(float duration);

    // Geometry.
    void ResizeAroundCenter(float scale);
    void SetScaleXY(float sx, float sy);
    void SetSizeAroundCenter(int32_t width, int32_t height);
    void MoveBy(int32_t dx, int32_t dy);
    void SetTopLeft(float x, float y);
    void SetPositionRelative(float dx, float dy);
    LF50::TPoint GetGlobalCenter() const;
    LF50::TPoint GetRectCenter() const;
    void MoveTo(const LF50::TPoint& topLeft);
    bool BringToFront();
    bool SendToBack();
    // Moves the attached windows by delta; their names are looked up once.
    void MoveAttached(const LF50::TPoint& delta);
    // To the grandparent, keeping the screen position.
    void MoveToParentLevel();
    // Under window, keeping the screen position.
    void ReparentKeepPosition(LF50::TWindow* window);
    // Puts the item into its inventory slot at once.
    void MoveIntoInventorySlot();
    // The item that flies into the inventory for this one (a countable copy, or the item).
    TGameItem* CreateCountableCopy();

    // Fades: count bookkeeping, hidden-object highlighting and "OnOnceAppear" after each.
    void FadeTo(float alpha, float seconds) override;
    void StopFade() override;
    void OnFadeFinished() override;

    // Resolves the textures and sizes the item.
    void LoadImage();
    // Image path := path, and the image texture that of the path.
    void SetImageName(const LF50::TString& path);

    // The game's text for the countable name.
    LF50::TString GetText() const;
    void SetFlipH(bool on) { mHFlip = on; }
    void SetFlipV(bool on) { mVFlip = on; }
    void SetDrawScale(float zoom) { mZoom = zoom; }
    float GetDrawScale() const { return mZoom; }
    void SetClipMode(int32_t mode) { mClipMode = mode; }

    // Accessors.
    float GetAngle() const { return mAngle; }
    void SetAngle(float radians) { mAngle = radians; }
    void SetMapOffset(float u, float v);
    LF50::TVec2 GetMapOffset() const { return mMapOffset; }
    LF50::TVec2 GetOrigin() const { return mOrigin; }
    void SetOrigin(float x, float y) { mOrigin = LF50::TVec2{x, y}; }
    float GetScale() const { return mScale; }
    int32_t GetBaseWidth() const { return mBaseWidth; }
    int32_t GetBaseHeight() const { return mBaseHeight; }
    LF50::TPoint GetBasePosition() const { return mBasePosition; }
    int32_t GetInventoryWidth() const { return mInventoryWidth; }
    int32_t GetInventoryHeight() const { return mInventoryHeight; }
    void SetInventorySize(int32_t width, int32_t height);
    int32_t GetHudImageWidth() const { return mHudImageWidth; }
    int32_t GetHudImageHeight() const { return mHudImageHeight; }
    void SetHudImageSize(int32_t width, int32_t height);
    float GetHudImageFactor() const { return mHudImageFactor; }
    float GetSwapBlend() const { return mSwapBlend; }
    bool IsSwapped() const { return mSwapped; }
    int32_t GetCount() const { return mCount; }
    void SetCount(int32_t count) { mCount = count; }
    int32_t GetMaxCount() const { return mMaxCount; }
    int32_t GetUseCount() const { return mUseCount; }
    void SetUseCount(int32_t count) { mUseCount = count; }
    const LF50::TString& GetCountableName() const { return mCountableName; }
    int32_t GetMorphPhase() const { return mMorphPhase; }
    int32_t GetAttachCount() const { return mAttachCount; }
    const LF50::TString& GetAttachName(int32_t index) const { return mAttachNames[index]; }
    int32_t GetOffsetX() const { return mOffsetX; }
    int32_t GetOffsetY() const { return mOffsetY; }
    void SetOffset(int32_t x, int32_t y);
    bool HasGlobalOriginX() const { return mHasGlobalOriginX; }
    bool IsSparkleOn() const { return mSparkleOn; }
    const std::shared_ptr<LF50::TTexture>& GetImageTexture() const { return mImageTexture; }
    const LF50::TString& GetImagePath() const { return mImage; }
    const LF50::TString& GetHudImagePath() const { return mHudImage; }

    // Timed records, read by the inventory and the tests.
    const TTimed& GetElimination() const { return mElimination; }
    const TMove& GetMove() const { return mMove; }
    const TMove& GetMoveEx() const { return mMoveEx; }
    const TSpin& GetSpin() const { return mSpin; }
    const TFlight& GetFoundFlight() const { return mFoundFlight; }
    const TTimed& GetPulse() const { return mPulse; }
    const TScaleMorph& GetScaleMorph() const { return mScaleMorph; }
    const TResizeMorph& GetResizeMorph() const { return mResizeMorph; }
    const TColorMorph& GetColorMorph() const { return mColorMorph; }
    const TTimed& GetFlash() const { return mFlash; }
    const TTimed& GetSwapToHud() const { return mSwapToHud; }
    const TSwapFade& GetSwapFade() const { return mSwapFade; }

private:
    // Sets or clears bits without side effects.
    void ModifyState(uint32_t bits, bool on) { mState = on ? (mState | bits) : (mState & ~bits); }
    bool TransitionTake();
    bool TransitionEliminate(bool wasActive);
    // The start of a take into the inventory once the flying item is known.
    void StartFlightToInventory();
    // False, with one log line, when no inventory could hold this item.
    bool CanBeTaken() const;
    void ClimbToGameField();
    // Ends the player's drag of this item: OnEndDrag, no mouse tracking, no captured item.
    void CancelDrag();
    // Sets the Lua globals thisItem and capturedItem.
    void SetScriptItemGlobals();
    static void PlayGameSound(const LF50::TString& path);
    void SwitchSparkle(bool on);
    void EndMove(TMove& move, bool exRecord);
    void StepMoveRecord(TMove& move, float dt, bool exRecord);
    void StepPulseScale(float p);
    // The flash's tick: adds trunc(255 x share) to r, g and b of the private copy.
    void Brighten(float share);
    bool BeginMoveRecord(TMove& move, const LF50::TPoint& target, float duration, bool easeIn);
    // Binds the task to the game clock and schedules it every 20 ms.
    void ScheduleTask();
    void RunText(const LF50::TString& text);
    TGame* Game() const;

    TSpin mSpin;
    TMove mMove;
    TScaleMorph mScaleMorph;
    TResizeMorph mResizeMorph;
    TColorMorph mColorMorph;
    TFlight mFoundFlight;
    TTimed mSwapToHud;
    TTimed mElimination;
    TTimed mPulse;
    TTimed mFlash;
    TMove mMoveEx;
    TSwapFade mSwapFade;
    // What every tick reads, kept beside the records.
    uint32_t mState = 0;
    int32_t mHudImageWidth = 0;
    int32_t mHudImageHeight = 0;
    float mSwapBlend = 0.0f;
    int32_t mRunning = 0;
    LF50::TPoint mCenter;
    int32_t mBaseWidth = 32;
    int32_t mBaseHeight = 32;
    int32_t mInventoryWidth = -1;
    int32_t mInventoryHeight = -1;
    float mAngle = 0.0f;
    float mHudImageFactor = 0.0f;
    bool mSwapped = false;
    int32_t mAttachCount = 0;
    int32_t mAttachedCount = 0;
    std::shared_ptr<LF50::TTexture> mHudTexture;
    bool mStart = true;
    int32_t mMaxCount = 1;
    int32_t mCount = 0;
    int32_t mUseCount = 0;
    LF50::TString mCountableName;
    LF50::TString mDragItemName;
    LF50::TString mDragImage;
    LF50::TString mLinkedTrigger;
    LF50::TString mInitialImage;
    float mScale = 1.0f;
    float mHudScale = 1.0f;
    std::shared_ptr<LF50::TTexture> mImageTexture;
    std::shared_ptr<LF50::TTexture> mSwapTexture;
    std::shared_ptr<LF50::TTexture> mTraceTexture;
    // The flash's private copy of the image, shown until the image changes.
    std::shared_ptr<LF50::TTexture> mFlashCopy;
    LF50::TString mAnimation;
    LF50::TString mImage;
    LF50::TString mSwapImage;
    LF50::TString mTraceImage;
    LF50::TString mHudImage;
    LF50::TString mAttachNames[kMaxAttached];
    LF50::TWindow* mAttached[kMaxAttached] = {};
    std::weak_ptr<const bool> mAttachedAlive[kMaxAttached];
    LF50::TString mTip;
    LF50::TColor mTipColor{0.0f, 0.0f, 0.0f, 0.0f};
    LF50::TString mOnClick, mOnLocate, mOnUse, mOnBeginDrag, mOnDrag, mOnEndDrag, mOnMouseEnter, mOnMouseLeave;
    std::unique_ptr<LF50::TLuaFunction> mOnMouseMove;
    LF50::TString mOnOnceAppear, mOnSetCursor, mOnMouseUp;
    bool mSparkleOn = false;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    bool mFrontmostDepth = false;
    bool mBackmostDepth = false;
    float mInitialScale = 1.0f;
    float mInitialAngle = 0.0f;
    LF50::TColor mInitialColor{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t mInitialState = 0;
    LF50::TPoint mBasePosition;
    LF50::TVec2 mOrigin{0.0f, 0.0f};
    LF50::TVec2 mOriginKeys{0.0f, 0.0f};
    LF50::TVec2 mSparkleOffset{0.0f, 0.0f};
    LF50::TVec2 mMapSpeed{0.0f, 0.0f};
    float mAngleKey = 0.0f;
    float mZoom = 1.0f;
    LF50::TVec2 mSkew{0.0f, 0.0f};
    float mZoomX = 1.0f;
    float mZoomY = 1.0f;
    bool mHFlip = false;
    bool mVFlip = false;
    int32_t mBlend = 0;
    bool mMappingStretch = true;
    int32_t mClipMode = 0;
    int32_t mClipByParent = 0;
    LF50::TVec2 mMapOffset{0.0f, 0.0f};
    bool mLooped = true;
    float mMorphClock = 0.0f;
    int32_t mMorphMode = 0;
    int32_t mMorphTime = 0;
    int32_t mMorphPhase = 0;
    LF50::TVec2 mGlobalOrigin{0.0f, 0.0f};
    bool mHasGlobalOriginX = false;
    bool mHasGlobalOriginY = false;
    bool mRandomPos = false;
};

// The window as a scene item, or null.
TGameItem* AsGameItem(LF50::TWindow* window);

// Item paths "scope:name". Splits at the first ":" past position 0: answers the scope and leaves
// the name in path; false (path unchanged) when there is none.
bool SplitItemPath(LF50::TString& path, LF50::TString& scope);
// The same, but head := path when there is no ":" past position 0.
bool SplitItemPathHead(LF50::TString& head, LF50::TString& path);
// The scope window of path (searched under the game window), path keeping the item name; null
// without a scope or when the scope names no window.
LF50::TWindow* ResolveItemScope(LF50::TString& path);
// Registers the Lua function UpdateItemCenter (item path) in the script.
void RegisterUpdateItemCenter(LF50::TScript* script);
