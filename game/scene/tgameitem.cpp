// The scene item: description, state word and its transitions, item paths.
#include "game/scene/tgameitem.h"

#include <cmath>
#include <new>

#include <lua.hpp>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowcover.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowspider.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/media/tsound.h"
#include "core/render/ttexture.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/base/loadingscreen.h"
#include "game/base/gamemath.h"
#include "game/base/windowlookup.h"
#include "game/base/itemtext.h"
#include "game/base/gamecontext.h"
#include "game/base/toolservices.h"
#include "game/scene/sceneanis.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
// Pixels that a randomly placed item keeps free at each edge of its parent.
constexpr int32_t kRandomMargin = 16;
constexpr float kEliminationSeconds = 0.5f;
constexpr float kFoundFlightSeconds = 1.0f;
constexpr const char* kGameFieldName = "GameField";

// Lua: UpdateItemCenter (item path). Raises nothing: a wrong argument is an empty path.
int LuaUpdateItemCenter(lua_State* L)
{
    // lua_tostring also takes numbers; for other types it gives null, and the call then does
    // nothing.
    const char* text = lua_tostring(L, 1);
    if (text == nullptr)
        return 0;
    TGameContext* game = GetGameContext();
    if (game == nullptr)
        return 0;
    TString path(text);
    // This cuts the scope off path. With "room:door" the item "door" is looked up inside the
    // window "room"; without a scope, or with an unknown one, the search covers the whole game
    // window.
    TWindow* root = ResolveItemScope(path);
    if (root == nullptr)
        root = game->GetWindow();
    if (TGameItem* item = AsGameItem(root->FindByName(path)))
        item->UpdateCenter();
    return 0;
}

} // namespace

namespace {

bool GameItemIsCover(TWindow& window)
{
    TGameItem* item = AsGameItem(&window);
    return item != nullptr && item->IsOpaqueCover();
}

} // namespace

TGameItem::TGameItem()
{
    // The draw passes leave out what a scene picture covers.
    SetOpaqueCoverTest(&GameItemIsCover);
}

// The context's moving list and the inventory's slots both refer to items, so both have to let go
// before the item is gone.
TGameItem::~TGameItem()
{
    if (TGameContext* game = GetGameContext())
        game->RemoveMovingItem(this);
    TGameInventory::ForgetItem(this);
}

TWindow* TGameItem::Create()
{
    return new (std::nothrow) TGameItem();
}

LF50_DEFINE_WINDOW_CLASS(TGameItem, TWindowRGBA)

TGameContext* TGameItem::Game() const
{
    return GetGameContext();
}

// The order of the steps matters. The state, transform and picture keys are read before
// RememberInitialState copies them, the placement starts from the base position noted there, the
// global origin needs the centre that the placement computes, and centring comes after the other
// steps that set a position.
void TGameItem::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    // The saver's base leaves this key to the classes that offer the choice.
    ReadSerializableKey(style);
    ReadShapes(style, GetName());
    // Building a scene with many items keeps the loading screen alive.
    GetLoadingScreen()->Draw();
    if (ReadsModelInstead(style))
        return;
    // Has to happen before ApplyDepthPositionAndClock, which gives the game clock only to items
    // without a timer of their own.
    if (GetName() == "ForcedFadeScreen" && GetOwnTimer() == nullptr)
        SetOwnTimer(true);

    ReadStateAndTransform(style);
    StartDescribedAnimation(style);
    ReadPicturesAndHandlers(style);
    ReadAttachments(style);
    ReadClickAndSwap(style);
    RememberInitialState();
    ReadPlacement(style);
    ReadGlobalOrigin(style);
    ApplyDepthPositionAndClock();
    CentreInParent(style);
    if (LoadsPicturesOutsideParent())
        LoadPictureOutsideParent();
    if (const TWindow* parent = GetParent())
        mOwnerName = parent->GetName();
}

