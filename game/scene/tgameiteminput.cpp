// The scene item's input: which pixels are the item, what a press does (click scripts, the
// hidden-object found path, the start of a drag), dragging and turning, the use of a held item
// on this one, and the cursor kind and tip the item asks the game for.
#include <lua.hpp>

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "core/foundation/tdesignsize.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/render/tsprite.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "core/script/luaquote.h"
#include "core/script/tluafunction.h"
#include "core/script/tscript.h"
#include "game/base/gamecontext.h"
#include "game/base/toolservices.h"
#include "game/base/windowlookup.h"
#include "game/scene/minigamehooks.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tispywindow.h"
#include "game/base/gametext.h"
#include "game/base/itemtext.h"
#include "game/base/uihooks.h"

using namespace LF50;

namespace {

// Turns mouse events on a scene item into scripts, drags, cursors and tips. A press goes first to
// an item the game already holds, then to edit mode, then to the hit test, after which it starts a
// drag or runs the click scripts. The held item is shared through the game context: moves feed its
// drag, and a release cancels it, leaves it carried or drops it. Scripts run in the middle of
// these steps and may destroy the item, so several paths take an alive handle first.
constexpr float kInputPi = 3.14159265f;
constexpr float kRadialMinLength = 0.1f;
constexpr float kRadialMinDot = 0.01f;
// Any alpha but 0 counts as a hit.
constexpr int32_t kPixelThreshold = 1;
// A release nearer than this to where the item was picked up is the end of a click: the item stays
// carried.
constexpr int32_t kDropDragDistance = 8;

bool IsNudgeProtected(const TString& name)
{
    return name == "FlashScreen" || name == "ForcedFadeScreen" || name == "game_area";
}

void RunWindowText(const char* text)
{
    if (TScript* script = WindowScript())
        script->DoLuaString(text);
}

// The text tests GameInfo first, since calling through a nil global would raise a Lua error.
void RunPreClickHook()
{
    RunWindowText("if GameInfo then GameInfo.gameItemPreClick() end");
}

void RunPostClickHook()
{
    RunWindowText("if GameInfo then GameInfo.gameItemPostClick() end");
}

} // namespace

// Takes a point relative to the item's corner. Outside the rectangle is a miss; shapes, when
// present, then decide alone, and otherwise the picture's alpha does. Without a picture or the
// itPixelMap state the whole rectangle counts.
bool TGameItem::HitTest(const TPoint& point)
{
    if (point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight())
        return false;
    if (HasShapes())
        return TShapeHitTestEntity::HitTest(point);
    if (!mImageTexture || (mState & itPixelMap) == 0)
        return true;
    const std::shared_ptr<TTexture>& texture =
        mTraceTexture && mTraceTexture->GetWidth() != 0 ? mTraceTexture : mImageTexture;
    // Placed as the item draws it: scaled to the item's size and turned about its pivot.
    const TVec2 pivot{static_cast<float>(GetWidth()) / 2.0f + mOrigin.x,
                      static_cast<float>(GetHeight()) / 2.0f + mOrigin.y};
    // A texture of its own surface is tested in a copy of its alpha, through the inverse of that
    // placement; the sprite's own test (a draw into a small target) serves atlas entries and
    // pictures that cannot be read.
    if (LoadHitMask(texture)) {
        const float width = static_cast<float>(mHitMaskWidth);
        const float height = static_cast<float>(mHitMaskHeight);
        const float dx = static_cast<float>(point.x) + 0.5f - pivot.x;
        const float dy = static_cast<float>(point.y) + 0.5f - pivot.y;
        if (mHitAngle != mAngle) {
            mHitAngle = mAngle;
            mHitCos = std::cos(mAngle);
            mHitSin = std::sin(mAngle);
        }
        // Turns the offset back by the angle, then scales it to mask pixels. Unturned, an item 100
        // wide with a 200 wide mask and pivot 50 maps point 10 to (10.5 - 50 + 50) * 200 / 100 =
        // 21.
        const float u = (dx * mHitCos + dy * mHitSin + pivot.x) * width / static_cast<float>(GetWidth());
        const float v = (dy * mHitCos - dx * mHitSin + pivot.y) * height / static_cast<float>(GetHeight());
        // A turned item leaves parts of its rectangle uncovered, and those points map outside the
        // mask. The negated form also rejects a value that is not a number before the cast to an
        // integer.
        if (!(u >= 0.0f && v >= 0.0f && u < width && v < height))
            return false;
        const size_t index = static_cast<size_t>(static_cast<int32_t>(v)) * static_cast<size_t>(mHitMaskWidth) +
            static_cast<size_t>(static_cast<int32_t>(u));
        return mHitMask[index] >= kPixelThreshold;
    }
    if (texture->GetWidth() <= 0 || texture->GetHeight() <= 0)
        return false;
    const float scaleX = static_cast<float>(GetWidth()) / static_cast<float>(texture->GetWidth());
    const float scaleY = static_cast<float>(GetHeight()) / static_cast<float>(texture->GetHeight());
    std::shared_ptr<TSprite> sprite = TSprite::Create(texture);
    if (sprite == nullptr)
        return false;
    TWindowTransform& transform = sprite->GetTransform();
    transform = TWindowTransform(pivot, 1.0f, 1.0f, TWindowTransform::kUseOrigin);
    transform.mOrigin = TVec2{pivot.x / scaleX, pivot.y / scaleY};
    transform.mMatrix.ScaleXY(scaleX, scaleY);
    transform.mMatrix.Rotate(mAngle);
    return sprite->HitTest(point, TWindowTransform(), kPixelThreshold);
}

