// TTextGraphic: a block of marked-up text laid out in a box: the text, the base font, colours
// and outline, rotation, scroll and alignment, and the lines of style runs of its last layout.
// Every setter that changes a value lays the block out again; Draw turns the lines into glyph
// quads. Text windows, scrollers and the game's own text drawing own one each. Main thread.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tcolor.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"
#include "core/gui/tmarkup.h"

namespace LF50 {

class TMvecFont;

// One style run: a tag-free span of one line drawn with one font.
struct TTextRun {
    std::shared_ptr<TMvecFont> mFont;          // null when no font was found
    float mScale = 0.0f;                       // font pixels to pixels
    int32_t mSize = 0;                         // 0 without content
    int32_t mPixelLineHeight = 0;              // 0 without content
    std::shared_ptr<TMvecFont> mRequestedFont; // kept while the fallback font draws the run
    TColor mColor;
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    bool mCursorAfter = false;
    int32_t mFirst = 0;
    int32_t mLast = -2; // inclusive; -2 while the run is open
    int32_t mStartX = 0;
    int32_t mEndX = 0;
    TString mLinkId;
    TColor mLinkColor;
    float mOutlineSize = 0.0f;
    TColor mOutlineColor;
    int32_t mOutlineTrack = 0;
    int32_t mTabPosition = 0;
    int32_t mFontDepth = 0;
};

// The result of a layout: smallest line origin x, vertical origin y, largest right edge x and
// the total line height.
struct TTextBounds {
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mTotal = 0;
};

struct TTextLine {
    int32_t mHeight = 0;
    float mWideOutline = 0.0f;
    int32_t mPixelHeight = 0;
    int32_t mOriginX = 0;
    float mOffsetX = 0.0f;
    std::vector<TTextRun> mRuns;
};

class TTextGraphic {
public:
    // Alignment and layout flags.
    static constexpr int32_t kHAlignLeft = 0;
    static constexpr int32_t kHAlignCenter = 1;
    static constexpr int32_t kHAlignRight = 2;
    static constexpr int32_t kVAlignTop = 0;
    static constexpr int32_t kVAlignCenter = 4;
    static constexpr int32_t kVAlignBottom = 8;
    static constexpr int32_t kNoWrap = 16;
    static constexpr int32_t kAutoHeight = 0x20;
    // The name an empty font name stands for.
    static constexpr const char* kDefaultFontName = "__DEFAULT";

    // A block laid out at once.
    static std::unique_ptr<TTextGraphic> Create(const TString& text, int32_t width, int32_t height, int32_t flags,
                                                const TString& fontName, int32_t fontSize, const TColor& color);
    TTextGraphic(const TString& text, int32_t width, int32_t height, int32_t flags, const TString& fontName,
                 int32_t fontSize, const TColor& color);
    virtual ~TTextGraphic() = default;
    TTextGraphic(const TTextGraphic&) = delete;
    TTextGraphic& operator=(const TTextGraphic&) = delete;

    // Draws the lines from the scroll position with the block's top left at position (design
    // pixels), stopping at the first line whose top lies below heightLimit; scale < 0 draws
    // nothing. Inside the renderer's 2D block.
    virtual void Draw(const TVec2& position, int32_t heightLimit, float scale, float alpha);

    // Setters: each lays out again only when the value changes.
    void SetText(const TString& text);
    void SetFontName(const TString& name);
    void SetFontSize(int32_t size);
    void SetColor(const TColor& color);
    void SetOutlineSize(float size);
    void SetOutlineColor(const TColor& color);
    // Sets the flags to kNoWrap.
    void SetFlags();
    void SetFlags(int32_t flags);
    // Width 800 and the given height.
    void SetBoxSize(int32_t height);
    void SetBoxSize(int32_t width, int32_t height);
    // Turns the text by degrees about (x, y).
    void SetRotation(float degrees, int32_t x, int32_t y);
    void SetLineSpacing(int32_t spacing);
    void SetScroll(float scroll) { mScroll = scroll; }

    const TString& GetText() const { return mText; }
    const TString& GetFontName() const { return mFontName; }
    int32_t GetFontSize() const { return mFontSize; }
    const TColor& GetColor() const { return mColor; }
    int32_t GetFlags() const { return mFlags; }
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    int32_t GetLineSpacing() const { return mLineSpacing; }
    float GetScroll() const { return mScroll; }
    float GetVerticalOffset() const { return mVerticalOffset; }
    float GetCosine() const { return mCosine; }
    float GetSine() const { return mSine; }
    int32_t GetRotationX() const { return mRotationX; }
    int32_t GetRotationY() const { return mRotationY; }
    // The text as code points, as the layout indexes it.
    const std::u32string& GetCodePoints() const { return mCodePoints; }
    int32_t GetLineCount() const { return static_cast<int32_t>(mLines.size()); }
    const std::vector<std::shared_ptr<TTextLine>>& GetLines() const { return mLines; }
    // Left, top, right and total line height of the last layout.
    const TTextBounds& GetLayoutBounds() const { return mBounds; }
    const TString& GetHoverLink() const { return mHoverLink; }

    // The largest useful scroll value at that scale; 0 when everything fits.
    int32_t GetMaxScrollLine(float scale) const;
    // The height the lines need; also the box height with kAutoHeight.
    int32_t FitHeight();
    // The rectangle of the visible text at that scale.
    TRect GetBounds(float scale) const;
    // The link id under a point of the block, "" when none.
    TString GetLinkAt(const TVec2& point) const;
    // Takes the link under the point (none: "") as the hover link; true when it changed.
    bool UpdateHoverLink(const TVec2* point);
    // True when the block's font or the fallback font has a glyph for the code point.
    bool CanDisplay(uint32_t codePoint) const;

    // Lays the text out into lines.
    void Layout();

private:
    class TLayoutPass;

    TString mText;
    std::u32string mCodePoints; // the text decoded, for the layout and drawing
    TMarkupState mMarkup;
    TTextBounds mBounds;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    float mCosine = 1.0f;
    float mSine = 0.0f;
    int32_t mRotationX = 0;
    int32_t mRotationY = 0;
    int32_t mLineSpacing = 0;
    std::vector<std::shared_ptr<TTextLine>> mLines;
    TString mFontName = kDefaultFontName;
    int32_t mFontSize = 16;
    TColor mColor;
    float mOutlineSize = 0.0f;
    TColor mOutlineColor;
    float mScroll = 0.0f;
    float mVerticalOffset = 0.0f;
    TString mHoverLink;
    int32_t mFlags = 0;
};

} // namespace LF50
