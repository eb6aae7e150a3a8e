// Glyph quads through the default 2D effect: two triangles per glyph, batched by the renderer's
// draw cache while consecutive glyphs share a page.
#include "core/gui/ttextdrawspec.h"

#include "core/gui/tfont.h"
#include "core/render/teffect.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "platform/d3d9/d3d9.h"

namespace LF50 {

namespace {

// Glyphs and bars all get this same depth, so what is drawn later is not told apart by z.
constexpr float kDepth = 0.95f;

// The one-pixel shifts of an outline drawn from copies.
constexpr float kOutlineShifts[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, 1}, {0, -1}};

// Null without a renderer, or when its default effect is not a TBasicEffect; callers must check.
std::shared_ptr<TBasicEffect> DefaultEffect()
{
    TRenderer* renderer = TRenderer::Existing();
    return renderer != nullptr ? std::dynamic_pointer_cast<TBasicEffect>(renderer->GetDefault2dEffect()) : nullptr;
}

} // namespace

// The vertex array is built over mVertices, which must be declared before it. FillQuad writes only
// to that storage, and each draw call then passes mArray.
TTextDrawSpec::TTextDrawSpec() : mArray(TVertexArray::kFormatColor2d, mVertices.data(), 6)
{
}

void TTextDrawSpec::SetPage(const std::shared_ptr<TTexture>& page)
{
    std::shared_ptr<TBasicEffect> effect = DefaultEffect();
    // A new block sets the effect up even if the page is already bound, because the address mode,
    // filter and blend mode may differ.
    if (effect == nullptr || (mBatchStarted && effect->GetTexture() == page))
        return;
    effect->SetTexture(page);
    effect->SetAddress(0, 0);
    effect->SetFilter(1);
    // Saved once per block; saving again at a page change would store the 0 set here and lose the
    // caller's mode.
    if (!mBatchStarted) {
        mSavedBlendMode = effect->GetBlendMode();
        effect->SetBlendMode(0);
        mBatchStarted = true;
    }
}

void TTextDrawSpec::FillQuad(float px, float py, float left, float top, float right, float bottom, float shear,
                             const float uv[4], uint32_t color)
{
    // Two triangles share the diagonal from top left to bottom right, and the texture table below
    // follows the same corner order. Only the top corners take the shear, so italic glyphs lean
    // while their bottom edge stays put.
    const float corners[6][2] = {{left + shear, top}, {right + shear, top}, {right, bottom},
                                 {left + shear, top}, {right, bottom},      {left, bottom}};
    const float texture[6][2] = {{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]},
                                 {uv[0], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}};
    for (size_t i = 0; i < 6; ++i) {
        float x = corners[i][0];
        float y = corners[i][1];
        // Turning about the pen rather than the glyph's own corner keeps the glyphs of a run on
        // one slanted baseline.
        if (mSine != 0.0f || mCosine != 1.0f) {
            const float dx = x - px;
            const float dy = y - py;
            x = px + dx * mCosine - dy * mSine;
            y = py + dx * mSine + dy * mCosine;
        }
        mVertices[i] = TVertex2d{x, y, kDepth, TColor32(color), texture[i][0], texture[i][1]};
    }
}

void TTextDrawSpec::DrawGlyph(const TGlyphData& glyph, float penX, float penY, bool offsetOutline)
{
    TRenderer* renderer = TRenderer::Existing();
    // Glyphs with no area, such as a blank, draw nothing; the caller still advances the pen.
    if (renderer == nullptr || glyph.mWidth <= 0.0f || glyph.mHeight <= 0.0f)
        return;
    const float px = glyph.AdjustPosition(mOriginX + penX);
    const float py = glyph.AdjustPosition(mOriginY + penY);
    const float left = px + glyph.mOffsetX * mScaleX;
    const float top = py + glyph.mOffsetY * mScaleY;
    const float right = left + glyph.mWidth * mScaleX;
    const float bottom = top + glyph.mHeight * mScaleY;
    const float shear = mItalic ? 4.0f * mScaleX : 0.0f;
    float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Pixels on the page become fractions of it: a glyph 32 wide at 64 on a page 256 wide spans
    // 0.25 to 0.375. Without a usable page the coordinates stay 0.
    if (glyph.mPage != nullptr && glyph.mPage->GetWidth() > 0 && glyph.mPage->GetHeight() > 0) {
        const auto width = static_cast<float>(glyph.mPage->GetWidth());
        const auto height = static_cast<float>(glyph.mPage->GetHeight());
        uv[0] = glyph.mSourceX / width;
        uv[1] = glyph.mSourceY / height;
        uv[2] = (glyph.mSourceX + glyph.mWidth) / width;
        uv[3] = (glyph.mSourceY + glyph.mHeight) / height;
    }
    // One colour per quad, chosen by the outline width, which DrawRun sets before each pass.
    const uint32_t color = PackColor(mOutlineWidth != 0.0f ? mOutlineColor : mBodyColor).GetValue();
    SetPage(glyph.mPage);
    if (offsetOutline && mOutlineWidth != 0.0f) {
        for (const auto& shift : kOutlineShifts) {
            // The pivot moves together with the corners, so each copy is shifted by whole screen
            // pixels even in rotated text.
            FillQuad(px + shift[0], py + shift[1], left + shift[0], top + shift[1], right + shift[0], bottom + shift[1],
                     shear, uv, color);
            renderer->DrawVertices(D3DPT_TRIANGLELIST, mArray);
        }
        return;
    }
    FillQuad(px, py, left, top, right, bottom, shear, uv, color);
    renderer->DrawVertices(D3DPT_TRIANGLELIST, mArray);
}

void TTextDrawSpec::DrawBar(float x, float y, float width, float height)
{
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    const float px = mOriginX + x;
    const float py = mOriginY + y;
    const float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Unbinds the glyph page, so the next glyph binds its page again.
    SetPage(nullptr);
    // The bar's top left corner is also its pivot, so cursor and underline turn with the text.
    FillQuad(px, py, px, py, px + width, py + height, 0.0f, uv, PackColor(mBodyColor).GetValue());
    renderer->DrawVertices(D3DPT_TRIANGLELIST, mArray);
}

void TTextDrawSpec::EndBlock()
{
    // Nothing was set up in this block, so there is no mode to give back.
    if (!mBatchStarted)
        return;
    if (std::shared_ptr<TBasicEffect> effect = DefaultEffect())
        effect->SetBlendMode(mSavedBlendMode);
    // Cleared even if the effect is gone, so the next block saves the blend mode afresh.
    mBatchStarted = false;
}

} // namespace LF50