// Copies the alpha bytes once and keeps them for the same texture. False means that no mask could
// be made, because the texture has a sub-rectangle, cannot be locked or has unusable dimensions;
// HitTest then falls back to a sprite.
bool TGameItem::LoadHitMask(const std::shared_ptr<TTexture>& texture)
{
    // The address alone does not identify the texture, because a new one may be allocated where a
    // freed one lay; the weak reference tells whether the old one still lives.
    if (!mHitMask.empty() && mHitMaskSource == texture.get() && !mHitMaskTexture.expired())
        return true;
    mHitMask.clear();
    mHitMaskTexture.reset();
    mHitMaskSource = nullptr;
    float subRect[4];
    bool turned = false;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (texture->GetSubRect(subRect, &turned) || !texture->Lock(&pixels, &pitch, TTextureData::kLockReadOnly))
        return false;
    const int32_t width = texture->GetWidth();
    const int32_t height = texture->GetHeight();
    // Pitch counts pixels here, not bytes, as it advances a pointer to 32-bit values; a pitch
    // below the width would make the rows overlap.
    if (width > 0 && height > 0 && pitch >= width) {
        mHitMask.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
            for (int32_t x = 0; x < width; ++x)
                mHitMask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    static_cast<uint8_t>(row[x] >> 24);
        }
    }
    texture->Unlock();
    if (mHitMask.empty())
        return false;
    mHitMaskTexture = texture;
    mHitMaskSource = texture.get();
    mHitMaskWidth = width;
    mHitMaskHeight = height;
    return true;
}

// Returning true takes the press. A held item comes first, then edit mode, and only then the hit
// test, so a held item is applied without testing this item's pixels.
bool TGameItem::OnMouseDown(const TPoint& point)
{
    if (gScreenMouseCaptured)
        return true;
    TGameContext* game = Game();
    if (game != nullptr && game->GetCapturedItem() != nullptr) {
        if (!game->IsItemDropEnabled())
            return true;
        if ((mState & itGoEliminate) == 0)
            return ApplyCapturedItem(point);
    }
    if (IsEditMode()) {
        if (GetWidth() == kDesignWidth && GetHeight() == kDesignHeight)
            return false;
        BeginDrag(point);
        return true;
    }
    if (!HitTest(point))
        return false;
    // A press can come without an earlier move over the item, so the enter script gets its run
    // here; it is not repeated while hover is already set.
    RunOnMouseEnter();
    if ((mState & itOnlyDrag) == 0)
        return OnClicked();
    // The press started a drag (of the item or its copy): nothing beneath may take it too.
    BeginDrag(point);
    return true;
}