void TGameItem::ReadStateAndTransform(TWindowStyle& style)
{
    mOffsetX = style.GetInt("offset_x", 0);
    mOffsetY = style.GetInt("offset_y", 0);
    mCountableName = style.GetString("countableName", GetName());
    mDragItemName = style.GetString("dragItemName", TString());
    // The detour through a 64-bit integer keeps all 32 bits: 4294967295 arrives as 0xFFFFFFFF, and
    // so does -1, whereas converting a negative double straight to an unsigned type is undefined.
    mState = static_cast<uint32_t>(static_cast<int64_t>(style.GetNumber("state", 0.0)));
    mScale = static_cast<float>(style.GetNumber("scale", 1.0));
    mHudScale = static_cast<float>(style.GetNumber("hudscale", 1.0));
    mMaxCount = style.GetInt("maxcount", 1);
    // An ordinary item counts as one, while a countable one, with a maxcount of 2 or more, starts
    // at zero unless the description gives a count.
    mCount = style.GetInt("count", mMaxCount < 2 ? 1 : 0);
    mUseCount = style.GetInt("useCount", 1);
    // The keys are kept apart from mOrigin because LoadImage starts again from them once the
    // picture has given the item its size.
    mOriginKeys = TVec2(static_cast<float>(style.GetNumber("origin_x", 0.0)),
                        static_cast<float>(style.GetNumber("origin_y", 0.0)));
    mOrigin = mOriginKeys;
    mSparkleOffset = TVec2(static_cast<float>(style.GetNumber("sparkle_x", 0.0)),
                           static_cast<float>(style.GetNumber("sparkle_y", 0.0)));
    mMapSpeed = TVec2(static_cast<float>(style.GetNumber("mapspeed_x", 0.0)),
                      static_cast<float>(style.GetNumber("mapspeed_y", 0.0)));
    // An item that moves its mapping needs stepping even when no animation is described.
    if (mMapSpeed.x != 0.0f || mMapSpeed.y != 0.0f)
        StartAnimating();
    // The key stays in degrees and the working angle is in radians: 90 becomes about 1.5708.
    mAngleKey = static_cast<float>(style.GetNumber("angle", 0.0));
    mAngle = mAngleKey * kDegreesToRadians;
    mHFlip = style.GetBool("hFlip", false);
    mVFlip = style.GetBool("vFlip", false);
    mSkew = TVec2(static_cast<float>(style.GetNumber("skewX", 0.0)) * kDegreesToRadians,
                  static_cast<float>(style.GetNumber("skewY", 0.0)) * kDegreesToRadians);
    mZoomX = static_cast<float>(style.GetNumber("zoomX", 1.0));
    mZoomY = static_cast<float>(style.GetNumber("zoomY", 1.0));
    mMorphTime = style.GetInt("morphTime", 0);
    // The default draws the generator's next value whether or not the key is given.
    const int32_t randomPhase = GameRand() % 5001;
    mMorphPhase = style.GetInt("morphPhase", randomPhase);
    mFrontmostDepth = style.GetBool("frontmostdepth", false);
    mBackmostDepth = style.GetBool("backmostdepth", false);
    mLooped = style.GetBool("looped", true);
    mAnimation = style.GetString("animation", TString());
    mMorphMode = style.GetInt("morphMode", 0);
}

void TGameItem::StartDescribedAnimation(TWindowStyle& style)
{
    // A size of 1 by 1 stands for "not described". Unless a step below or the w and h keys replace
    // it, LoadImage sees it and takes the size from the picture.
    mBaseWidth = 1;
    mBaseHeight = 1;
    if (!mAnimation.IsEmpty()) {
        SetAnimation(mAnimation, mMorphTime, mLooped, "main");
        // The animation is set up in either case and stopped again when start is false, so it is
        // ready to be started later. Without an animation the key is not read.
        mStart = style.GetBool("start", true);
        if (!mStart && mSprite)
            StopItemAnimation();
    }
}

void TGameItem::ReadPicturesAndHandlers(TWindowStyle& style)
{
    mBlend = style.GetInt("blend", 0);
    mImage = style.GetString("image", TString());
    mDragImage = style.GetString("dragimage", TString());
    mTraceImage = style.GetString("traceImage", TString());
    mLinkedTrigger = style.GetString("linked_trigger", TString());
    if (!mTraceImage.IsEmpty())
        mTraceTexture = TTexture::Get(mTraceImage);

    mHudImageFactor = static_cast<float>(style.GetNumber("HudImageFactor", 0.0));
    mRandomPos = style.GetBool("randompos", false);
    mTip = style.GetString("Tip", TString());
    mTipColor = style.GetColor("TipColor", TColor(0.0f, 0.0f, 0.0f, 0.0f));
    // The handlers read as strings hold Lua source that RunText can execute when the event comes;
    // OnMouseMove is the exception and is kept as a function.
    mOnLocate = style.GetString("OnLocate", TString());
    mOnSetCursor = style.GetString("OnSetCursor", TString());
    mOnUse = style.GetString("OnUse", TString());
    mOnBeginDrag = style.GetString("OnBeginDrag", TString());
    mOnDrag = style.GetString("OnDrag", TString());
    mOnEndDrag = style.GetString("OnEndDrag", TString());
    mOnMouseEnter = style.GetString("OnMouseEnter", TString());
    mOnMouseLeave = style.GetString("OnMouseLeave", TString());
    mOnMouseMove = style.GetFunction("OnMouseMove");
    mOnMouseUp = style.GetString("OnMouseUp", TString());
    mOnOnceAppear = style.GetString("OnOnceAppear", TString());
}

