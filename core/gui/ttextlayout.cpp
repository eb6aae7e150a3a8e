// The layout: the markup is read while the text is walked; each tag ends a run, runs take the
// font of the markup state (or the fallback font for characters their font lacks), and lines
// break at spaces, soft hyphens, line feeds and line-breaking tags. A line always takes at
// least one character.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/foundation/tfloatmath.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tutf8.h"
#include "core/gui/tfont.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/ttextgraphic.h"

namespace LF50 {

namespace {

// Breaks decoded text into lines of style runs and works out their positions and the block's
// vertical placement. Layout decodes the text and starts one pass; Run calls LayLine until the
// text is used up, LayLine opens runs with StartRun, and FillRun extends each one until a tag, a
// font change, a break or the end of the text closes it. All of them share the position mPos and
// the pen mX. When a line overflows, Wrap moves both back to the last break and restores the
// markup state, so that the tags after it are read again on the next line.
constexpr char32_t kSoftHyphen = 0xAD;
// Markup can ask for any size or tab position; positions and heights are kept within 2^24
// pixels (exact in a float), so that no sum of a few of them overflows an int.
constexpr int32_t kLayoutLimitPixels = 1 << 24;
// Positions are clamped as floats before conversion, and 2^24 has an exact float value, so both
// forms of the limit agree.
constexpr float kLayoutLimit = static_cast<float>(kLayoutLimitPixels);

int32_t LayoutPixels(float value)
{
    return SaturateToInt(std::clamp(value, -kLayoutLimit, kLayoutLimit));
}

std::u32string Decode(const TString& text)
{
    // Later steps index code points, so one position is one character however many bytes it took.
    std::u32string result;
    for (const char* c = text.CStr(); *c != 0; c += Utf8StepLength(c))
        result.push_back(static_cast<char32_t>(Utf8Decode(c)));
    return result;
}

// The markup values a run records at its start, restored when a break drops later runs.
void RestoreMarkup(TMarkupState& state, const TTextRun& run)
{
    // Alignment needs no restoring: a tag that changes it ends the line, so no later run of that
    // line can be dropped.
    state.mFontDepth = run.mFontDepth;
    state.mBold = run.mBold;
    state.mItalic = run.mItalic;
    state.mUnderline = run.mUnderline;
    state.mLinkId = run.mLinkId;
    state.mLinkColor = run.mLinkColor;
    state.mOutlineSize = run.mOutlineSize;
    state.mOutlineColor = run.mOutlineColor;
    state.mOutlineTrack = run.mOutlineTrack;
}

} // namespace

// The walk over the text of one layout.
class TTextGraphic::TLayoutPass {
public:
    // Keeps references to the block and its decoded text, so mCodePoints must be filled first and
    // left alone while the pass runs.
    explicit TLayoutPass(TTextGraphic& block) : mBlock(block), mText(block.mCodePoints) { }

    void Run();

private:
    // Lays out one line from mPos and appends it.
    void LayLine();
    // A run from the markup state at mPos, open until its last index is set.
    TTextRun StartRun(bool useFallback, std::shared_ptr<TMvecFont>& byName);
    // Fills the run until its last index is set.
    void FillRun(TTextRun& run, std::vector<TTextRun>& runs);
    // Wraps before the character at charStart; false when the line goes on.
    bool Wrap(TTextRun& run, std::vector<TTextRun>& runs, int32_t charStart);
    std::shared_ptr<TMvecFont> FontOf(const TFont& description);

    TTextGraphic& mBlock;
    const std::u32string& mText;
    // Index of the next code point, carried across runs and lines. It moves back only to redo
    // characters after a break or for a change of font.
    int32_t mPos = 0;
    std::shared_ptr<TMvecFont> mFallback;
    // -1 until an alignment tag is met; till then the block's flags decide.
    int32_t mNextAlignment = -1;
    // Kept as a float and clamped once at the end, so adding many tall lines cannot overflow an
    // int.
    float mTotal = 0.0f;

