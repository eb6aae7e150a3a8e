// The scene item's drawing: its image with rotation, skew, zoom, flips and map scrolling, the
// HUD image blended over it, the swap cross-fade, the collected-count text, the developer
// outlines and the sparkle effects.
#include <cstdint>

#include <lua.hpp>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tlog.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tproxytexture.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "core/render/twindowtransform.h"
#include "core/script/tscript.h"
#include "game/base/loglineonce.h"
#include "game/base/gamecontext.h"
#include "game/base/toolservices.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/base/draw2d.h"
#include "game/scene/tfxsprite.h"

using namespace LF50;

namespace {

// Multiplies the final alpha of the captured item while editing: an item at 0.5 is drawn at 0.35.
constexpr float kNudgedAlpha = 0.7f;
constexpr const char* kItemSparkleScript = "fx/sparkling.lua";

// The current inventory's count text style and offset; false without a current inventory.
bool ItemCountTextLook(const TGameInventory* inventory, TFontStyle& style, TPoint& offset)
{
    if (inventory == nullptr)
        return false;
    style = inventory->GetCountTextStyle();
    offset = inventory->GetCountTextOffset();
    return true;
}

// Whether the window script's global is a number equal to 0.
bool ItemScriptGlobalIsZero(const char* name)
{
    // An unset global is nil and a string "0" is not of number type, so both give false, as does a
    // missing game or script. The value pushed by lua_getglobal is popped again, which leaves the
    // Lua stack at its old height.
    const TGameContext* game = GetGameContext();
    TScript* script = game != nullptr ? game->GetScript() : nullptr;
    if (script == nullptr)
        return false;
    lua_State* L = script->GetOwnLuaState();
    lua_getglobal(L, name);
    const bool zero = lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == 0.0;
    lua_pop(L, 1);
    return zero;
}

// The record's picture settings back at their defaults, the wrapping as it was before.
void ResetItemDrawState(TDraw2DState& state, int32_t addressMode)
{
    // The draw state is shared by whoever draws next, so what this item set must not leak into
    // that drawing. The address mode is passed in because Draw saved the value it found, which
    // need not be a default.
    state.mBlendMode = 0;
    state.mTextureOffset = TVec2(0.0f, 0.0f);
    state.mTextureScale = TVec2(1.0f, 1.0f);
    state.mTextureScaling = false;
    state.mAddressMode = addressMode;
    state.mViewportRelative = true;
    state.mScale = 1.0f;
    state.mFlipHorizontal = false;
    state.mFlipVertical = false;
    state.mRotation = 0.0f;
    state.mPivotOffset = TVec2(0.0f, 0.0f);
}

// Viewport and clip on the whole screen, as the HUD image and the count text want them.
void ItemResetToScreen()
{
    TRenderer* renderer = TRenderer::Instance();
    const TRect screen(0, 0, kDesignWidth, kDesignHeight);
    renderer->SetViewport(screen);
    renderer->SetClipRect(screen);
}

} // namespace