void TGameItem::ReadAttachments(TWindowStyle& style)
{
    if (std::unique_ptr<TLuaFunction> onAnimation = style.GetFunction("OnAnimation"))
        StartAniFuncOn(this, std::move(onAnimation));

    if (std::unique_ptr<TLuaTable> attach = style.GetTable("attach")) {
        int32_t count = static_cast<int32_t>(attach->GetLength());
        // A list of kMaxAttached names or more is cut to kMaxAttached - 1. Lua counts from 1,
        // hence the i + 1 in the loop.
        if (count >= kMaxAttached)
            count = kMaxAttached - 1;
        for (int32_t i = 0; i < count; ++i)
            mAttachNames[i] = attach->GetString(static_cast<double>(i + 1), TString());
        mAttachCount = count;
    }
}

void TGameItem::ReadClickAndSwap(TWindowStyle& style)
{
    mOnClick = style.GetString("OnClick", TString());
    mHudImage = style.GetString("hudimage", TString());
    mSwapImage = style.GetString("swapimage", TString());
    // The key is spelled "swaped" in the descriptions. It counts only with a swap image, and the
    // item then starts fully blended over to it.
    if (!mSwapImage.IsEmpty() && style.GetBool("swaped", false)) {
        mSwapped = true;
        mSwapBlend = 1.0f;
    }
}

void TGameItem::RememberInitialState()
{
    // Done before mInitialState is copied, so itNoPixelMap belongs to the state that is remembered
    // as the initial one.
    if ((mState & itTrigger) != 0 && (mState & itNotZoomArea) == 0 && (!mOnClick.IsEmpty() || !mOnLocate.IsEmpty()))
        SetState(itNoPixelMap, 1);
    mInitialScale = mScale;
    mInitialAngle = mAngle;
    mInitialColor = GetColor();
    mInitialState = mState;
    mInitialImage = mImage;
    mBasePosition = TPoint(GetRect().left, GetRect().top);
}

void TGameItem::ReadPlacement(TWindowStyle& style)
{
    const bool fullScreen = style.GetBool("fullscreen", false);
    // The position turns into a mapping offset, as a fraction of the picture: x = -512 with a
    // picture 1024 wide gives 0.5. The item then covers the design area from 0, 0.
    if (fullScreen && mImageTexture) {
        mMapOffset = TVec2(-static_cast<float>(mBasePosition.x) / static_cast<float>(mImageTexture->GetWidth()),
                           -static_cast<float>(mBasePosition.y) / static_cast<float>(mImageTexture->GetHeight()));
        mBaseWidth = kDesignWidth;
        mBaseHeight = kDesignHeight;
        mBasePosition = TPoint(0, 0);
        SetPosition(0, 0);
        mMappingStretch = false;
    }
    // Three cases: 1 clips, 2 does not, and without the key mClipMode keeps its value.
    if (style.Has("clip"))
        mClipMode = style.GetBool("clip", false) ? 1 : 2;
    mClipByParent = style.GetBool("clipByParent", false) ? 1 : 0;
    mMappingStretch = style.GetBool("mappingStretch", mMappingStretch);
    // Each key falls back to the value worked out so far, so x0, y0, w and h also override what
    // the fullscreen case has set. Here x0 and y0 change the remembered base position, without a
    // SetPosition.
    mBasePosition.x = style.GetInt("x0", mBasePosition.x);
    mBasePosition.y = style.GetInt("y0", mBasePosition.y);
    mUserData = style.GetInt("userdata", 0);
    mBaseWidth = style.GetInt("w", mBaseWidth);
    mBaseHeight = style.GetInt("h", mBaseHeight);
    SetSize(mBaseWidth, mBaseHeight);
    UpdateCenter();
}