// Outside a hidden-object window, and for triggers inside one, the click runs the item's scripts
// between the two hooks. Other items in such a window count only when listed. An item that is
// unavailable, or already marked itGoInventory or itIspyEliminate, leaves the press untaken.
bool TGameItem::OnClicked()
{
    if ((mState & itAvailable) == 0 || (mState & (itGoInventory | itIspyEliminate)) != 0)
        return false;
    TISpyWindow* ispy = AsISpyWindow(GetParent());
    if (ispy == nullptr || (mState & itTrigger) != 0) {
        RunPreClickHook();
        // An inactive item still takes the press and runs both hooks, but none of its own scripts.
        if ((mState & itInactive) != 0) {
            RunPostClickHook();
            return true;
        }
        if (TGameContext* game = Game())
            game->HideHintFx();
        // The scripts may destroy this item: what comes after checks it is still there.
        const std::weak_ptr<const bool> alive = GetAliveHandle();
        RunOnClick();
        RunOnLocate();
        RunPostClickHook();
        CallItemFunction("ItemFound", WindowScript());
        ReportUsedClick();
        // A click that took the item (or made it unusable) leaves the pointer over nothing named:
        // the name drawn beside it and the hand that offered to take it go now, not at the next
        // move of the mouse.
        if (!alive.expired() && (mState & itAvailable) == 0) {
            UpdateTip();
            if (TGameContext* game = Game())
                game->SetCursorKind(1);
        }
        return true;
    }
    if (!ispy->IsListed(this))
        return false;
    RunPreClickHook();
    ispy->SetSceneBackAreaShown(false);
    RunOnClick();
    RunOnLocate();
    CallItemFunction("ISpy_ItemLocate", WindowScript());
    // From here on the state test at the top turns further clicks on this find away.
    SetState(itIspyEliminate, 1);
    RunPostClickHook();
    return true;
}

// Uses the held item on this one; true means the press is spent. A trigger runs its click script
// and then tries the use, a loose item only tries the use, and an itAcceptsItems item tries a drop
// and otherwise sends the held item back.
bool TGameItem::ApplyCapturedItem(const TPoint& /*point*/)
{
    TGameContext* game = Game();
    if (game == nullptr)
        return false;
    TWindow* captured = game->GetCapturedItem();
    if (IsEditMode()) {
        if (TGameItem* held = AsGameItem(captured))
            held->CancelDrag();
        else
            game->SetCapturedItem(nullptr);
        return true;
    }
    // The held item does not take its own press, so the press can reach what lies beneath it.
    if (captured == this)
        return false;
    // RunOnClick is false when there is no click text, and such a trigger goes on to the
    // itAcceptsItems test.
    if ((mState & (itAvailable | itTrigger)) == (itAvailable | itTrigger) && RunOnClick()) {
        // The scripts may destroy this item: what comes after reads only the game.
        const std::weak_ptr<const bool> alive = GetAliveHandle();
        if (!game->TryUseCapturedItem(this) && !alive.expired() && game->IsItemInUseTable(this))
            game->OnItemWrongUse();
        return true;
    }
    // A loose item still lying in the scene takes a use too: the held item may fit it before it is
    // taken. One that no use names lets the press go on (the held item goes back). In a slot, the
    // bar answers.
    const TGameInventory* inventory = TGameInventory::GetInstance();
    if ((mState & (itAvailable | itTrigger | itGoInventory | itIspyEliminate | itAcceptsItems)) == itAvailable &&
        (inventory == nullptr || inventory->FindSlot(this) < 0)) {
        const std::weak_ptr<const bool> alive = GetAliveHandle();
        if (game->TryUseCapturedItem(this))
            return true;
        if (!alive.expired() && game->IsItemInUseTable(this)) {
            game->OnItemWrongUse();
            return true;
        }
        if (alive.expired())
            return true;
    }
    if ((mState & itAcceptsItems) == 0)
        return false;
    if (!game->TryDropOnOverlappedItem(this))
        game->ReturnCapturedItem();
    return true;
}