    // State of the current line.
    int32_t mLineStart = 0;
    float mX = 0.0f;
    bool mFirstGlyph = true;
    bool mPreviousItalic = false;
    bool mLineDone = false;
    int32_t mPad = 0;
    // Position of the last space on the line, or the line's start when there was none.
    int32_t mBreakPos = 0;
    // Pen position before that space; 0 means there is no usable space to break at.
    float mXAtSpace = 0.0f;
    // -1 when no soft hyphen is pending. A later space clears it, so the break nearest the
    // overflow wins.
    int32_t mSoftHyphenPos = -1;
    int32_t mSoftHyphenRunEnd = -1;
    float mXAtSoftHyphen = 0.0f;
    float mSoftHyphenWidth = 0.0f;
    bool mAlignChanged = false;
    float mStartCorrection = 0.0f;
    // Zero or negative: the part of a widened glyph that the next glyph takes back.
    float mCarry = 0.0f;
    bool mSwitchToFallback = false;
    bool mHasContent = false;
    float mItalicShift = 0.0f;
};

void TTextGraphic::Layout()
{
    mCodePoints = Decode(mText);
    TLayoutPass(*this).Run();
}

std::shared_ptr<TMvecFont> TTextGraphic::TLayoutPass::FontOf(const TFont& description)
{
    TFontRegistry* registry = TFontRegistry::Instance();
    return registry != nullptr ? registry->GetFont(description.mName, description.mSize) : nullptr;
}

void TTextGraphic::TLayoutPass::Run()
{
    // INT_MAX lets the first line set the left edge; a text without lines gets 0 at the end.
    mBlock.mBounds = TTextBounds{INT_MAX, 0, 0, 0};
    mBlock.mLines.clear();
    mBlock.mMarkup.Reset(TFont(mBlock.mFontName, mBlock.mFontSize, mBlock.mColor), mBlock.mOutlineSize,
                         mBlock.mOutlineColor);
    if (TFontRegistry* registry = TFontRegistry::Instance())
        mFallback = registry->GetFont(TFontRegistry::kFallbackFont, mBlock.mFontSize);
    const auto n = static_cast<int32_t>(mText.size());
    // Ends because each line takes at least one character or tag.
    while (mPos < n)
        LayLine();

    TTextBounds& bounds = mBlock.mBounds;
    const int32_t total = LayoutPixels(mTotal);
    // Tested first, so kAutoHeight overrides the vertical alignment flags and the box takes the
    // height of the lines.
    if ((mBlock.mFlags & kAutoHeight) != 0) {
        mBlock.mVerticalOffset = 0.0f;
        bounds.mTop = 0;
        mBlock.mHeight = LayoutPixels(static_cast<float>(std::max(mBlock.GetLineCount(), 1) - 1) *
                                          static_cast<float>(mBlock.mLineSpacing) +
                                      static_cast<float>(total));
    } else if ((mBlock.mFlags & kVAlignCenter) != 0) {
        // The anchor and the offset stay apart so that callers can scale the offset alone. A box
        // of 100 with lines totalling 40 gets top 50 and offset -20, so the text starts at 30.
        bounds.mTop = mBlock.mHeight / 2;
        mBlock.mVerticalOffset = -0.5f * static_cast<float>(total);
    } else if ((mBlock.mFlags & kVAlignBottom) != 0) {
        bounds.mTop = mBlock.mHeight;
        mBlock.mVerticalOffset = -static_cast<float>(total);
    } else {
        bounds.mTop = 0;
        mBlock.mVerticalOffset = 0.0f;
    }
    bounds.mTotal = total;
    if (bounds.mLeft == INT_MAX)
        bounds.mLeft = 0;
}

TTextRun TTextGraphic::TLayoutPass::StartRun(bool useFallback, std::shared_ptr<TMvecFont>& byName)
{
    const TMarkupState& state = mBlock.mMarkup;
    const TFont& top = state.TopFont();
    TTextRun run;
    byName = FontOf(top);
    run.mFont = byName;
    if (useFallback && mFallback != nullptr) {
        run.mFont = mFallback;
        // Remembered so that FillRun can leave the fallback as soon as the requested font has a
        // glyph again.
        run.mRequestedFont = byName;
    }
    if (run.mFont != nullptr) {
        const TMvecFont& font = *run.mFont;
        run.mScale =
            font.GetScaleFactor() * static_cast<float>(top.mSize) / (font.GetLineHeight() + font.GetExtraHeight());
        // A font whose heights add up to zero would give an infinite or undefined scale, which
        // would spread into all positions after it.
        if (!std::isfinite(run.mScale))
            run.mScale = 0.0f;
        run.mSize = LayoutPixels(font.GetScaleFactor() * static_cast<float>(top.mSize));
        run.mPixelLineHeight = LayoutPixels((font.GetLineHeight() + font.GetExtraLineHeight(top.mSize)) * run.mScale);
    }
    run.mColor = top.mColor;
    run.mBold = state.mBold;
    run.mItalic = state.mItalic;
    run.mUnderline = state.mUnderline;
    run.mLinkId = state.mLinkId;
    run.mLinkColor = state.mLinkColor;
    run.mOutlineSize = state.mOutlineSize;
    run.mOutlineColor = state.mOutlineColor;
    run.mOutlineTrack = state.mOutlineTrack;
    run.mFontDepth = state.mFontDepth;
    run.mFirst = mPos;
    run.mLast = -2;
    // Taken before the italic shift, so the room added below belongs to this run.
    run.mStartX = LayoutPixels(mX);
    mItalicShift = 0.0f;
    // Room is added where upright and italic text meet, once per change. A line starts as upright,
    // so an italic first run gets it too.
    if (run.mItalic != mPreviousItalic) {
        if (run.mFont != nullptr)
            mItalicShift = run.mScale * (run.mItalic ? run.mFont->GetExtraHeight() : run.mFont->GetLineHeight());
        mX += mItalicShift;
        mPreviousItalic = run.mItalic;
    }
    return run;
}

void TTextGraphic::TLayoutPass::LayLine()
{
    auto line = std::make_shared<TTextLine>();
    mLineStart = mPos;
    mX = 0.0f;
    mFirstGlyph = true;
    mPreviousItalic = false;
    mLineDone = false;
    mPad = 0;
    mBreakPos = mPos;
    mXAtSpace = 0.0f;
    mSoftHyphenPos = -1;
    mAlignChanged = false;
    mStartCorrection = 0.0f;
    mCarry = 0.0f;
    const auto n = static_cast<int32_t>(mText.size());
    std::vector<TTextRun>& runs = line->mRuns;
    while (!mLineDone && mPos < n) {
        std::shared_ptr<TMvecFont> byName;
        const bool useFallback = mSwitchToFallback;
        // Cleared before the run starts, so one request for the fallback serves one run.
        mSwitchToFallback = false;
        TTextRun run = StartRun(useFallback, byName);
        mHasContent = false;
        FillRun(run, runs);
        run.mEndX = LayoutPixels(mX);
        // A run that holds nothing but a style tag must not make the line taller. A cursor, a
        // line-breaking tag or a line feed counts as content, which gives an empty line its
        // height.
        if (!mHasContent) {
            run.mSize = 0;
            run.mPixelLineHeight = 0;
        }
        line->mHeight = std::max(line->mHeight, run.mSize);
        if (run.mOutlineTrack == 1)
            line->mWideOutline = std::max(line->mWideOutline, run.mOutlineSize);
        line->mPixelHeight = std::max(line->mPixelHeight, run.mPixelLineHeight);
        runs.push_back(std::move(run));
    }

    // The tallest run plus padding plus the outline on both sides: size 20, padding 4 and a wide
    // outline of 1.5 give 27.
    line->mHeight = LayoutPixels(static_cast<float>(line->mHeight) + static_cast<float>(mPad) +
                                 static_cast<float>(LayoutPixels(2.0f * line->mWideOutline)));
    // Read before mNextAlignment is updated below, so an alignment tag ends its own line under the
    // old alignment and applies from the next one.
    const int32_t alignment = mNextAlignment != -1 ? mNextAlignment : mBlock.mFlags;
    const int32_t width = LayoutPixels(mX);
    // With a box of 200 and a line of 60, centring gives origin 100 and offset -30, and right
    // alignment gives origin 199 and offset -60. Left alignment has no bit and keeps zeros.
    if ((alignment & kHAlignCenter) != 0) {
        line->mOriginX = mBlock.mWidth / 2;
        line->mOffsetX = -0.5f * static_cast<float>(width);
    } else if ((alignment & kHAlignRight) != 0) {
        line->mOriginX = mBlock.mWidth - 1;
        line->mOffsetX = -static_cast<float>(width);
    }
    line->mOffsetX += mStartCorrection + 0.5f;
    if (mAlignChanged)
        mNextAlignment = mBlock.mMarkup.TopAlignment();
    TTextBounds& bounds = mBlock.mBounds;
    bounds.mLeft = std::min(bounds.mLeft, line->mOriginX);
    bounds.mRight = std::max(bounds.mRight, LayoutPixels(mX + static_cast<float>(line->mOriginX)));
    mTotal += static_cast<float>(line->mHeight);
    mBlock.mLines.push_back(std::move(line));
}

void TTextGraphic::TLayoutPass::FillRun(TTextRun& run, std::vector<TTextRun>& runs)
{
    const auto n = static_cast<int32_t>(mText.size());
    // The open mark is -2 because an empty run at the very start of the text ends at -1, which
    // must count as closed.
    while (run.mLast == -2 && mPos < n) {
        TMarkupTag tag;
        if (ParseMarkup(mPos, mText, mBlock.mMarkup, tag)) {
            if (tag.mCursor) {
                mHasContent = true;
                if (mPos == run.mFirst)
                    mX -= mItalicShift;
            } else if (tag.mLineBreak) {
                mLineDone = true;
                mHasContent = true;
                mPad = LayoutPixels(static_cast<float>(mPad) + static_cast<float>(tag.mPad));
            }
            run.mLast = mPos - 1;
            run.mCursorAfter = tag.mCursor;
            mPos += tag.mLength;
            if (tag.mAlignChanged) {
                mLineDone = true;
                mAlignChanged = true;
            }
            run.mTabPosition = std::clamp(tag.mTabPosition, -kLayoutLimitPixels, kLayoutLimitPixels);
            // The tab position is absolute, measured from the line's start, and may move the pen
            // back. 0 means the tag sets none.
            if (run.mTabPosition != 0)
                mX = static_cast<float>(run.mTabPosition);
            return;
        }

        mHasContent = true;
        const int32_t charStart = mPos;
        char32_t c = mText[static_cast<size_t>(mPos)];
        // A backslash makes the next character plain: mPos steps onto it, past the markup check.
        // charStart stays on the backslash, so a break before the character takes both along. A
        // backslash at the end of the text stands for itself.
        if (c == U'\\' && mPos + 1 < n)
            c = mText[static_cast<size_t>(++mPos)];
        if (c == U' ') {
            mBreakPos = mPos;
            // Stored before the space is added, so a line broken here is measured without it.
            mXAtSpace = mX;
            mSoftHyphenPos = -1;
        }
        if (c == U'\n') {
            run.mLast = mPos - 1;
            mLineDone = true;
            // The line feed is consumed without a run. One at the end of the text adds no empty
            // line, since Run stops when nothing is left.
            ++mPos;
            return;
        }
        if (run.mFont == nullptr) {
            LogLine(TString::Format("ERROR: FONT missing in text when attempting to render string %s.", mBlock.mText));
        } else if (run.mRequestedFont != nullptr && charStart > run.mFirst &&
                   run.mRequestedFont->GetGlyphIndex(static_cast<uint32_t>(c)) >= 0) {
            // The requested font has this character again, so the fallback run closes before it.
            // The test on the run's first character makes the run take at least one, which keeps
            // the walk moving.
            run.mLast = charStart - 1;
            mPos = charStart;
            return;
        } else {
            TMvecFont& font = *run.mFont;
            const int32_t glyph = font.GetGlyphIndex(static_cast<uint32_t>(c));
            if (glyph < 0) {
                // Another run starts at this character with the fallback font. If neither font has
                // a glyph, the character stays in the run and takes no width.
                if (run.mRequestedFont == nullptr && mFallback != nullptr &&
                    mFallback->GetGlyphIndex(static_cast<uint32_t>(c)) >= 0) {
                    run.mLast = mPos;
                    mSwitchToFallback = true;
                    mPos = charStart;
                    return;
                }
            } else {
                mX += mCarry;
                mCarry = 0.0f;
                float advance = font.GetAdvance(glyph);
                // The division cancels the scale applied below, so an outline of 0.5 adds 4 pixels
                // at whatever scale. The zero test guards that division.
                if (run.mOutlineTrack == 1 && run.mScale != 0.0f)
                    advance += 8.0f * run.mOutlineSize / run.mScale;
                const float minimum = font.GetMinAdvance(glyph);
                mX += run.mScale * std::max(advance, minimum);
                // A narrow glyph gets its minimum width now, and the next glyph takes the excess
                // back. At scale 1, an advance of 6 with a minimum of 8 moves the pen by 8 and
                // carries -2; a glyph that ends the line keeps the full 8.
                if (advance < minimum)
                    mCarry = run.mScale * (advance - minimum);
                if (c == kSoftHyphen)
                    mSoftHyphenWidth = run.mScale * std::max(advance, minimum);
                if (mFirstGlyph) {
                    // Cancels the first glyph's left bearing and leaves one pixel: a bearing of 3
                    // at scale 1 gives -2. LayLine adds the same value to the line's offset.
                    mStartCorrection = 1.0f - run.mScale * font.GetLeftBearing(glyph);
                    mX += mStartCorrection;
                    mFirstGlyph = false;
                }
            }
        }

        // One pixel is kept free: in a box of 100 a glyph ending at 99 fits, and one ending at
        // 99.5 wraps.
        if ((mBlock.mFlags & kNoWrap) == 0 && mX + 1.0f > static_cast<float>(mBlock.mWidth)) {
            if (Wrap(run, runs, charStart))
                return;
        } else if (c == kSoftHyphen) {
            mXAtSoftHyphen = mX;
            // The hyphen stays out of the run and its width is taken off again, since it shows
            // only if the line breaks here. The stored position includes that width for Wrap to
            // use.
            run.mLast = charStart - 1;
            mSoftHyphenRunEnd = run.mLast;
            mSoftHyphenPos = mPos;
            mX -= mSoftHyphenWidth;
        }
        // The last character closes the run, as nothing after it will.
        if (run.mLast == -2 && mPos >= n - 1)
            run.mLast = mPos;
        ++mPos;
    }
}

// Picks the break: a pending soft hyphen, then the last space, then the spot before the current
// character. Each case sets mPos to where the next line starts and closes the run that ends this
// one.
bool TTextGraphic::TLayoutPass::Wrap(TTextRun& run, std::vector<TTextRun>& runs, int32_t charStart)
{
    mLineDone = true;
    if (mSoftHyphenPos >= 0) {
        mX = mXAtSoftHyphen;
        mPos = mSoftHyphenPos + 1;
        // The run that ended before the hyphen takes it back and ends the line.
        if (run.mLast != mSoftHyphenRunEnd) {
            while (!runs.empty()) {
                TTextRun dropped = std::move(runs.back());
                runs.pop_back();
                if (dropped.mLast == mSoftHyphenRunEnd) {
                    run = std::move(dropped);
                    // Tags after the hyphen are read again on the next line, so the state must be
                    // the one from before them.
                    RestoreMarkup(mBlock.mMarkup, run);
                    break;
                }
            }
        }
        run.mLast = mSoftHyphenPos;
        return true;
    }
    if (mXAtSpace == 0.0f) {
        // Breaking before the line's first character would lay the same line out again (an
        // escaped space there sets the break position past its backslash).
        if (charStart != mBreakPos && charStart != mLineStart) {
            mPos = charStart;
            run.mLast = charStart - 1;
            return true;
        }
        // The first character of a line stays on it even if it is wider than the box; moving it on
        // would repeat the same line forever.
        run.mLast = mPos;
        ++mPos;
        return true;
    }
    mX = mXAtSpace;
    const int32_t space = mBreakPos;
    // The space itself belongs to neither line. If "red fox" overflows in its last word, space is
    // 3, the run ends at 2 and the next line starts at 4.
    run.mLast = space - 1;
    if (run.mFirst > space) {
        // The space lies in an earlier run, so later runs are dropped until the one that contains
        // it becomes the current run again.
        while (!runs.empty() && run.mFirst > space) {
            run = std::move(runs.back());
            runs.pop_back();
            run.mLast = space - 1;
        }
        // A run contains no tags, so the state recorded at its start still holds at the space.
        RestoreMarkup(mBlock.mMarkup, run);
    }
    mPos = space + 1;
    return true;
}

} // namespace LF50