void TGameItem::ReadGlobalOrigin(TWindowStyle& style)
{
    // In single precision the default 99999999.9 is 100000000: no global origin.
    const float globalX = static_cast<float>(style.GetNumber("global_origin_x", 99999999.9));
    const float globalY = static_cast<float>(style.GetNumber("global_origin_y", 99999999.9));
    mHasGlobalOriginX = globalX < 100000000.0f;
    mHasGlobalOriginY = globalY < 100000000.0f;
    // mOrigin is relative to the centre: a global origin of 500 with a centre at 300 gives 200.
    // Each axis is handled by itself, so one can be global while the other keeps its own key.
    if (mHasGlobalOriginX) {
        mGlobalOrigin.x = globalX;
        mOrigin.x = mGlobalOrigin.x - static_cast<float>(mCenter.x);
    }
    if (mHasGlobalOriginY) {
        mGlobalOrigin.y = globalY;
        mOrigin.y = mGlobalOrigin.y - static_cast<float>(mCenter.y);
    }
}

void TGameItem::ApplyDepthPositionAndClock()
{
    if (mFrontmostDepth)
        SetDepth(kDepthFront);
    if (mBackmostDepth)
        SetDepth(kDepthBack);
    if (mRandomPos && GetParent() != nullptr) {
        // With a parent 1024 wide and an item 100 wide, 892 pixels are free. The largest left edge
        // is 892 + 16 = 908, its right edge 1008, and 16 pixels remain. A parent too small in
        // either direction leaves the item where it is.
        const int32_t freeWidth = GetParent()->GetWidth() - GetWidth() - 2 * kRandomMargin;
        const int32_t freeHeight = GetParent()->GetHeight() - GetHeight() - 2 * kRandomMargin;
        if (freeWidth > 0 && freeHeight > 0) {
            // Drawn in two statements because C++ does not fix the order in which arguments are
            // evaluated; the x value comes first from the generator.
            const int32_t r1 = GameRand();
            const int32_t r2 = GameRand();
            SetPosition(r1 % (freeWidth + 1) + kRandomMargin, r2 % (freeHeight + 1) + kRandomMargin);
            TWindowManager::RequestRedraw();
        }
    }
    // A disabled item starts hidden, but its picture is loaded now, so its size is known before it
    // appears.
    if ((mState & itDisabled) != 0) {
        ModifyFlags(kFlagVisible, false);
        LoadImage();
    }
    UpdateCenter();
    // An item with an own clock (the forced fade screen) keeps stepping while the game is paused.
    if (TWindowAnim* animation = GetAnimation(); animation != nullptr && gGameClock && GetOwnTimer() == nullptr)
        animation->SetClock(gGameClock);
}

void TGameItem::CentreInParent(TWindowStyle& style)
{
    const int32_t maxWidth = static_cast<int32_t>(style.GetNumber("maxw", 0.0));
    const int32_t maxHeight = static_cast<int32_t>(style.GetNumber("maxh", 0.0));
    const int32_t x = static_cast<int32_t>(style.GetNumber("x", 0.0));
    const int32_t y = static_cast<int32_t>(style.GetNumber("y", 0.0));
    // Values between kCentreLow and kCentreHigh are not coordinates: they ask for centring, and
    // their distance from kCentreBase is an offset from the middle.
    const bool centreX = x >= kCentreLow && x <= kCentreHigh;
    const bool centreY = y >= kCentreLow && y <= kCentreHigh;
    if ((centreX || centreY) && GetParent() != nullptr) {
        // The picture has to come first, because an item without a described size is still 1 by 1
        // and would be centred as such.
        LoadImage();
        float width = static_cast<float>(GetWidth());
        float height = static_cast<float>(GetHeight());
        // The limits keep the proportions and are applied in turn: 400 by 200 with maxw 200
        // becomes 200 by 100, and maxh 50 then makes it 100 by 50. A height of zero counts as
        // square to avoid the division.
        const float aspect = height != 0.0f ? width / height : 1.0f;
        if (maxWidth > 0 && width > static_cast<float>(maxWidth)) {
            width = static_cast<float>(maxWidth);
            height = width / aspect;
        }
        if (maxHeight > 0 && height > static_cast<float>(maxHeight)) {
            height = static_cast<float>(maxHeight);
            width = height * aspect;
        }
        TWindow* parent = GetParent();
        // For a parent 1000 wide, an item 200 wide and x = kCentreBase + 10, the left edge is 500
        // + 10 - 100 = 410.
        SetPosition(parent->GetWidth() / 2 + x - static_cast<int32_t>(width / 2.0f) - kCentreBase,
                    parent->GetHeight() / 2 + y - static_cast<int32_t>(height / 2.0f) - kCentreBase);
        SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    }
}