// Returns true only when this item itself is dragged; a copy being dragged gives false, as does a
// refusal.
bool TGameItem::BeginDrag(const TPoint& point)
{
    if (IsEditMode() && IsNudgeProtected(GetName()))
        return false;
    TGameContext* game = Game();
    if (game != nullptr)
        game->SetLuaString("thisItem", GetName());
    RunText(mOnBeginDrag);
    TGameItem* copy = nullptr;
    if (!IsEditMode() && !mDragImage.IsEmpty()) {
        copy = CreateDragCopy();
        if (copy == this)
            copy = nullptr;
        if (copy != nullptr) {
            if (copy->GetFade() != nullptr || (copy->mState & itGoEliminate) != 0)
                return false;
            copy->MoveTo(TPoint(GetRect().left, GetRect().top));
            if (TWindow* parent = GetParent(); parent != nullptr && copy->GetParent() != parent) {
                if (TWindow* old = copy->GetParent())
                    old->RemoveChild(copy);
                parent->AddChild(copy, false);
            }
            copy->ModifyState(itHidden, false);
            copy->ModifyState(itTemporal, true);
            copy->ModifyFlags(kFlagVisible, true);
        }
    }
    TGameItem* dragged = copy != nullptr ? copy : this;
    if (dragged->mState != 0 && (dragged->mState & itRadial) == 0 && copy == nullptr)
        dragged->BringToFront();
    if ((dragged->mState & itOnlyDrag) == 0)
        dragged->ClimbToGameField();
    const TRect& rect = dragged->GetRect();
    // The anchor decides how the first move places the item. Drag-only items and edit mode anchor
    // at the pointer, so nothing jumps. Otherwise the centre goes to the pointer plus the offset:
    // centre 200 and offset 10 give anchor 190, and pointer 205 then moves the item by 15, to
    // centre 215.
    if ((dragged->mState & itOnlyDrag) != 0 || IsEditMode()) {
        dragged->mDragAnchor = TPoint(point.x + rect.left, point.y + rect.top);
    } else {
        const TPoint centre(rect.left + rect.GetWidth() / 2, rect.top + rect.GetHeight() / 2);
        dragged->mDragAnchor = TPoint(centre.x - mOffsetX, centre.y - mOffsetY);
    }
    dragged->mDragStartAngle = dragged->mAngle;
    // Cleared before the flag is set below, since dragged may be this item.
    mPressHeld = false;
    dragged->mPressHeld = true;
    dragged->mPressOrigin = TPoint(dragged->GetRect().left, dragged->GetRect().top);
    if (game != nullptr)
        game->SetCapturedItem(dragged);
    dragged->SetMouseTracking(true);
    return copy == nullptr;
}

// Finds or makes the item named by mDragImage, which serves as name, animation and texture path
// alike. The result is null without a game or parent, or when the script made no such item. It can
// also be this item itself, returned unchanged, which BeginDrag then drags directly.
TGameItem* TGameItem::CreateDragCopy()
{
    TGameContext* game = Game();
    TWindow* parent = GetParent();
    if (game == nullptr || parent == nullptr)
        return nullptr;
    TGameItem* copy = AsGameItem(game->GetWindow()->FindByName(mDragImage));
    if (copy == nullptr) {
        // Every value is quoted: a name or a path never becomes code.
        const TString quoted = TString::FromView(QuoteForLua(mDragImage));
        const TString text = TString::Format("MakeDialog { GameItem {name=%s, x=%d, y=%d, animation=%s}, }", quoted,
                                             mBasePosition.x, mBasePosition.y, quoted);
        if (TWindowManager* manager = TWindowManager::Instance())
            manager->RunScriptWithParent(parent, text);
        if (TGameItem* made = AsGameItem(parent->FindByName(mDragImage)))
            made->LoadImage();
        copy = AsGameItem(game->GetWindow()->FindByName(mDragImage));
    }
    if (copy == nullptr || copy == this)
        return copy;
    copy->ModifyState(itUsable, true);
    copy->MoveTo(TPoint(GetRect().left, GetRect().top));
    copy->BringToFront();
    copy->ModifyFlags(kFlagVisible, true);
    if (!mDragImage.IsEmpty()) {
        copy->mImageTexture = TTexture::Get(mDragImage);
        copy->mScale = mScale;
        if (mImageTexture) {
            copy->mBaseWidth = ToCoordinate(static_cast<float>(mImageTexture->GetWidth()) * mScale);
            copy->mBaseHeight = ToCoordinate(static_cast<float>(mImageTexture->GetHeight()) * mScale);
        }
        // The copy covers what the player pressed: the item's own size, whatever its picture.
        copy->SetSize(mBaseWidth, mBaseHeight);
        copy->UpdateCenter();
    }
    copy->ClimbToGameField();
    return copy;
}