// Draws from back to front: sprite or image, count text, edit outlines, then sparkles. The sparkle
// calls come after the visibility checks and are not bound by them, so a pending sparkle request
// is handled even for a hidden item.
void TGameItem::Draw()
{
    LoadImage();
    TGameContext* game = Game();
    float alpha = GetFinalAlpha();
    if (IsEditMode() && game != nullptr && game->GetCapturedItem() == this)
        alpha *= kNudgedAlpha;
    // The sprite is preferred when there is one, except in morph mode 2, which falls through to
    // the still image.
    if ((mState & itHidden) == 0 && alpha > 0.0f && mSprite && mMorphMode != 2) {
        DrawAnimation(alpha);
    } else if ((mState & itHidden) == 0 && alpha > 0.0f && mImageTexture) {
        TRenderer* renderer = TRenderer::Instance();
        // Clip rectangle and address mode are saved before anything changes them; both are put
        // back once the layers are drawn.
        const TRect savedClip = renderer->GetClipRect();
        TDraw2DState& state = GetDraw2DState();
        const int32_t addressMode = state.mAddressMode;
        const bool clip = ShouldClip();
        const TRect rect = GetGlobalRect();
        state.mPivotOffset = mOrigin;
        state.mScale = mZoom;
        state.mFlipHorizontal = mHFlip;
        state.mFlipVertical = mVFlip;
        state.mViewportRelative = clip;
        state.mBlendMode = mBlend;
        state.mTextureOffset = mMapOffset;
        if (mMapOffset.x != 0.0f || mMapOffset.y != 0.0f)
            state.mAddressMode = 1;
        // Without stretching the texture keeps its own pixel size on the item.
        state.mTextureScaling = !mMappingStretch && rect.GetWidth() > 0 && rect.GetHeight() > 0;
        // The scale is texture size over item size: a texture 100 wide on an item 200 wide gives
        // 0.5. An empty rectangle leaves scaling off, which also keeps these divisions from
        // dividing by zero.
        if (state.mTextureScaling)
            state.mTextureScale =
                TVec2(static_cast<float>(mImageTexture->GetWidth()) / static_cast<float>(rect.GetWidth()),
                      static_cast<float>(mImageTexture->GetHeight()) / static_cast<float>(rect.GetHeight()));
        if (clip && mClipByParent != 0 && GetParent() != nullptr)
            renderer->SetClipRect(GetParent()->GetScreenRect());
        const TColor color = GetColor();
        // Without a swap texture the image and the HUD image share the alpha: at a HUD factor of
        // 0.25 the image gets 0.75 of it and the HUD image 0.25. At 1 the image is not drawn at
        // all.
        if (!mSwapTexture) {
            if (mHudImageFactor < 1.0f)
                DrawImageLayer(rect, mImageTexture,
                               TColor(color.r, color.g, color.b, alpha * (1.0f - mHudImageFactor)));
            if (mHudImageFactor != 0.0f && mHudTexture) {
                // Centres the HUD image on the item at its own size, even when it is larger: an
                // item at 100 with width 50 and a HUD width of 90 gives 100 + (50 - 90) / 2 = 80.
                // Negative results are held at 0, so the image does not start off the left or top
                // edge.
                int32_t left = rect.left + (rect.GetWidth() - mHudImageWidth) / 2;
                int32_t top = rect.top + (rect.GetHeight() - mHudImageHeight) / 2;
                left = left < 0 ? 0 : left;
                top = top < 0 ? 0 : top;
                // The HUD image may reach beyond the item and its parent, so the item's clip is
                // lifted first. The rotation is cleared too, so this image stays upright.
                ItemResetToScreen();
                state.mViewportRelative = false;
                state.mRotation = 0.0f;
                DrawImageRotated2D(TRect(left, top, left + mHudImageWidth, top + mHudImageHeight), mHudTexture,
                                   TColor(color.r, color.g, color.b, alpha * mHudImageFactor));
            }
        } else {
            // The cross-fade draws both textures in the same rectangle with weights that add up to
            // 1: a blend of 0.3 gives the old image 0.7 of the alpha and the new one 0.3.
            DrawImageLayer(rect, mImageTexture, TColor(color.r, color.g, color.b, alpha * (1.0f - mSwapBlend)));
            DrawImageLayer(rect, mSwapTexture, TColor(color.r, color.g, color.b, alpha * mSwapBlend));
        }
        ResetItemDrawState(state, addressMode);
        renderer->SetClipRect(savedClip);
    }
    if ((mState & itHidden) == 0 && alpha > 0.0f)
        DrawCountText();
    if (IsEditMode()) {
        // Outlines in edit mode are red for items with the trigger state and green for the others,
        // and are drawn for hidden items too.
        const bool trigger = (mState & itTrigger) != 0;
        DrawImageOutline2D(trigger ? TColor(1.0f, 0.0f, 0.0f, 1.0f) : TColor(0.0f, 1.0f, 0.0f, 1.0f), GetGlobalRect());
        DrawShapes();
    }
    UpdateSparkles();
    DrawSparkles();
}

// True when the item surely hides everything behind its rectangle, so each doubt must answer
// false. The cheap state checks come first, then the ones that change geometry, and the texture's
// own flags last. A new effect that lets the background through needs its own check here.
bool TGameItem::IsOpaqueCover()
{
    if ((mState & itHidden) != 0 || IsEditMode() || mSprite || mSwapTexture || !mImageTexture ||
        mHudImageFactor != 0.0f || mBlend != 0 || GetZoomMode() == kZoomOn)
        return false;
    if (mAngle != 0.0f || mZoom != 1.0f || mZoomX != 1.0f || mZoomY != 1.0f || mSkew.x != 0.0f || mSkew.y != 0.0f ||
        mMapOffset.x != 0.0f || mMapOffset.y != 0.0f || mHFlip || mVFlip)
        return false;
    // Texel for pixel: no filtering reaches past the picture (an atlas entry's neighbours).
    if (mImageTexture->GetWidth() != GetWidth() || mImageTexture->GetHeight() != GetHeight())
        return false;
    // An image still loading has nothing opaque to show yet, so it does not count as a cover.
    if (GetFinalAlpha() < 1.0f || mImageTexture->GetLoadState() != kAssetLoaded)
        return false;
    // A proxy texture answers for itself, and its texture data is not examined here.
    if (mImageTexture->IsKindOf(TProxyTexture::ClassId()))
        return static_cast<const TProxyTexture&>(*mImageTexture).IsOpaque();
    // Read only once the load is published: the loader thread writes the flags before that.
    const TTextureData* data = mImageTexture->GetTextureData();
    // Render targets are excluded even with the opaque flag, as their content can be redrawn
    // later.
    return data != nullptr && data->IsCreated() && !data->IsRenderTarget() && data->HasFlag(TTextureData::kOpaque);
}