void TGameItem::LoadPictureOutsideParent()
{
    // Items inside their parent load their pictures with their scene.
    if (TWindow* parent = GetParent()) {
        const TRect& rect = GetRect();
        // Only the top left corner is tested, so an item that starts inside and sticks out on the
        // right or below does not count as outside.
        if (rect.left < 0 || rect.top < 0 || rect.left > parent->GetWidth() || rect.top > parent->GetHeight())
            LoadImage();
    }
}

// Mode 1 sets flags, mode 0 clears them and returns at once, and another mode changes no flags up
// front but runs the transition that the flags name. The result tells about the transition, not
// the bits: setting itUsable on a plain item stores the flag and still returns false.
bool TGameItem::SetState(uint32_t flags, int32_t mode)
{
    TGameContext* game = Game();
    if (mode == 1) {
        // Setting no flags empties the whole word, and the test below then returns true.
        if (flags == 0)
            mState = 0;
        // Flags that are all set already start nothing again, so a second request to take the item
        // does not launch a second flight.
        if ((mState & flags) == flags)
            return true;
        // A trigger can become neither usable nor taken; the refusal comes before any bit changes.
        if ((mState & itTrigger) != 0 && (flags & (itUsable | itGoInventory)) != 0)
            return false;
        // Checked before the flag is stored or the item joins the moving list, so a refused item
        // stays as it was. Temporary items and those being eliminated skip the check, because
        // TransitionTake does not bring them into the inventory.
        if ((flags & itGoInventory) != 0 && (mState & (itTemporal | itGoEliminate)) == 0 && !CanBeTaken())
            return false;
        if ((flags & itGoInventory) != 0 && game != nullptr)
            game->AddMovingItem(this);
        mState |= flags;
        if ((flags & itAvailable) != 0 && (mState & itIspyEffect) != 0)
            SwitchSparkle(true);
        // An item on its way to the inventory stays visible even when it is disabled.
        if ((flags & itDisabled) != 0 && (mState & itGoInventory) == 0)
            ModifyFlags(kFlagVisible, false);
        if ((flags & itGoEliminate) != 0) {
            mElimination.mElapsed = 0.0f;
            mElimination.mDuration = kEliminationSeconds;
            mElimination.mActive = true;
        }
    } else if (mode == 0) {
        if ((mState & itIspyEffect) != 0 && (flags & itAvailable) != 0)
            SwitchSparkle(false);
        if ((flags & itDisabled) != 0)
            ModifyFlags(kFlagVisible, true);
        // While the context finishes its moving items, it deals with that list itself and the item
        // does not take itself out.
        if ((flags & itGoInventory) != 0 && game != nullptr && !game->IsFinishingMovingItems())
            game->RemoveMovingItem(this);
        mState &= ~flags;
        return true;
    }

    // The flag works as a command: it is cleared as soon as the one-second change to the HUD
    // picture has been set going.
    if ((flags & itSwapImages) != 0) {
        ModifyState(itSwapImages, false);
        mSwapToHud.mElapsed = 0.0f;
        mSwapToHud.mDuration = 1.0f;
        mSwapToHud.mActive = true;
        StartAnimating();
        return true;
    }
    if ((flags & itIspyEliminate) != 0) {
        ModifyState(itAvailable | itHidden, false);
        UpdateCenter();
        BringToFront();
        BeginISpyFlight(kFoundFlightSeconds);
        PlayGameSound("audio/common/ispy_sound.ogg");
        return true;
    }
    if ((flags & (itGoInventory | itGoEliminate)) == 0)
        return false;
    // Mode 1 has passed this check above, before its flag was stored; here it covers the modes
    // that go straight to the transition.
    if ((flags & itGoInventory) != 0 && mode != 1 && (mState & (itTemporal | itGoEliminate)) == 0 && !CanBeTaken())
        return false;

    // Noted before the climb gives the item another parent and before a transition changes its
    // visibility.
    const bool wasActive = IsActive();
    ClimbToGameField();
    // An item leaving the scene must not remain on the pointer, so its drag is ended first. In
    // edit mode nothing further happens.
    if (game != nullptr && game->GetCapturedItem() == this) {
        CancelDrag();
        if (IsEditMode())
            return true;
    }
    if ((flags & itGoInventory) != 0)
        return TransitionTake();
    return TransitionEliminate(wasActive);
}

