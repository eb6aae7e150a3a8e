// TGameItem: the scene item, every clickable, collectable or decorative picture of a scene, the
// inventory or the HUD, made from a "GameItem" description. One state word decides how it
// reacts, and setting a flag has its side effects at once (a take flies the item into the
// inventory, a found item pulses and flies to its HUD entry, an eliminated one swells and fades).
// Its timed records (moves, resizes, spins, pulses, tints, cross-fades, fades, the flash) step
// on the item's own 20 ms task on the game's clock, so they stand still while the game is
// paused. It draws its picture (image, HUD and swap images) with its transform and writes its
// state into the scene save, and takes the player's presses, drags and hovers
// (tgameiteminput.cpp). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tcolor.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "game/base/tshapehittestentity.h"
#include "game/base/twindowrgba.h"

namespace LF50 {
class TAnimatedSprite;
class TAnimatedTexture;
class TLuaFunction;
class TRenderer;
class TScript;
class TTexture;
struct TWindowTransform;
} // namespace LF50

class TFxSprite;
class TGameContext;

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
    const char* GetClassName() const override { return "TGameItem"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads the description in its fixed order (placement, random position, centring, early
    // image loads).
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // One tick of the item's task; false once no animation runs.
    bool Animate() override;
    void Draw() override;
    // Its picture, loaded and opaque in every texel, drawn plain at full alpha, untransformed,
    // fills its rectangle: what lies under it there cannot show.
    bool IsOpaqueCover();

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
    // The point the item scales about (its pulse and resizes), without moving the item.
    void SetCenter(const LF50::TPoint& center) { mCenter = center; }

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
    // Ends the blend into the HUD image (state bit itSwapImages) at once: the HUD image shows in
    // full. Nothing when no blend runs.
    void EndSwapToHud();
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

    // Pictures (tgameitemimage.cpp).
    // SetImageName, then the base size and the window follow scale x the texture size.
    void SetImage(const LF50::TString& path);
    // The image path's folder and extension around name.
    LF50::TString MakeImagePath(const LF50::TString& name) const;
    // The image path's file name without folder and extension.
    LF50::TString GetImageName() const;
    // Back to the initial picture, transform, state word, place and size, beside the neighbour.
    void RestoreImage();
    // Whether the drawing clips to the item's rectangle.
    bool ShouldClip() const;
    // The window the item goes back next to on RestoreImage (null: stays where it is).
    void SetNeighbour(LF50::TWindow* window);
    LF50::TWindow* GetNeighbour() const;

    // Frame animations (tgameitemsprite.cpp).
    // Where the animated sprite stands, as the save record keeps it.
    struct TAnimationPosition {
        LF50::TString mTextureName;
        LF50::TString mSequence;
        int32_t mFrame = -1;
        int32_t mKeyframe = -1;
        int32_t mKeyframeTime = 0;
        bool mAnimating = false;
    };
    // Plays the animated texture of that name on the game's animation clock (a morph when
    // morphTime is not 0); false, item unchanged, when there is no such animation.
    bool SetAnimation(const LF50::TString& name, int32_t morphTime, bool looped, const LF50::TString& sequence);
    void StartAnimation(const LF50::TString& sequence);
    void StopItemAnimation();
    // The morph's two frames and the second one's weight at the morph clock; false when the
    // sprite draws itself (no sprite, no frames, morphTime below 1, nothing left to morph).
    bool GetMorphFrames(int32_t& first, int32_t& second, float& weight) const;
    // Morph mode 2: the two frames rendered into the image texture, once a tick.
    void RenderMorph();
    void ReadAnimationPosition(TAnimationPosition& position);
    void RestoreAnimationPosition(const TAnimationPosition& position, int32_t morphTime, bool looped, bool start);
    LF50::TAnimatedSprite* GetSprite() const { return mSprite.get(); }
    float GetMorphClock() const { return mMorphClock; }
    void SetMorphClock(float seconds) { mMorphClock = seconds; }

    // Drawing and sparkles (tgameitemdraw.cpp).
    // A countable item still to be collected shows "count/maxcount".
    bool ShouldDrawCountText() const;
    // The item's own effect, made once and switched on; null when it cannot be made.
    TFxSprite* CreateSparkles();
    // The item's own effect while it has one (CreateSparkles makes it), else null.
    TFxSprite* GetSparkleEffect() const { return mSparkleEffect.get(); }
    void EnableSparkles(bool on);
    void UpdateSparkles();
    void DrawSparkles();
    // The game's sparkle timer chose this item; the next draw takes the request.
    void RequestSparkle() { mSparkleRequest = true; }
    bool HasSparkleRequest() const { return mSparkleRequest; }
    // When the item last showed the game's sparkle (engine milliseconds, 0 before), and where.
    uint32_t GetLastSparkleMs() const { return mSparkleStartMs; }
    LF50::TVec2 GetSparkleOffset() const { return mSparkleOffset; }
    // The click texts the hint search reads, and the cursor text the sparkle choice reads.
    const LF50::TString& GetOnClickText() const { return mOnClick; }
    const LF50::TString& GetOnLocateText() const { return mOnLocate; }
    const LF50::TString& GetOnSetCursorText() const { return mOnSetCursor; }

    // The save record (tgameitemrecord.cpp), after the window base's. A short or damaged record
    // fails with one log line and leaves the item as it was.
    void Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    // The record of an item flying into the bar as it will be once it has landed (its flight's
    // state bits cleared, its bar picture blended in); the item itself flies on.
    void SerializeLanded(TBuffer& buffer);

    // The game's text for the countable name.
    LF50::TString GetText() const;
    void SetFlipH(bool on) { mHFlip = on; }
    void SetFlipV(bool on) { mVFlip = on; }
    void SetDrawScale(float zoom) { mZoom = zoom; }
    float GetDrawScale() const { return mZoom; }
    void SetClipMode(int32_t mode) { mClipMode = mode; }
    int32_t GetClipMode() const { return mClipMode; }

    // Accessors.
    float GetAngle() const { return mAngle; }
    void SetAngle(float radians) { mAngle = radians; }
    // The geometry the anis drive: angle, drawing zoom, scale about the centre and shift.
    TAniKind GetAniKind() const override { return TAniKind::kSceneItem; }
    float GetAniAngle() const override { return GetAngle(); }
    void SetAniAngle(float radians) override { SetAngle(radians); }
    float GetAniZoom() const override { return GetDrawScale(); }
    void SetAniZoom(float zoom) override { SetDrawScale(zoom); }
    void SetAniScale(float scale) override { ResizeAroundCenter(scale); }
    void ShiftAniPosition(float dx, float dy) override { SetPositionRelative(dx, dy); }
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
    void SetHudImageFactor(float factor) { mHudImageFactor = factor; }
    // The HUD picture ("hudimage"), null without one.
    const std::shared_ptr<LF50::TTexture>& GetHudTexture() const { return mHudTexture; }
    // Drawing distortions: zoom per axis and skew (radians).
    void SetZoomXY(float x, float y)
    {
        mZoomX = x;
        mZoomY = y;
    }
    float GetZoomX() const { return mZoomX; }
    float GetZoomY() const { return mZoomY; }
    void SetSkew(float x, float y) { mSkew = LF50::TVec2{x, y}; }
    LF50::TVec2 GetSkew() const { return mSkew; }
    float GetSwapBlend() const { return mSwapBlend; }
    bool IsSwapped() const { return mSwapped; }
    int32_t GetCount() const { return mCount; }
    void SetCount(int32_t count) { mCount = count; }
    int32_t GetMaxCount() const { return mMaxCount; }
    void SetMaxCount(int32_t count) { mMaxCount = count; }
    int32_t GetUseCount() const { return mUseCount; }
    // The description's "userdata" (0 when absent): a number the mini-games read, such as a
    // gear's size.
    int32_t GetUserData() const { return mUserData; }
    // The swap time of the blend that state bit 0x40 starts (SetState writes 1 s).
    void SetSwapTime(float seconds) { mSwapToHud.mDuration = seconds; }
    void SetUseCount(int32_t count) { mUseCount = count; }
    const LF50::TString& GetCountableName() const { return mCountableName; }
    int32_t GetMorphPhase() const { return mMorphPhase; }
    int32_t GetAttachCount() const { return mAttachCount; }
    const LF50::TString& GetAttachName(int32_t index) const { return mAttachNames[index]; }
    int32_t GetOffsetX() const { return mOffsetX; }
    int32_t GetOffsetY() const { return mOffsetY; }
    void SetOffset(int32_t x, int32_t y);
    bool HasGlobalOriginX() const { return mHasGlobalOriginX; }
    const std::shared_ptr<LF50::TTexture>& GetImageTexture() const { return mImageTexture; }
    const LF50::TString& GetImagePath() const { return mImage; }
    const LF50::TString& GetHudImagePath() const { return mHudImage; }
    // The name of the window the item was made in; it stays when the item moves (into the bar).
    const LF50::TString& GetOwnerName() const { return mOwnerName; }
    // The trigger item whose use reveals this hidden item ("linked_trigger").
    const LF50::TString& GetLinkedTrigger() const { return mLinkedTrigger; }

    // Timed records, read by the inventory and the tests.
    const TTimed& GetElimination() const { return mElimination; }
    const TMove& GetMove() const { return mMove; }
    const TMove& GetMoveEx() const { return mMoveEx; }
    const TSpin& GetSpin() const { return mSpin; }
    const TFlight& GetFoundFlight() const { return mFoundFlight; }
    const TTimed& GetPulse() const { return mPulse; }
    const TResizeMorph& GetResizeMorph() const { return mResizeMorph; }
    const TColorMorph& GetColorMorph() const { return mColorMorph; }
    const TTimed& GetFlash() const { return mFlash; }
    const TTimed& GetSwapToHud() const { return mSwapToHud; }
    const TSwapFade& GetSwapFade() const { return mSwapFade; }

    // Input: hit test, press, click, drag, use and hover (tgameiteminput.cpp).
    // A point in item coordinates: the rectangle, then the shapes alone, then the pixels.
    bool HitTest(const LF50::TPoint& point);
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseUp(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;
    bool OnMouseLeave() override;
    virtual bool ApplyCapturedItem(const LF50::TPoint& point);
    virtual bool OnClicked();
    // True when the item itself is dragged, false when a copy is or nothing is.
    bool BeginDrag(const LF50::TPoint& point);
    bool UpdateDrag(const LF50::TPoint& point);
    TGameItem* CreateDragCopy();
    // Ends the player's drag of this item: OnEndDrag, no mouse tracking, no captured item.
    void CancelDrag();
    // A drag-only item let go where it does not lie wholly inside its parent (which clips it,
    // out of sight and reach) goes back to where the press that took it found it, with what it
    // carries along.
    void KeepInsideParent();
    // Sets the Lua globals thisItem and capturedItem.
    void SetScriptItemGlobals();
    bool RunOnClick();
    bool RunOnLocate();
    bool RunOnUse();
    bool RunOnDrag();
    bool RunOnEndDrag();
    bool RunOnSetCursor();
    bool RunOnMouseEnter();
    virtual bool CallOnMouseMove(const LF50::TPoint& point);
    // Calls the script's global function of that name with the item's name, when there is one.
    void CallItemFunction(const char* function, LF50::TScript* script);
    // The game's tip for the item under the pointer: its own Tip, the scene a trigger leads to, or
    // the item's name where the strings have one; true when the tip follows the pointer.
    bool UpdateTip();
    bool IsHovered() const { return mHover; }
    LF50::TPoint GetDragAnchor() const { return mDragAnchor; }
    // Where the item lay (its top left in its parent) when the press that took it began.
    LF50::TPoint GetPressOrigin() const { return mPressOrigin; }
    const LF50::TString& GetDragItemName() const { return mDragItemName; }
    const LF50::TString& GetAnimationName() const { return mAnimation; }
    const LF50::TString& GetOnBeginDrag() const { return mOnBeginDrag; }
    const LF50::TString& GetOnEndDrag() const { return mOnEndDrag; }
    // The inventory's placing at once: the move, resize and scale records end in one tiny step.
    void CompletePlacement();
    // Stops the move, resize, scale and elimination records where they stand.
    void StopFlightRecords();

protected:
    // Outside a shown parent a fade takes its alpha at once, and a hidden item that fades out only
    // hides. Answers whether the fade was applied so.
    bool FadeAtOnceWhenUnseen(float alpha);
    // The saver's own alpha morph, stepped first in every StepAnimations.
    virtual void StepAlphaMorph(float /*dt*/) { }
    // Whether a found item's flight end plays the reward and moves the HUD effect.
    virtual bool RewardsAtFlightEnd() const { return true; }
    // The flight into the inventory leaves the pulse (the item is in front already).
    virtual void OnFlightLaunched() { }
    // The textures of the item's image (not "screenshot") and of its HUD and swap pictures.
    virtual std::shared_ptr<LF50::TTexture> ItemImageTexture(const LF50::TString& path);
    virtual std::shared_ptr<LF50::TTexture> PictureTexture(const LF50::TString& path);
    // The animated texture SetAnimation plays.
    virtual std::shared_ptr<LF50::TAnimatedTexture> AnimationTexture(const LF50::TString& name);
    // Whether a held item's drag moves first in OnMouseMove, before the hit test and the hover.
    virtual bool DragsBeforeHover() const { return true; }
    // Whether an item placed outside its parent loads its pictures while it is built.
    virtual bool LoadsPicturesOutsideParent() const { return true; }
    // Sets up the renderer for the item's own sparkle effect.
    virtual void PrepareSparkleScreen(LF50::TRenderer& /*renderer*/) { }
    // A revision that builds the item from a 3D model answers true, and the 2D keys after the
    // shapes are left unread.
    virtual bool ReadsModelInstead(LF50::TWindowStyle& /*style*/) { return false; }
    void SetItemScale(float scale) { mScale = scale; }
    // Sets or clears bits without side effects.
    void ModifyState(uint32_t bits, bool on) { mState = on ? (mState | bits) : (mState & ~bits); }
    static void PlayGameSound(const LF50::TString& path);
    // What a record of another layout (the saver's) restores.
    void SetDragImage(const LF50::TString& name) { mDragImage = name; }
    void SetSwapBlend(float blend) { mSwapBlend = blend; }

public:
    // What such a record reads.
    const LF50::TString& GetDragImage() const { return mDragImage; }
    bool GetAnimationStart() const { return mStart; }
    bool IsAnimationLooped() const { return mLooped; }
    int32_t GetAnimationMorphTime() const { return mMorphTime; }
    bool GetFlipH() const { return mHFlip; }
    bool GetFlipV() const { return mVFlip; }
    const LF50::TString& GetInitialImage() const { return mInitialImage; }

private:
    // The item's name from the strings as the tip; false (the tip cleared) when they have none.
    bool ShowNameTip(TGameContext& game);
    // The steps of PostChildrenInit, in its order.
    // The offsets, names, state, counts, origins, speeds, angle, flips, skew, zoom and morph keys.
    void ReadStateAndTransform(LF50::TWindowStyle& style);
    // The sprite animation of "animation", stopped unless "start".
    void StartDescribedAnimation(LF50::TWindowStyle& style);
    // The pictures, the tip and the texts of the mouse handlers.
    void ReadPicturesAndHandlers(LF50::TWindowStyle& style);
    // The "OnAnimation" function started, and the names of the attached windows.
    void ReadAttachments(LF50::TWindowStyle& style);
    // The click text, the HUD picture and the swap picture.
    void ReadClickAndSwap(LF50::TWindowStyle& style);
    // What a reset gives back: scale, angle, colour, state, picture and base position.
    void RememberInitialState();
    // The full-screen mapping, the clipping and the base rectangle.
    void ReadPlacement(LF50::TWindowStyle& style);
    // The origin in the scene's coordinates, when given.
    void ReadGlobalOrigin(LF50::TWindowStyle& style);
    // Depth, random position, a disabled item hidden, the game's clock.
    void ApplyDepthPositionAndClock();
    // "x" and "y" in the centring range centre the item in its parent, within "maxw" and "maxh".
    void CentreInParent(LF50::TWindowStyle& style);
    // An item placed outside its parent loads its picture now.
    void LoadPictureOutsideParent();
    bool TransitionTake();
    bool TransitionEliminate(bool wasActive);
    // The start of a take into the inventory once the flying item is known.
    void StartFlightToInventory();
    // False, with one log line, when no inventory could hold this item.
    bool CanBeTaken() const;
    void ClimbToGameField();
    // Runs a text with the item globals set; false for an empty text.
    bool RunItemText(const LF50::TString& text);
    // The alpha copy of texture for the pixel test; false when the texture cannot be read.
    bool LoadHitMask(const std::shared_ptr<LF50::TTexture>& texture);
    void SwitchSparkle(bool on);
    // One image layer with the item's rotation or its zoom and skew.
    void DrawImageLayer(const LF50::TRect& rect, const std::shared_ptr<LF50::TTexture>& texture,
                        const LF50::TColor& color);
    void DrawCountText();
    // The texture of an image path: the game's screenshot for "screenshot" (which then remembers
    // this item), else the path's.
    std::shared_ptr<LF50::TTexture> ImageTextureOf(const LF50::TString& path);
    void DrawAnimation(float alpha);
    void DrawSpriteFrame(const LF50::TWindowTransform& transform, int32_t frame, float alpha, int32_t blend);
    void StepMoveRecord(TMove& move, float dt, bool exRecord);
    void StepPulseScale(float p);
    // The records StepAnimations steps, in its order: the elimination swells, fades and hides the
    // item; the HUD image grows in; the swap cross-fade (with a pulse, ending in the flight to the
    // inventory); the found item's pulse and flight; the pulse; the spin, colour, scale and size
    // morphs; the flash.
    void StepElimination(float dt);
    void StepSwapToHud(float dt);
    void StepSwapFade(float dt);
    void StepFoundFlight(float dt);
    void StepPulse(float dt);
    void StepSpin(float dt);
    void StepColorMorph(float dt);
    void StepScaleMorph(float dt);
    void StepResizeMorph(float dt);
    void StepFlash(float dt);
    // The flash's tick: adds trunc(255 x share) to r, g and b of the private copy.
    void Brighten(float share);
    bool BeginMoveRecord(TMove& move, const LF50::TPoint& target, float duration, bool easeIn);
    // Binds the task to the game clock and schedules it every 20 ms.
    void ScheduleTask();
    void RunText(const LF50::TString& text);
    TGameContext* Game() const;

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
    int32_t mUserData = 0;
    LF50::TString mCountableName;
    LF50::TString mOwnerName;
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
    // The path of each picture whose load failed: drawn every frame, the item would otherwise ask
    // (and log) again each time. Kept until the path changes.
    LF50::TString mMissingImage;
    LF50::TString mMissingHudImage;
    LF50::TString mMissingSwapImage;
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
    // Pictures, drawing and sparkles.
    std::shared_ptr<LF50::TAnimatedSprite> mSprite;
    std::shared_ptr<LF50::TAnimatedTexture> mAnimatedTexture;
    LF50::TString mSequence;
    std::shared_ptr<TFxSprite> mSparkleEffect;
    bool mSparkleRequest = false;
    uint32_t mSparkleStartMs = 0;
    LF50::TWindow* mNeighbour = nullptr;
    std::weak_ptr<const bool> mNeighbourAlive;

    // Input state.
    // The alpha of the texture the pixel test last read, kept so that a test reads no device data.
    std::vector<uint8_t> mHitMask;
    std::weak_ptr<LF50::TTexture> mHitMaskTexture;
    const LF50::TTexture* mHitMaskSource = nullptr;
    int32_t mHitMaskWidth = 0;
    int32_t mHitMaskHeight = 0;
    // The turn the pixel test last undid, with its cosine and sine.
    float mHitAngle = 0.0f;
    float mHitCos = 1.0f;
    float mHitSin = 0.0f;
    bool mHover = false;
    LF50::TPoint mDragAnchor;
    float mDragStartAngle = 0.0f;
    // Set while the press that picked the item up is held, with where the item was then: a
    // release far from there ends a drag and drops the item.
    bool mPressHeld = false;
    LF50::TPoint mPressOrigin;
};

// The window as a scene item, or null.
TGameItem* AsGameItem(LF50::TWindow* window);
// Every scene item among the window's children asks for its picture, and the walk goes on into
// the items' own children; other windows are not entered.
void LoadChildItemImages(LF50::TWindow* window);

// Item paths "scope:name". Splits at the first ":" past position 0: answers the scope and leaves
// the name in path; false (path unchanged) when there is none.
bool SplitItemPath(LF50::TString& path, LF50::TString& scope);
// The same, but head := path when there is no ":" past position 0.
bool SplitItemPathHead(LF50::TString& head, LF50::TString& path);
// The scope window of path (searched under the game window), path keeping the item name; null
// without a scope or when the scope names no window.
LF50::TWindow* ResolveItemScope(LF50::TString& path);
// Registers the Lua function UpdateItemCenter (item path) in the script; GameMain does it once,
// in the window script.
void RegisterUpdateItemCenter(LF50::TScript* script);
