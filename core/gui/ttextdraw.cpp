// Drawing a laid-out block: line by line from the scroll position, each run twice (its outline,
// then its body), each glyph through the text draw record.
#include "core/foundation/tfloatmath.h"
#include "core/gui/tfont.h"
#include "core/gui/ttextdrawspec.h"
#include "core/gui/ttextgraphic.h"
#include "core/render/trenderer.h"

namespace LF50 {

namespace {

// The pen of one line, in pixels along the block's baseline direction.
struct TPen {
    // The position is relative to the line's origin and already turned: each step is split into
    // cosine and sine parts, so mY changes too when the block is rotated.
    float mX = 0.0f;
    float mY = 0.0f;
    // The slant of the last run drawn, kept so that the italic gap is added only where the slant
    // changes. Each line starts upright.
    bool mItalic = false;
};

// What stays the same for every line of one Draw call.
struct TDrawContext {
    const TTextGraphic* mBlock;
    // Draw has already moved this by the part of the scroll position that is less than a line.
    TVec2 mPosition;
    int32_t mHeightLimit;
    float mScale;
    float mAlpha;
};

TColor WithAlpha(TColor color, float multiplier)
{
    color.a *= multiplier;
    return color;
}

// Draws the run in pass 0 (outline) or 1 (body) from the pen, moving it.
void DrawRun(const TDrawContext& context, const TTextLine& line, const TTextRun& run, float y, int32_t pass, TPen& pen)
{
    TTextDrawSpec& spec = TTextDrawSpec::Get();
    const TTextGraphic& block = *context.mBlock;
    const float scale = context.mScale;
    const bool wide = run.mOutlineTrack == 1;
    float bodyAlpha = context.mAlpha;
    // TTextDrawSpec uses the outline colour while the outline width is not 0, and the body colour
    // otherwise. Pass 1 must therefore set the width back to 0.
    if (pass == 0) {
        spec.mOutlineWidth = run.mOutlineSize;
        spec.mOutlineHeight = run.mOutlineSize;
        spec.mOutlineColor = WithAlpha(run.mOutlineColor, context.mAlpha);
        bodyAlpha = 0.0f;
    } else {
        spec.mOutlineWidth = 0.0f;
        spec.mOutlineHeight = 0.0f;
    }

    // The baseline lies below the line's top by its pixel height. Wide tracking lowers it by four
    // times the line's wide outline, so 1.5 adds 6.
    float lineBase = static_cast<float>(line.mPixelHeight);
    if (wide)
        lineBase += static_cast<float>(SaturateToInt(4.0f * line.mWideOutline));
    float originX = static_cast<float>(line.mOriginX) + scale * line.mOffsetX;
    float originY = (y + lineBase) * scale;
    // Turns the line's origin about the block's rotation point. At a quarter turn (cosine 0, sine
    // 1) an origin 10 to the right of that point lands 10 below it.
    if (block.GetSine() != 0.0f) {
        const float ox = static_cast<float>(block.GetRotationX());
        const float oy = static_cast<float>(block.GetRotationY());
        const float dx = originX - ox;
        const float dy = originY - oy;
        originX = dx * block.GetCosine() - dy * block.GetSine() + ox;
        originY = dx * block.GetSine() + dy * block.GetCosine() + oy;
    }
    // Whole pixels for the line's origin; the pen's own fractions are added later, glyph by glyph.
    spec.mOriginX = static_cast<float>(SaturateToInt(context.mPosition.x + originX));
    spec.mOriginY = static_cast<float>(SaturateToInt(context.mPosition.y + originY));

    // The IsSet test keeps runs without a link from matching an empty hover link.
    const bool hover = run.mLinkId.IsSet() && run.mLinkId == block.GetHoverLink();
    spec.mBodyColor = WithAlpha(hover ? run.mLinkColor : run.mColor, bodyAlpha);
    spec.mCosine = block.GetCosine();
    spec.mSine = block.GetSine();

    const float runScale = run.mScale * scale;
    // Leaving italic adds 4 scaled units, the same amount by which DrawGlyph leans the top of an
    // italic glyph, so the next upright glyph clears it. Entering italic uses the font's extra
    // height instead.
    if (run.mItalic != pen.mItalic) {
        const float step =
            runScale * (run.mItalic ? (run.mFont != nullptr ? run.mFont->GetExtraHeight() : 0.0f) : 4.0f);
        pen.mX += step * spec.mCosine;
        pen.mY += step * spec.mSine;
        pen.mItalic = run.mItalic;
    }
    spec.mItalic = pen.mItalic;

    // Taken after the italic gap, so the underline starts under the first glyph.
    const TPen start = pen;
    float underline = 0.0f;
    if (run.mFont != nullptr) {
        TMvecFont& font = *run.mFont;
        const std::u32string& text = block.GetCodePoints();
        // mLast is inclusive. Signed 64-bit arithmetic makes the end -1 for an empty text, and the
        // loop then doesn't run.
        const auto end = std::min<int64_t>(run.mLast, static_cast<int64_t>(text.size()) - 1);
        for (int64_t i = std::max(run.mFirst, 0); i <= end; ++i) {
            char32_t c = text[static_cast<size_t>(i)];
            // A backslash is skipped and the character after it drawn as it is; one at the very
            // end of the text is drawn itself.
            if (c == U'\\' && i + 1 < static_cast<int64_t>(text.size()))
                c = text[static_cast<size_t>(++i)];
            const int32_t index = font.GetGlyphIndex(static_cast<uint32_t>(c));
            const TGlyphData* plain = font.GetGlyph(index);
            if (plain == nullptr)
                continue;
            spec.mScaleX = runScale;
            spec.mScaleY = font.GetGlyphScale(index) * runScale;
            float trackStep = 0.0f;
            // Wide tracking adds room before and after each glyph. The run's scale cancels out:
            // outline 1 at block scale 2 gives 8 pixels on each side.
            if (wide && run.mOutlineSize > 0.0f && run.mScale != 0.0f) {
                trackStep = runScale * 4.0f * run.mOutlineSize / run.mScale;
                pen.mX += trackStep * spec.mCosine;
                pen.mY += trackStep * spec.mSine;
            }
            // Null in the body pass, or when the font has no outlined form; DrawGlyph then gets
            // the plain glyph and, in the outline pass, draws shifted copies of it.
            const TGlyphData* outlined = spec.mOutlineWidth != 0.0f
                ? font.GetOutlinedGlyph(static_cast<uint32_t>(c), spec.mOutlineWidth)
                : nullptr;
            spec.DrawGlyph(outlined != nullptr ? *outlined : *plain, pen.mX, pen.mY, outlined == nullptr);
            // Uses the plain glyph's advance in both passes, so that outline and body stay
            // aligned.
            const float step = plain->mAdvance * runScale + trackStep;
            pen.mX += step * spec.mCosine;
            pen.mY += step * spec.mSine;
            // Summed without the run's scale, which is applied once when the bar is drawn.
            underline += plain->mAdvance;
            if (wide && run.mScale != 0.0f)
                underline += 8.0f * run.mOutlineSize / run.mScale;
        }
    }
    // An absolute place measured from the line's origin, which replaces the pen's position instead
    // of adding to it; 0 means no tab.
    if (run.mTabPosition != 0) {
        pen.mX = static_cast<float>(run.mTabPosition) * spec.mCosine;
        pen.mY = static_cast<float>(run.mTabPosition) * spec.mSine;
    }
    // The cursor and the underline belong to the body pass, so they appear once.
    if (pass != 1)
        return;
    spec.mItalic = false;
    if (run.mCursorAfter && run.mFont != nullptr) {
        const float height = run.mFont->GetLineHeight() * runScale;
        spec.DrawBar(pen.mX, pen.mY - height, 1.0f, height);
    }
    if (run.mUnderline)
        spec.DrawBar(start.mX, start.mY + 1.0f, runScale * underline, 1.0f);
}

} // namespace

void TTextGraphic::Draw(const TVec2& position, int32_t heightLimit, float scale, float alpha)
{
    if (scale < 0.0f)
        return;
    TDrawContext context{this, position, heightLimit, scale, alpha};
    // y is kept in unscaled units and multiplied by the scale later, so the top, already in
    // pixels, is divided first: 20 at scale 2 becomes 10. Scale 0 divides by 1.
    float y = static_cast<float>(mBounds.mTop) / (scale != 0.0f ? scale : 1.0f) + mVerticalOffset;
    const float fontHeight = static_cast<float>(mFontSize) * scale;
    if (mScroll >= 0.0f)
        context.mPosition.y -= (mScroll - static_cast<float>(static_cast<int32_t>(mScroll))) * fontHeight;
    else
        context.mPosition.y -= mScroll * fontHeight;

    TTextDrawSpec& spec = TTextDrawSpec::Get();
    for (size_t i = static_cast<size_t>(std::max(0, static_cast<int32_t>(mScroll))); i < mLines.size(); ++i) {
        const TTextLine& line = *mLines[i];
        if (static_cast<float>(heightLimit) < y * scale)
            break;
        // A line wholly above the top is not drawn, yet y still moves on below, so the lines after
        // it keep their places.
        if ((static_cast<float>(mFontSize) + y) * scale >= 0.0f) {
            TPen pen;
            for (const TTextRun& run : line.mRuns) {
                if (run.mOutlineSize != 0.0f) {
                    // The outline moves a copy of the pen, so the body starts from the same point
                    // and is drawn over it.
                    TPen outlinePen = pen;
                    DrawRun(context, line, run, y, 0, outlinePen);
                }
                DrawRun(context, line, run, y, 1, pen);
            }
        }
        y += static_cast<float>(mLineSpacing + line.mHeight);
    }
    // Must follow the last line, since it gives the shared effect its blend mode back.
    spec.EndBlock();
}

} // namespace LF50