bool TGameItem::CanBeTaken() const
{
    TGameInventory* inventory = TGameInventory::GetInstance();
    if (inventory == nullptr) {
        LogLine(TString::Format("[TGameItem::SetState] %s is not taken: there is no inventory.", GetName()));
        return false;
    }
    // A full row would fly the item past its last slot, held nowhere and lost from the save.
    if (inventory->IsFull() && inventory->FindItemByName(this) == nullptr && inventory->FindSlot(this) < 0) {
        LogLine(TString::Format("[TGameItem::SetState] %s is not taken: the inventory is full.", GetName()));
        return false;
    }
    return true;
}

// Returns true when the take goes ahead. An item being eliminated or a temporary one gives false,
// with itGoInventory cleared again.
bool TGameItem::TransitionTake()
{
    if ((mState & itGoEliminate) != 0) {
        SetState(itGoInventory, 0);
        return false;
    }
    // This runs the whole elimination through a nested SetState before the request to take the
    // item is dropped.
    if ((mState & itTemporal) != 0) {
        SetState(itGoEliminate, 1);
        SetState(itGoInventory, 0);
        return false;
    }
    ModifyState(itAvailable | itHidden | itDisabled | itInactive, false);
    BringToFront();
    ModifyFlags(kFlagVisible, true);
    TGameInventory* inventory = TGameInventory::GetInstance();
    TGameItem* flying = this;
    // With a countable entry in the row, this item itself flies and is marked as merged, so
    // AddItem gives it no slot of its own, and the entry becomes usable. Otherwise the window that
    // CreateCountableCopy returns makes the flight.
    if (TGameItem* entry = inventory != nullptr ? inventory->FindItemByName(this) : nullptr) {
        SetState(itMerged, 1);
        entry->SetState(itUsable, 1);
    } else {
        flying = CreateCountableCopy();
        SetState(itUsable, 1);
    }
    if ((flying->mState & itTemporal) == 0 && flying->IsActive())
        flying->StartFlightToInventory();
    if (TGameContext* game = Game())
        game->StartThrowEffect(flying);
    return true;
}

// Gives up the item's slot first, so no eliminated item stays in the row. True means that the item
// now animates its end, false that it is finished already.
bool TGameItem::TransitionEliminate(bool wasActive)
{
    if (TGameInventory* inventory = TGameInventory::GetInstance();
        inventory != nullptr && inventory->FindSlot(this) >= 0)
        inventory->RemoveItem(this);
    ModifyState(itAvailable, false);
    UpdateCenter();
    // An item that was not active has nothing to show: it is hidden at once and its flag is
    // cleared, so a later elimination can start anew.
    if (!wasActive) {
        ModifyFlags(kFlagVisible, false);
        ModifyState(itGoEliminate, false);
        // The record would otherwise run with the next animation the item starts.
        mElimination.mActive = false;
        return false;
    }
    StartAnimating();
    return true;
}

void TGameItem::StartFlightToInventory()
{
    if (TGameInventory* inventory = TGameInventory::GetInstance())
        inventory->ThrowItem(this, false);
}

void TGameItem::ClimbToGameField()
{
    while (GetParent() != nullptr && GetParent()->GetName() != kGameFieldName && GetParent()->GetParent() != nullptr)
        MoveToParentLevel();
}

// The globals are set before the handler runs and the capture is dropped after it, so OnEndDrag
// still sees this item as capturedItem.
void TGameItem::CancelDrag()
{
    SetScriptItemGlobals();
    RunText(mOnEndDrag);
    SetMouseTracking(false);
    if (TGameContext* game = Game())
        game->SetCapturedItem(nullptr);
}

// Applies to items with itOnlyDrag alone. If any edge is outside the parent, the item returns to
// where the press began, and its attached items move by the same distance: from a left edge of 950
// back to 100 is -850.
void TGameItem::KeepInsideParent()
{
    const TWindow* parent = GetParent();
    if (parent == nullptr || (mState & itOnlyDrag) == 0)
        return;
    const TRect& rect = GetRect();
    if (rect.left >= 0 && rect.top >= 0 && rect.right <= parent->GetWidth() && rect.bottom <= parent->GetHeight())
        return;
    // Back the way the drag came, with what the drag carried along.
    const TPoint delta(mPressOrigin.x - rect.left, mPressOrigin.y - rect.top);
    SetPosition(mPressOrigin.x, mPressOrigin.y);
    UpdateCenter();
    MoveAttached(delta);
}

// Handler texts read these two globals, so callers set them just before running one. capturedItem
// is an empty string while nothing is held.
void TGameItem::SetScriptItemGlobals()
{
    TGameContext* game = Game();
    if (game == nullptr)
        return;
    game->SetLuaString("thisItem", GetName());
    TWindow* captured = game->GetCapturedItem();
    game->SetLuaString("capturedItem", captured != nullptr ? captured->GetName() : TString());
}