// Follows the pointer, given relative to the item's corner. A radial item turns about its pivot by
// the angle between the directions to the anchor and to the pointer, added to the angle at the
// drag's start; other items move by the distance since the last call.
bool TGameItem::UpdateDrag(const TPoint& point)
{
    const TRect& rect = GetRect();
    if ((mState & itRadial) != 0 && !IsEditMode()) {
        const float pivotX = static_cast<float>(rect.GetWidth()) / 2.0f + mOrigin.x;
        const float pivotY = static_cast<float>(rect.GetHeight()) / 2.0f + mOrigin.y;
        float ax = static_cast<float>(mDragAnchor.x - rect.left) - pivotX;
        float ay = static_cast<float>(mDragAnchor.y - rect.top) - pivotY;
        float bx = static_cast<float>(point.x) - pivotX;
        float by = static_cast<float>(point.y) - pivotY;
        const float lengthA = std::sqrt(ax * ax + ay * ay);
        const float lengthB = std::sqrt(bx * bx + by * by);
        if (lengthA <= kRadialMinLength || lengthB <= kRadialMinLength)
            return true;
        ax /= lengthA;
        ay /= lengthA;
        bx /= lengthB;
        by /= lengthB;
        const float dot = ax * bx + ay * by;
        // Near a quarter turn from the anchor the angle holds still.
        if (std::fabs(dot) <= kRadialMinDot)
            return true;
        // Rounding can push the dot product just past 1, where acos has no result.
        const float turn = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot)));
        // The sign of the cross product gives the direction: from (1, 0) to (0.6, 0.8) the dot is
        // 0.6, the turn about 0.927, and the cross of 0.8 makes it positive.
        float angle = mDragStartAngle + (ax * by - ay * bx < 0.0f ? -turn : turn);
        // Wraps the sum around the full turn: a start of 3 plus a turn of 0.5 gives 3.5, which is
        // stored as about -2.78.
        while (angle < 0.0f)
            angle += 2.0f * kInputPi;
        if (angle > kInputPi)
            angle -= 2.0f * kInputPi;
        mAngle = angle;
        return true;
    }
    // Computed before the item moves, as the point is relative to its old corner. Taking it as the
    // new anchor makes the next step count only the movement after this one.
    const TPoint moved(point.x + rect.left, point.y + rect.top);
    const TPoint delta(moved.x - mDragAnchor.x, moved.y - mDragAnchor.y);
    SetPosition(rect.left + delta.x, rect.top + delta.y);
    mDragAnchor = moved;
    UpdateCenter();
    MoveAttached(delta);
    RunOnDrag();
    // RestoreImage puts the item back at mBasePosition, so an edit drag has to update it or the
    // restore would undo the move.
    if (IsEditMode())
        mBasePosition = TPoint(GetRect().left, GetRect().top);
    return true;
}