void TGameItem::DrawImageLayer(const TRect& rect, const std::shared_ptr<TTexture>& texture, const TColor& color)
{
    TDraw2DState& state = GetDraw2DState();
    // Each draw consumes rotation and scale, and the transformed one moves the pivot offset.
    state.mRotation = mAngle;
    // Set again for each layer: during a swap the second layer would otherwise be drawn with what
    // the first draw left behind.
    state.mScale = mZoom;
    state.mPivotOffset = mOrigin;
    // The plain rotated draw serves items without skew and without separate axis zoom; the others
    // need the transformed draw.
    if (mSkew.x == 0.0f && mSkew.y == 0.0f && mZoomX == 1.0f && mZoomY == 1.0f)
        DrawImageRotated2D(rect, texture, color);
    else
        DrawImageTransformed2D(rect, texture, color, mZoomX, mZoomY, mSkew.x, mSkew.y);
}

// The count shows on a countable, usable item until it becomes available or merged; either of
// those two bits is enough to suppress it.
bool TGameItem::ShouldDrawCountText() const
{
    return IsCountable() && (mState & itUsable) != 0 && (mState & (itAvailable | itMerged)) == 0;
}

void TGameItem::DrawCountText()
{
    if (!ShouldDrawCountText())
        return;
    TFontStyle style;
    TPoint offset;
    if (!ItemCountTextLook(TGameInventory::GetInstance(), style, offset))
        return;
    const TRect rect = GetGlobalRect();
    // The inventory's offset is applied from the item's top left, and the result is held at 0 or
    // above so the text does not begin off screen.
    int32_t x = rect.left + offset.x;
    int32_t y = rect.top + offset.y;
    x = x < 0 ? 0 : x;
    y = y < 0 ? 0 : y;
    ItemResetToScreen();
    TRenderer* renderer = TRenderer::Instance();
    // A 2D pass is opened only if none is running, and End2d is called only for a pass opened
    // here. Ending the caller's pass would break the drawing that follows.
    const bool entered = !renderer->Is2d() && renderer->Begin2d();
    DrawText2D(x, y, style.OutlineMarkup(TString::Format("%d/%d", mCount, mMaxCount)), style.mFontName, style.mSize,
               PackColor(style.mColor));
    if (entered)
        renderer->End2d();
}

// Creates the item's own effect on first use and returns the same one afterwards; null means
// creation failed, and the next call tries again. The item keeps ownership. A new effect starts
// active but at -1000, -1000, until DrawSparkles gives it a real position.
TFxSprite* TGameItem::CreateSparkles()
{
    if (!mSparkleEffect) {
        mSparkleEffect = TFxSprite::Create(1, kItemSparkleScript);
        if (!mSparkleEffect)
            return nullptr;
        mSparkleEffect->SetPosition(TVec2(-1000.0f, -1000.0f));
        mSparkleEffect->SetActive(true);
    }
    return mSparkleEffect.get();
}

// Switching off also creates the effect when it does not exist yet, so that the inactive setting
// is there to be found later.
void TGameItem::EnableSparkles(bool on)
{
    if (TFxSprite* effect = CreateSparkles())
        effect->SetActive(on);
}

void TGameItem::UpdateSparkles()
{
    TGameContext* game = GetGameContext();
    if (game == nullptr)
        return;
    // The effect every item shares; the game's sparkle timer chooses the item that shows it.
    const std::shared_ptr<TFxSprite> effect = game->CreateItemSparkleFx();
    // A script value of 0 drops a waiting request instead of postponing it.
    if (ItemScriptGlobalIsZero("areSparklesNeeded"))
        mSparkleRequest = false;
    if (mSparkleRequest) {
        // The request is used up once: the start time is noted and the shared effect is moved to
        // the item's centre plus its offset.
        mSparkleRequest = false;
        mSparkleStartMs = static_cast<uint32_t>(GetElapsedTime());
        const TPoint centre = GetGlobalCenter();
        effect->GetTransform().mMatrix.m[6] = static_cast<float>(centre.x) + mSparkleOffset.x;
        effect->GetTransform().mMatrix.m[7] = static_cast<float>(centre.y) + mSparkleOffset.y;
        effect->SetActive(true);
    }
    // The effect is shared, so without this test it would be drawn again by every item in the
    // scene.
    if (game->GetSparklingItem() != this)
        return;
    ItemResetToScreen();
    TRenderer* renderer = TRenderer::Instance();
    const bool entered = !renderer->Is2d() && renderer->Begin2d();
    effect->Draw(TWindowTransform());
    if (entered)
        renderer->End2d();
}

void TGameItem::DrawSparkles()
{
    // All three states are required together; one missing bit is enough to draw nothing.
    if (!HasAllStates(itAvailable | itTrigger | itIspyEffect))
        return;
    TFxSprite* effect = CreateSparkles();
    if (effect == nullptr)
        return;
    // The window's draw pass has its top left as the origin: the rectangle's centre is here.
    const TRect& rect = GetRect();
    // Integer halves: a width of 51 puts the effect at 25.
    effect->SetPosition(TVec2(static_cast<float>(rect.GetWidth() / 2), static_cast<float>(rect.GetHeight() / 2)));
    TRenderer* renderer = TRenderer::Instance();
    PrepareSparkleScreen(*renderer);
    const bool entered = !renderer->Is2d() && renderer->Begin2d();
    effect->Draw(TWindowTransform());
    if (entered)
        renderer->End2d();
}