void TGameItem::RunText(const TString& text)
{
    if (text.IsEmpty())
        return;
    if (TWindowScript* script = WindowScript())
        script->DoLuaString(text);
}

void TGameItem::SwitchSparkle(bool on)
{
    mSparkleOn = on;
    EnableSparkles(on);
}

void TGameItem::PlayGameSound(const TString& path)
{
    if (const std::shared_ptr<TSound> sound = TSound::Get(path, false))
        sound->Play(false, 0.0f);
}

// One matching flag is enough here, while SetState asks for all of them before it treats a request
// as done already. Zero asks whether the item has no state at all.
bool TGameItem::HasState(uint32_t flags) const
{
    return flags == 0 ? mState == 0 : (mState & flags) != 0;
}

bool TGameItem::HasClickScript() const
{
    return (mState & itTrigger) != 0 && (mState & itNotZoomArea) == 0 && (!mOnClick.IsEmpty() || !mOnLocate.IsEmpty());
}

bool TGameItem::IsShown() const
{
    return GetFinalAlpha() != 0.0f && IsActive() && (mState & itHidden) == 0;
}

// Looked up by the countable name, which is the item's own name unless the description gives
// another, so items that share it also share their text.
TString TGameItem::GetText() const
{
    return GetItemString(mCountableName, TString());
}

void TGameItem::SetOffset(int32_t x, int32_t y)
{
    mOffsetX = x;
    mOffsetY = y;
}

void TGameItem::SetInventorySize(int32_t width, int32_t height)
{
    mInventoryWidth = width;
    mInventoryHeight = height;
}

void TGameItem::SetHudImageSize(int32_t width, int32_t height)
{
    mHudImageWidth = width;
    mHudImageHeight = height;
}

void TGameItem::SetMapOffset(float u, float v)
{
    mMapOffset = TVec2(u, v);
}

// Loads the pictures, gives an undescribed item its size and fits the inventory size to a slot. It
// can be called repeatedly: with a picture and an inventory size present, the loading is skipped.
void TGameItem::LoadImage()
{
    TGameInventory* inventory = TGameInventory::GetInstance();
    // Both values stay at -1 until they are worked out. Without an inventory or a HUD picture they
    // remain so, and each call goes through the block again.
    const bool sized = mInventoryWidth != -1 || mInventoryHeight != -1;
    if (!(mImageTexture && sized)) {
        // A name that failed once is kept in mMissingImage and is not looked up again until the
        // item gets another name.
        if (!mImage.IsEmpty() && mImage != mMissingImage) {
            mImageTexture = ImageTextureOf(mImage);
            // The screenshot is made later: its absence now is no failure.
            if (!mImageTexture && mImage != "screenshot")
                mMissingImage = mImage;
            // Still the placeholder size, so the picture decides: 200 by 100 at scale 0.5 becomes
            // 100 by 50. A described size is left alone.
            if (GetWidth() == 1 && GetHeight() == 1) {
                if (mImageTexture) {
                    mBaseWidth = ToCoordinate(mScale * static_cast<float>(mImageTexture->GetWidth()));
                    mBaseHeight = ToCoordinate(mScale * static_cast<float>(mImageTexture->GetHeight()));
                } else {
                    // The red picture makes the missing one visible. The item keeps its size of 1
                    // by 1, and itNoPixelMap is set for it.
                    mImageTexture = TTexture::Get("images/common/red.png");
                    mBaseWidth = GetWidth();
                    mBaseHeight = GetHeight();
                    ModifyState(itNoPixelMap, true);
                }
                SetSize(mBaseWidth, mBaseHeight);
                // The new size moves the centre, so the origin is built again from the keys, and a
                // global origin is taken relative to the new centre.
                mOrigin = mOriginKeys;
                UpdateCenter();
                if (mHasGlobalOriginX)
                    mOrigin.x = mGlobalOrigin.x - static_cast<float>(mCenter.x);
                if (mHasGlobalOriginY)
                    mOrigin.y = mGlobalOrigin.y - static_cast<float>(mCenter.y);
            }
            GetLoadingScreen()->Draw();
        }
        if (!mHudImage.IsEmpty()) {
            if (mHudImage != mMissingHudImage)
                mHudTexture = PictureTexture(mHudImage);
            if (mHudTexture) {
                mHudImageWidth = mHudTexture->GetWidth();
                mHudImageHeight = mHudTexture->GetHeight();
                mInventoryWidth = mHudImageWidth;
                mInventoryHeight = mHudImageHeight;
            } else {
                mMissingHudImage = mHudImage;
            }
        } else if (inventory != nullptr) {
            // Without a HUD picture the item shows its scene picture in the row, so its base size
            // is what gets fitted.
            mInventoryWidth = mBaseWidth;
            mInventoryHeight = mBaseHeight;
        }
        // The larger of both reductions wins, so the item fits in both directions: 160 by 60 in a
        // slot of 80 by 60 gives 0.5 and 1, hence 80 by 30. Smaller items grow the same way. Zero
        // sizes are kept out because they are divisors.
        if (inventory != nullptr && mInventoryWidth != 0 && mInventoryHeight != 0) {
            const int32_t slotWidth = inventory->GetSlotWidth();
            const int32_t slotHeight = inventory->GetSlotHeight();
            float factor = -1.0f;
            if (slotWidth != 0)
                factor = static_cast<float>(slotWidth) / static_cast<float>(mInventoryWidth);
            if (slotHeight != 0) {
                const float byHeight = static_cast<float>(slotHeight) / static_cast<float>(mInventoryHeight);
                factor = factor < 0.0f ? byHeight : std::fmin(factor, byHeight);
            }
            // An inventory size still at -1 gives a negative factor and is left as it is.
            if (factor > 0.0f) {
                mInventoryWidth = static_cast<int32_t>(static_cast<float>(mInventoryWidth) * factor);
                mInventoryHeight = static_cast<int32_t>(static_cast<float>(mInventoryHeight) * factor);
            }
        }
        if (!mSwapImage.IsEmpty() && mSwapImage != mMissingSwapImage) {
            mSwapTexture = PictureTexture(mSwapImage);
            if (!mSwapTexture)
                mMissingSwapImage = mSwapImage;
        }
    }
    // A factor of exactly 1 asks for the HUD picture alone, which would leave nothing to draw when
    // there is none.
    if (!mHudTexture && mHudImageFactor == 1.0f)
        mHudImageFactor = 0.0f;
}