// What a release means depends on what is held: a drag-only item ends its drag, this item when
// just picked up is either kept or dropped, and otherwise the release script runs if the pointer
// is on the item.
bool TGameItem::OnMouseUp(const TPoint& point)
{
    if (IsEditMode() && IsNudgeProtected(GetName()))
        return false;
    TGameContext* game = Game();
    if (TGameItem* captured = game != nullptr ? AsGameItem(game->GetCapturedItem()) : nullptr;
        captured != nullptr && captured->HasState(itOnlyDrag)) {
        if (IsDragMiniGameWindow(captured->GetParent()))
            return false;
        captured->CancelDrag();
        return true;
    }
    if (game != nullptr && game->GetCapturedItem() == this && mPressHeld) {
        mPressHeld = false;
        const TRect& rect = GetRect();
        // Either axis is enough: from 100, stopping at 108 is still a click, while 109 drops the
        // item.
        const bool moved = std::abs(rect.left - mPressOrigin.x) > kDropDragDistance ||
            std::abs(rect.top - mPressOrigin.y) > kDropDragDistance;
        // Let go after a drag: the item is dropped where it is, just as a second press there drops
        // a carried one.
        if (moved && !IsEditMode() && (mState & itRadial) == 0)
            HandleEvent(TInputEvent(kEventButtonDown, 0, point.x, point.y));
        return true;
    }
    if ((mState & (itAvailable | itTrigger)) != 0 && (mState & (itGoInventory | itIspyEliminate)) == 0 &&
        !mOnMouseUp.IsEmpty() && HitTest(point)) {
        SetScriptItemGlobals();
        RunText(mOnMouseUp);
    }
    return true;
}

// A dragged item goes to UpdateDrag, either before the hit test or after its move and enter
// scripts, as DragsBeforeHover decides. Only an item that is neither dragged nor hovered reaches
// the cursor choice.
bool TGameItem::OnMouseMove(const TPoint& point)
{
    TGameContext* game = Game();
    if (game != nullptr) {
        game->UpdateCursor(false);
        if (UpdateTip()) {
            TPoint screen = point;
            LocalToScreen(screen);
            game->SetTipPos(screen);
        }
        if (game->GetCapturedItem() == this && DragsBeforeHover())
            return UpdateDrag(point);
    }
    if (!HitTest(point)) {
        OnMouseLeave();
        return false;
    }
    CallOnMouseMove(point);
    const bool hovered = RunOnMouseEnter();
    if (game != nullptr && game->GetCapturedItem() == this)
        return UpdateDrag(point);
    if (hovered)
        return true;
    const bool availableOrDrag = (mState & (itAvailable | itOnlyDrag)) != 0;
    bool handled = false;
    if (game != nullptr && game->IsMouseClickLocked()) {
        handled = true;
        game->SetCursorKind(1);
    } else if (availableOrDrag) {
        // True as soon as the item has cursor text, which keeps the defaults below from replacing
        // the script's choice.
        handled = RunOnSetCursor();
    }
    const bool availableTrigger = (mState & (itAvailable | itTrigger)) == (itAvailable | itTrigger);
    if (availableTrigger && (!mOnClick.IsEmpty() || !mOnLocate.IsEmpty())) {
        if (game != nullptr && !handled) {
            if ((mState & itGoArea) != 0)
                game->SetCursorKind(2);
            else if ((mState & itNotZoomArea) == 0)
                game->SetCursorKind(8);
        }
        return true;
    }
    if ((mState & itAvailable) != 0 && (mState & itTrigger) == 0 && AsISpyWindow(GetParent()) == nullptr && !handled) {
        if (game != nullptr)
            game->SetCursorKind(9);
        return true;
    }
    if (game != nullptr && !(availableOrDrag && handled))
        game->SetCursorKind(1);
    return availableTrigger || (availableOrDrag && handled);
}

bool TGameItem::OnMouseLeave()
{
    if (!mHover)
        return false;
    SetMouseTracking(false);
    mHover = false;
    if (mOnMouseLeave.IsEmpty())
        return false;
    if (TGameContext* game = Game())
        game->SetLuaString("thisItem", GetName());
    RunText(mOnMouseLeave);
    return true;
}

// True says that there was text to run, not that it succeeded. ApplyCapturedItem and OnMouseMove
// rely on this to know whether the item has a script.
bool TGameItem::RunItemText(const TString& text)
{
    if (text.IsEmpty())
        return false;
    SetScriptItemGlobals();
    RunText(text);
    return true;
}

bool TGameItem::RunOnClick()
{
    return RunItemText(mOnClick);
}

bool TGameItem::RunOnLocate()
{
    if (mOnLocate.IsEmpty())
        return false;
    SetScriptItemGlobals();
    if (TGameContext* game = Game())
        game->SetLuaString("clickItem", GetName());
    RunText(mOnLocate);
    return true;
}

