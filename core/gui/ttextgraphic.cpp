// The text block: construction, the setters that lay out again on a change, and the measures
// and link hit tests over the last layout.
#include "core/gui/ttextgraphic.h"

#include <cmath>

#include "core/foundation/tfloatmath.h"
#include "core/foundation/tutf8.h"
#include "core/gui/tfontregistry.h"

namespace LF50 {

namespace {

// Holds the inputs of a text block and answers questions about its last layout. The constructor
// and the setters store a value and call Layout, which rebuilds mLines and mBounds; a setter given
// the value already held returns early and keeps the old lines. The measuring and link methods
// read those results and skip the lines above the scroll position where it matters, so they are
// valid as soon as the block is constructed.
constexpr float kPi = 3.14159265358979323846f;

} // namespace

std::unique_ptr<TTextGraphic> TTextGraphic::Create(const TString& text, int32_t width, int32_t height, int32_t flags,
                                                   const TString& fontName, int32_t fontSize, const TColor& color)
{
    return std::make_unique<TTextGraphic>(text, width, height, flags, fontName, fontSize, color);
}

TTextGraphic::TTextGraphic(const TString& text, int32_t width, int32_t height, int32_t flags, const TString& fontName,
                           int32_t fontSize, const TColor& color)
    : mWidth(width), mHeight(height), mFontSize(fontSize), mColor(color), mFlags(flags)
{
    mFontName = fontName.IsEmpty() ? TString(kDefaultFontName) : fontName;
    mText = text;
    // Layout reads the text, font, box and flags, so it has to come after they are all set.
    Layout();
}

void TTextGraphic::SetText(const TString& text)
{
    if (text == mText)
        return;
    mText = text;
    Layout();
}

void TTextGraphic::SetFontName(const TString& name)
{
    // The name is normalised before the comparison, so an empty name on a block that already uses
    // the default font causes no new layout.
    const TString stored = name.IsEmpty() ? TString(kDefaultFontName) : name;
    if (stored == mFontName)
        return;
    mFontName = stored;
    Layout();
}

void TTextGraphic::SetFontSize(int32_t size)
{
    if (size == mFontSize)
        return;
    mFontSize = size;
    Layout();
}

void TTextGraphic::SetColor(const TColor& color)
{
    if (color == mColor)
        return;
    // Layout copies the colour into the runs, so a new colour needs new runs even though no
    // position changes.
    mColor = color;
    Layout();
}

void TTextGraphic::SetOutlineSize(float size)
{
    if (size == mOutlineSize)
        return;
    mOutlineSize = size;
    Layout();
}

void TTextGraphic::SetOutlineColor(const TColor& color)
{
    if (color == mOutlineColor)
        return;
    mOutlineColor = color;
    Layout();
}

void TTextGraphic::SetFlags()
{
    SetFlags(kNoWrap);
}

void TTextGraphic::SetFlags(int32_t flags)
{
    if (flags == mFlags)
        return;
    mFlags = flags;
    Layout();
}

void TTextGraphic::SetBoxSize(int32_t height)
{
    SetBoxSize(800, height);
}

void TTextGraphic::SetBoxSize(int32_t width, int32_t height)
{
    if (width == mWidth && height == mHeight)
        return;
    // With kAutoHeight the layout that follows replaces this height with the one the lines need.
    mWidth = width;
    mHeight = height;
    Layout();
}

void TTextGraphic::SetRotation(float degrees, int32_t x, int32_t y)
{
    const float radians = degrees * kPi / 180.0f;
    float cosine = std::cos(radians);
    float sine = std::sin(radians);
    // Snaps a turn that is nearly none to exactly none. At 360 degrees the float sine is a tiny
    // value and not zero; after the snap the comparison below sees the same state as 0 degrees.
    if (std::fabs(cosine - 1.0f) < 0.0001f && std::fabs(sine) < 0.0001f) {
        cosine = 1.0f;
        sine = 0.0f;
    }
    if (cosine == mCosine && sine == mSine && x == mRotationX && y == mRotationY)
        return;
    mCosine = cosine;
    mSine = sine;
    mRotationX = x;
    mRotationY = y;
    Layout();
}

void TTextGraphic::SetLineSpacing(int32_t spacing)
{
    if (spacing == mLineSpacing)
        return;
    mLineSpacing = spacing;
    Layout();
}

int32_t TTextGraphic::GetMaxScrollLine(float scale) const
{
    float sum = 0.0f;
    for (size_t i = mLines.size(); i-- > 0;) {
        sum += scale * static_cast<float>(mLineSpacing + mLines[i]->mHeight);
        if (sum > static_cast<float>(mHeight))
            return static_cast<int32_t>(i) + 1;
    }
    return 0;
}

int32_t TTextGraphic::FitHeight()
{
    // There is one gap fewer than lines: three lines totalling 60 with a spacing of 4 need 68. The
    // max keeps an empty block from counting a negative gap. The height is stored without a new
    // layout.
    mHeight = (std::max(GetLineCount(), 1) - 1) * mLineSpacing + mBounds.mTotal;
    return mHeight;
}

TRect TTextGraphic::GetBounds(float scale) const
{
    bool any = false;
    float left = 0.0f;
    float right = 0.0f;
    for (size_t i = static_cast<size_t>(std::max(0, static_cast<int32_t>(mScroll))); i < mLines.size(); ++i) {
        const TTextLine& line = *mLines[i];
        if (line.mRuns.empty())
            continue;
        // The origin is the alignment anchor and stays unscaled; offsets from it scale. A line
        // from -30 to 30 around an origin of 100 spans 40 to 160 at scale 2.
        const float lineLeft = static_cast<float>(line.mOriginX) +
            scale * (line.mOffsetX + static_cast<float>(line.mRuns.front().mStartX));
        const float lineRight =
            static_cast<float>(line.mOriginX) + scale * (line.mOffsetX + static_cast<float>(line.mRuns.back().mEndX));
        left = any ? std::min(left, lineLeft) : lineLeft;
        // The flag makes the first line set both edges. Starting from 0 instead would pull the
        // left edge of a right-aligned block to 0.
        right = any ? std::max(right, lineRight) : lineRight;
        any = true;
    }
    const int32_t top = SaturateToInt(static_cast<float>(mBounds.mTop) + scale * mVerticalOffset);
    const auto height = static_cast<float>((std::max(GetLineCount(), 1) - 1) * mLineSpacing + mBounds.mTotal);
    const int32_t bottom = SaturateToInt(static_cast<float>(top) + scale * height);
    return {SaturateToInt(left), top, SaturateToInt(right), bottom};
}

// Works in unscaled, unrotated block coordinates. The first run under the point decides, so a run
// without a link gives an empty string.
TString TTextGraphic::GetLinkAt(const TVec2& point) const
{
    float y = static_cast<float>(mBounds.mTop) + mVerticalOffset;
    for (size_t i = static_cast<size_t>(std::max(0, static_cast<int32_t>(mScroll))); i < mLines.size(); ++i) {
        const TTextLine& line = *mLines[i];
        if (point.y >= y - static_cast<float>(mLineSpacing) && point.y < y + static_cast<float>(line.mHeight)) {
            for (const TTextRun& run : line.mRuns) {
                const float left = static_cast<float>(line.mOriginX + run.mStartX) + line.mOffsetX;
                const float right = static_cast<float>(line.mOriginX + run.mEndX) + line.mOffsetX;
                if (point.x >= left && point.x < right)
                    return run.mLinkId;
            }
        }
        y += static_cast<float>(line.mHeight + mLineSpacing);
    }
    return TString();
}

bool TTextGraphic::UpdateHoverLink(const TVec2* point)
{
    const TString link = point != nullptr ? GetLinkAt(*point) : TString();
    if (link == mHoverLink)
        return false;
    mHoverLink = link;
    return true;
}

bool TTextGraphic::CanDisplay(uint32_t codePoint) const
{
    TFontRegistry* registry = TFontRegistry::Instance();
    if (registry == nullptr)
        return false;
    // Tries the fonts in the order a layout does, the block's own first, both at the block's size.
    // Fonts named by tags in the text are not considered.
    for (const TString& name : {mFontName, TString(TFontRegistry::kFallbackFont)}) {
        std::shared_ptr<TMvecFont> font = registry->GetFont(name, mFontSize);
        if (font != nullptr && font->GetGlyphIndex(codePoint) >= 0)
            return true;
    }
    return false;
}

} // namespace LF50