// Replaces the picture at once but leaves the item's size as it is. A failed name is remembered so
// that LoadImage does not try it again; "screenshot" is exempt because it can appear later.
void TGameItem::SetImageName(const TString& path)
{
    mImage = path;
    mImageTexture = ImageTextureOf(path);
    mMissingImage = mImageTexture || path == "screenshot" ? TString() : path;
}

TGameItem* AsGameItem(TWindow* window)
{
    return WindowAs<TGameItem>(window);
}

namespace {

class TLoadChildImagesSpider : public TWindowSpider {
public:
    bool Visit(TWindow* child) override
    {
        // The walk goes deeper only through game items, so items below a window of another class
        // are not reached. Returning true lets the walk go on to the next child.
        if (TGameItem* item = AsGameItem(child)) {
            item->LoadImage();
            item->WalkChildren(*this);
        }
        return true;
    }
};

} // namespace

void LoadChildItemImages(TWindow* window)
{
    TLoadChildImagesSpider spider;
    window->WalkChildren(spider);
}

// Splits at the first colon: "room:door" gives the scope "room" and the path "door", and "a:b:c"
// gives "a" and "b:c". Without a colon, or with one in first place, it returns false and changes
// neither string.
bool SplitItemPath(TString& path, TString& scope)
{
    const int32_t colon = path.FindChar(':', 0);
    if (colon <= 0)
        return false;
    scope = path.Substr(0, colon);
    path = path.Substr(colon + 1);
    return true;
}

// Without a scope both strings hold the whole path and the result is false, so a caller has to
// look at the result before it treats head as a scope.
bool SplitItemPathHead(TString& head, TString& path)
{
    if (SplitItemPath(path, head))
        return true;
    head = path;
    return false;
}

// Null means either no scope or a scope whose window was not found. In the second case path has
// lost its scope already, so a caller that falls back to a wider search looks for the bare name.
TWindow* ResolveItemScope(TString& path)
{
    TString scope;
    if (!SplitItemPath(path, scope) || scope.IsEmpty())
        return nullptr;
    TGameContext* game = GetGameContext();
    return game != nullptr ? game->GetWindow()->FindByName(scope) : nullptr;
}

void RegisterUpdateItemCenter(TScript* script)
{
    if (script == nullptr)
        return;
    lua_State* L = script->GetOwnLuaState();
    lua_pushcfunction(L, &LuaUpdateItemCenter);
    lua_setglobal(L, "UpdateItemCenter");
}