bool TGameItem::RunOnUse()
{
    return RunItemText(mOnUse);
}

bool TGameItem::RunOnDrag()
{
    return RunItemText(mOnDrag);
}

bool TGameItem::RunOnEndDrag()
{
    return RunItemText(mOnEndDrag);
}

bool TGameItem::RunOnSetCursor()
{
    return RunItemText(mOnSetCursor);
}

// Runs the enter text once per stay, with the flag set before the script. The result is the hover
// state, so it stays true on later moves, and an item without enter text does not gain it.
bool TGameItem::RunOnMouseEnter()
{
    if (!mOnMouseEnter.IsEmpty() && !mHover) {
        SetMouseTracking(true);
        mHover = true;
        if (TGameContext* game = Game())
            game->SetLuaString("thisItem", GetName());
        RunText(mOnMouseEnter);
    }
    return mHover;
}

bool TGameItem::CallOnMouseMove(const TPoint& point)
{
    if (mOnMouseMove == nullptr)
        return false;
    if (TGameContext* game = Game())
        game->SetLuaString("thisItem", GetName());
    lua_State* L = mOnMouseMove->GetState();
    const int top = lua_gettop(L);
    lua_pushnumber(L, point.x);
    lua_pushnumber(L, point.y);
    if (mOnMouseMove->Call(2, 0) < 0)
        lua_settop(L, top);
    return true;
}

// Calls a global Lua function with the item's name. A missing script or function is quietly passed
// over, with the stack put back.
void TGameItem::CallItemFunction(const char* function, TScript* script)
{
    if (script == nullptr)
        return;
    lua_State* L = script->GetLuaState();
    const int top = lua_gettop(L);
    lua_getglobal(L, function);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_pushstring(L, GetName().CStr());
    script->RunFunction(1, 0);
    // The called function may make the script change its Lua state, and the old top means nothing
    // to another state.
    if (script->GetLuaState() == L)
        lua_settop(L, top);
}

// Chooses the tip text: the item's own tip, then a trigger's target scene, then the item's name.
// The result tells OnMouseMove whether to place the tip at the pointer; a scene tip returns false
// although it is set.
bool TGameItem::UpdateTip()
{
    TGameContext* game = Game();
    if (game == nullptr)
        return false;
    const bool availableTrigger = (mState & (itAvailable | itTrigger)) == (itAvailable | itTrigger);
    // An item to take (the pointer shows the hand for it) is named too; a hidden-object search
    // names none of its finds.
    const bool availableObject =
        (mState & (itAvailable | itTrigger)) == itAvailable && AsISpyWindow(GetParent()) == nullptr;
    if (!availableTrigger && !availableObject) {
        game->SetTip(TString(), game->GetTipColor());
        return false;
    }
    if (!mTip.IsEmpty()) {
        game->SetTip(LookUpGameText(mTip), mTipColor);
        return true;
    }
    if (!availableTrigger)
        return ShowNameTip(*game);
    const std::string_view locate = mOnLocate.View();
    const size_t call = locate.find("Switch_SceneTo");
    // A missing piece is carried along as npos, so testing close covers all three searches.
    // Switch_SceneTo('Kitchen') yields Kitchen.
    const size_t open = call == std::string_view::npos ? call : locate.find('\'', call);
    const size_t close = open == std::string_view::npos ? open : locate.find('\'', open + 1);
    if (close != std::string_view::npos) {
        const std::string_view scene = locate.substr(open + 1, close - open - 1);
        if (scene.find("ISpy") == std::string_view::npos) {
            game->SetTip(LookUpGameText(TString::FromView(scene)), game->GetTipColor());
            return false;
        }
    }
    return ShowNameTip(*game);
}

// An empty name still goes to SetTip, so the text of an earlier tip does not stay; the false
// result then leaves the tip's position alone.
bool TGameItem::ShowNameTip(TGameContext& game)
{
    const TString name = FindItemString(mCountableName);
    game.SetTip(name, game.GetTipColor());
    return !name.IsEmpty();
}
