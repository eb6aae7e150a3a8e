// Markup and layout of text blocks on a fixed-advance bitmap font (10 pixels high, every glyph
// 6 wide) with a fallback font that has only "é" (9 wide): tags, attributes, stacks, line
// breaking, alignment, fallback runs, measures and links.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/gui/tfontregistry.h"
#include "core/gui/ttextgraphic.h"
#include "tests/support/fontsupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

const TColor kLayoutWhite(1, 1, 1, 1);

// A run's text: "~" stands for a soft hyphen, "#" for any other code point outside ASCII;
// bold runs are wrapped in "*".
std::string RunText(const TTextGraphic& block, const TTextRun& run)
{
    std::string text;
    // mLast is inclusive, so a run with no text has mLast below mFirst and gives an empty string.
    for (int32_t i = run.mFirst; i <= run.mLast; ++i) {
        const char32_t c = block.GetCodePoints()[static_cast<size_t>(i)];
        text += c == 0xAD ? '~' : (c < 0x80 ? static_cast<char>(c) : '#');
    }
    return run.mBold ? "*" + text + "*" : text;
}

// Each line as its runs' texts joined by "|".
std::vector<std::string> Lines(const TTextGraphic& block)
{
    // An empty run still adds its separator, so "|x" means an empty run followed by "x". A line
    // whose one run is empty gives the same "" as a line without runs.
    std::vector<std::string> lines;
    for (const auto& line : block.GetLines()) {
        std::string text;
        for (size_t i = 0; i < line->mRuns.size(); ++i)
            text += (i > 0 ? "|" : "") + RunText(block, line->mRuns[i]);
        lines.push_back(text);
    }
    return lines;
}

// Fixes the metrics that the expected numbers rest on. A line starts with 1 pixel and each ASCII
// character adds 6, so "ab" is 1 + 12 = 13 wide.
class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mTree.Write("fonts/fixed~10.fnt", FixedFontText(10, 6, AsciiCodePoints()));
        mTree.Write("fonts/default~10.fnt", FixedFontText(10, 9, {0xE9}));
        mTree.Index();
    }

    // The default width of 1000 holds about 166 characters, so short texts wrap only when a test
    // asks for a narrow box.
    std::unique_ptr<TTextGraphic> Block(const char* text, int32_t width = 1000, int32_t flags = 0, int32_t height = 100)
    {
        return TTextGraphic::Create(text, width, height, flags, "fonts/fixed", 10, kLayoutWhite);
    }
    // The run of the only line whose text is text.
    const TTextRun* Run(const TTextGraphic& block, const std::string& text)
    {
        // Matches the text as RunText shows it, so a bold run must be asked for with its
        // asterisks. The pointer leads into the block's own lines and must not be used after the
        // block is laid out again or replaced.
        for (const auto& line : block.GetLines())
            for (const TTextRun& run : line->mRuns)
                if (RunText(block, run) == text)
                    return &run;
        // This marks the test as failed but does not stop it, so a caller has to check for null
        // before using the run.
        ADD_FAILURE() << "no run " << text;
        return nullptr;
    }

    TFontTree mTree;
};

TEST_F(TextLayoutTest, TagsEndRunsAndChangeTheirStyle)
{
    struct TCase {
        const char* mText;
        int32_t mFlags;
        std::vector<std::string> mLines;
    };
    // The name is 200 letters long, but the tag takes in just 127 of them. The other 200 - 127 =
    // 73 and the ">" come out as plain text. The string has to outlive the table, which keeps its
    // c_str pointer.
    const std::string longTag = "<" + std::string(200, 'z') + ">";
    // "<p>" merely ends a run, while "</p>" ends the line. A "<" without a ">" stays text, but "<
    // y >" is taken as an unknown tag and vanishes. Non-ASCII characters inside a tag are dropped,
    // so the name with "é" in front still works as "br".
    const TCase cases[] = {
        {"a <b>bold</b> word", 0, {"a |*bold*| word"}},
        {"<BR>x", 0, {"", "x"}},
        {"<bold>x", 0, {"|*x*"}},
        {"a<p>b", 0, {"a|b"}},
        {"a</p>b", 0, {"a", "b"}},
        {"x < y", 0, {"x < y"}},
        {"x < y > z", 0, {"x | z"}},
        {"\\<b>x", 0, {"\\<b>x"}},
        {"<\xC3\xA9"
         "br>x",
         0,
         {"", "x"}},
        {longTag.c_str(), TTextGraphic::kNoWrap, {"|" + std::string(73, 'z') + ">"}},
        {"a<zzz tag>b", 0, {"a|b"}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mText);
        EXPECT_EQ(Lines(*Block(test.mText, 1000, test.mFlags)), test.mLines);
    }
}

TEST_F(TextLayoutTest, AttributesNeedQuotesAndColoursTakeTwoForms)
{
    struct TCase {
        const char* mText;
        int32_t mSize;
        TColor mColor;
    };
    // An unquoted value is ignored, so the size stays 10. Without "#", eight digits are red,
    // green, blue and alpha, and 80 gives alpha 128/255. With "#", the last six digits count, so
    // "#ff000080" is the colour 000080 with full alpha.
    const TCase cases[] = {
        {"<font size=20>x", 10, kLayoutWhite},
        {"<font size='20' color='ff000080'>x", 20, TColor(1, 0, 0, 128 / 255.0f)},
        {"<font color='#ff0000'>x", 10, TColor(1, 0, 0, 1)},
        {"<font color='ff0000'>x", 10, TColor(1, 0, 0, 1)},
        {"<font color='#ff000080'>x", 10, TColor(0, 0, 128 / 255.0f, 1)},
        {"<font color=\"00ff00\" size=\"12\">x", 12, TColor(0, 1, 0, 1)},
        {"</font></font>x", 10, kLayoutWhite},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mText);
        std::unique_ptr<TTextGraphic> block = Block(test.mText);
        const TTextRun* run = Run(*block, "x");
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->mSize, test.mSize);
        // The font exists at 10 pixels only, so other sizes are reached by scaling: size 12 gives
        // 1.2.
        EXPECT_FLOAT_EQ(run->mScale, test.mSize / 10.0f);
        EXPECT_EQ(run->mColor, test.mColor);
        // The row that begins with closing tags stays at depth 0, since there is nothing to pop.
        // An opening tag pushes a level even when its attribute is ignored.
        EXPECT_EQ(run->mFontDepth, test.mText[1] == '/' ? 0 : 1);
    }
}

TEST_F(TextLayoutTest, OutlinesAndLinksFollowTheirTags)
{
    std::unique_ptr<TTextGraphic> block = Block("<outline>x");
    // The colour is set before the run is fetched, because a setter that changes something lays
    // the block out again and replaces its lines.
    block->SetOutlineColor(TColor(0, 0, 1, 1));
    const TTextRun* plain = Run(*block, "x");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mOutlineSize, 2.0f);
    EXPECT_EQ(plain->mOutlineColor, TColor(0, 0, 1, 1));
    EXPECT_EQ(plain->mOutlineTrack, 0);

    // Assigning a new block destroys the old one, so the earlier run pointer is dead from here on.
    block = Block("<outline track='wide' size='3' color='00ff00'>x</outline>y<outline track='odd'>z");
    const TTextRun* wide = Run(*block, "x");
    const TTextRun* after = Run(*block, "y");
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(wide->mOutlineSize, 3.0f);
    EXPECT_EQ(wide->mOutlineTrack, 1);
    EXPECT_EQ(wide->mOutlineColor, TColor(0, 1, 0, 1));
    EXPECT_EQ(after->mOutlineSize, 0.0f);
    EXPECT_EQ(after->mOutlineTrack, 0);
    // An unknown track value keeps the track as it was.
    EXPECT_EQ(Run(*block, "z")->mOutlineTrack, 0);
    // A wide track adds 8 x the outline size to every advance and twice the size to the line.
    EXPECT_EQ(wide->mEndX - wide->mStartX, 1 + 6 + 24);
    // The outline size is 3, so the line grows by 2 x 3 = 6.
    EXPECT_EQ(block->GetLines()[0]->mHeight, 10 + 6);

    block = Block("<a id='go' color='00ff00'>link</a>text");
    const TTextRun* link = Run(*block, "link");
    const TTextRun* text = Run(*block, "text");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(std::string(link->mLinkId.CStr()), "go");
    EXPECT_EQ(link->mLinkColor, TColor(0, 1, 0, 1));
    EXPECT_TRUE(text->mLinkId.IsEmpty());
    // A run outside a link has the text colour as its link colour.
    EXPECT_EQ(text->mLinkColor, kLayoutWhite);
}

// The 33 tags ask for sizes 11 to 43. The 31st is 41, so 42 and 43 have no effect on the size, but
// they are still counted. The first two closing tags therefore cancel those two and "y" stays at
// 41. The third removes a real level, which gives 40 for "z".
TEST_F(TextLayoutTest, StacksIgnoreNestingBeyondThirtyOneLevels)
{
    std::string text;
    for (int size = 11; size < 11 + 33; ++size)
        text += "<font size='" + std::to_string(size) + "'>";
    text += "x</font></font>y</font>z";
    std::unique_ptr<TTextGraphic> block = Block(text.c_str());
    EXPECT_EQ(Run(*block, "x")->mSize, 41);
    EXPECT_EQ(Run(*block, "y")->mSize, 41);
    EXPECT_EQ(Run(*block, "z")->mSize, 40);
}

TEST_F(TextLayoutTest, LinesBreakAtSpacesHyphensFeedsAndTags)
{
    struct TCase {
        const char* mLabel;
        const char* mText;
        int32_t mWidth;
        int32_t mFlags;
        std::vector<std::string> mLines;
    };
    // At width 40, six letters take 1 + 36 = 37 and a seventh would need 43, so "abcdefghij"
    // splits after "f". In the row of width 46, "aaa bbb" takes 43 and the first bold "c" would
    // reach 49. The break goes back to the space, so "bbb" moves down with "ccc", which must keep
    // its bold style. A soft hyphen shows only where the line breaks at it.
    const TCase cases[] = {
        {"empty", "", 40, 0, {}},
        {"at the last space", "hello world", 40, 0, {"hello", "world"}},
        {"a long word before the overflow", "abcdefghij", 40, 0, {"abcdef", "ghij"}},
        {"one character at least", "abc", 3, 0, {"a", "b", "c"}},
        {"no wrap", "hello world", 10, TTextGraphic::kNoWrap, {"hello world"}},
        {"no wrap keeps feeds", "ab\ncd", 10, TTextGraphic::kNoWrap, {"ab", "cd"}},
        {"no wrap keeps breaks", "ab<br>cd", 10, TTextGraphic::kNoWrap, {"ab", "cd"}},
        {"soft hyphen unbroken", "long\xC2\xADword", 100, 0, {"long|word"}},
        {"soft hyphen broken", "long\xC2\xADword", 40, 0, {"long~", "word"}},
        {"style after a dropped run", "aaa bbb<b>ccc", 46, 0, {"aaa", "bbb|*ccc*"}},
        {"alignment tags end lines", "<center>Title</center>rest", 100, 0, {"", "Title", "rest"}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mLabel);
        EXPECT_EQ(Lines(*Block(test.mText, test.mWidth, test.mFlags)), test.mLines);
    }
}

// A backslash and the space after it stay together as one unit that may not be split or dropped.
// When it is wider than the box it must still be placed on a line, or the layout would never move
// past it.
TEST_F(TextLayoutTest, AnEscapedSpaceWiderThanTheBoxStillEndsItsLine)
{
    struct TCase {
        const char* mText;
        int32_t mWidth;
        std::vector<std::string> mLines;
    };
    // In the last row the size scales each 6 pixel glyph by 70 to 420, far beyond the box of 100,
    // so the escaped space goes to a line of its own after the empty runs.
    const TCase cases[] = {
        {"\\ ", 3, {"\\ "}},
        {"\\ ab", 3, {"\\ ", "a", "b"}},
        {"ab\\ cd", 3, {"a", "b", "\\ ", "c", "d"}},
        {"<font size='700'>\\ ", 100, {"|", "\\ "}},
    };
    // Laying out the same line again and again never ends: the child has an alarm.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The layouts run in a child process first. If one never ends, the alarm kills the child after
    // 5 seconds, the exit code is not 0, and the ASSERT stops the test before the loop below could
    // hang on the same text.
    ASSERT_EXIT(
        {
            alarm(5);
            for (const TCase& test : cases)
                (void)Block(test.mText, test.mWidth);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mText);
        EXPECT_EQ(Lines(*Block(test.mText, test.mWidth)), test.mLines);
    }
}

TEST_F(TextLayoutTest, HugeMarkupNumbersSaturate)
{
    // 2147483647 is the largest 32-bit int, so adding even one more pixel or line height would
    // wrap to a negative number. The longer values do not fit an int at all.
    const char* const texts[] = {
        "<tab pos='2147483647'>x",
        "<tab pos='99999999999999'>x",
        "<font size='2147483647'>x",
        "<font size='99999999999999'>x y",
        "a<br pad='2147483647'>b<br pad='2147483647'>c",
        "<outline size='1e30' track='wide'>x",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::unique_ptr<TTextGraphic> block = Block(text, 1000, TTextGraphic::kAutoHeight);
        // Guards the loop below, which would check nothing for a block without lines.
        ASSERT_GT(block->GetLineCount(), 0);
        for (const auto& line : block->GetLines()) {
            EXPECT_GE(line->mHeight, 0);
            for (const TTextRun& run : line->mRuns) {
                EXPECT_GE(run.mSize, 0);
                EXPECT_GE(run.mEndX, run.mStartX);
            }
        }
        EXPECT_GE(block->GetLayoutBounds().mRight, 0);
        EXPECT_GE(block->GetLayoutBounds().mTotal, 0);
        EXPECT_GE(block->GetHeight(), 0);
        const TRect bounds = block->GetBounds(1.0f);
        EXPECT_LE(bounds.left, bounds.right);
        EXPECT_LE(bounds.top, bounds.bottom);
    }
    // A tab past the int range stops where the largest one does.
    const auto xAfterTab = [this](const char* text) {
        // The block is a temporary, but the start is copied out as a number before it goes away.
        // The last run is the "x" after the tab.
        return Block(text, 1000, TTextGraphic::kNoWrap)->GetLines()[0]->mRuns.back().mStartX;
    };
    // Checked before the equality, since two positions that had both wrapped to the same negative
    // number would still be equal.
    EXPECT_GT(xAfterTab("<tab pos='2147483647'>x"), 0);
    EXPECT_EQ(xAfterTab("<tab pos='99999999999999'>x"), xAfterTab("<tab pos='2147483647'>x"));
}

TEST_F(TextLayoutTest, LinesArePlacedByAlignmentAndPadding)
{
    std::unique_ptr<TTextGraphic> block = Block("<center>Title</center>rest");
    const auto& lines = block->GetLines();
    ASSERT_EQ(lines.size(), 3u);
    // The opening tag ends a line that has no text yet, and that line takes up no height.
    EXPECT_EQ(lines[0]->mHeight, 0);
    EXPECT_EQ(lines[1]->mHeight, 10);
    // A centred line hangs from the middle of the box, 1000 / 2 = 500. "Title" is 1 + 5 x 6 = 31
    // wide, so it moves back by half, 15.5, before the fixed 1.5 is added.
    EXPECT_EQ(lines[1]->mOriginX, 500);
    EXPECT_FLOAT_EQ(lines[1]->mOffsetX, -15.5f + 1.5f);
    EXPECT_EQ(lines[2]->mOriginX, 0);
    EXPECT_FLOAT_EQ(lines[2]->mOffsetX, 1.5f);

    block = Block("ab", 100, TTextGraphic::kHAlignRight);
    // Right alignment starts from 99, the last pixel of a box 100 wide, and moves back by the
    // whole width of 13.
    EXPECT_EQ(block->GetLines()[0]->mOriginX, 99);
    EXPECT_FLOAT_EQ(block->GetLines()[0]->mOffsetX, -13.0f + 1.5f);

    block = Block("a<br pad='10'>b");
    ASSERT_EQ(block->GetLineCount(), 2);
    // The padding belongs to the line that the tag ends: 10 + 10 = 20 for the first line, 10 for
    // the second, 30 in total.
    EXPECT_EQ(block->GetLines()[0]->mHeight, 20);
    EXPECT_EQ(block->GetLines()[1]->mHeight, 10);
    EXPECT_EQ(block->GetLayoutBounds().mTotal, 30);
}

TEST_F(TextLayoutTest, BlocksArePlacedVertically)
{
    struct TCase {
        int32_t mFlags;
        int32_t mTop;
        float mOffset;
        int32_t mHeight;
    };
    // The top is an anchor in the 50 pixel box and the offset moves the text back from it. The two
    // lines count as 20, without the spacing, so centring gives 25 and -10. Automatic height does
    // include the spacing, 10 + 3 + 10 = 23, and leaves nothing to align.
    const TCase cases[] = {
        {TTextGraphic::kVAlignTop, 0, 0.0f, 50},
        {TTextGraphic::kVAlignCenter, 25, -10.0f, 50},
        {TTextGraphic::kVAlignBottom, 50, -20.0f, 50},
        {TTextGraphic::kAutoHeight | TTextGraphic::kVAlignBottom, 0, 0.0f, 23},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mFlags);
        std::unique_ptr<TTextGraphic> block = Block("a\nb", 100, 0, 50);
        block->SetLineSpacing(3);
        block->SetFlags(test.mFlags);
        EXPECT_EQ(block->GetLayoutBounds().mTop, test.mTop);
        EXPECT_EQ(block->GetVerticalOffset(), test.mOffset);
        EXPECT_EQ(block->GetHeight(), test.mHeight);
    }
    // A block without text has no lines, and its bounds must then be zero and not left unset.
    std::unique_ptr<TTextGraphic> empty = Block("");
    const TTextBounds& bounds = empty->GetLayoutBounds();
    EXPECT_EQ(empty->GetLineCount(), 0);
    EXPECT_EQ(bounds.mLeft, 0);
    EXPECT_EQ(bounds.mTop, 0);
    EXPECT_EQ(bounds.mRight, 0);
    EXPECT_EQ(bounds.mTotal, 0);
}

TEST_F(TextLayoutTest, MissingCharactersComeFromTheFallbackFont)
{
    std::unique_ptr<TTextGraphic> block = Block("a\xC3\xA9"
                                                "b");
    // The missing character shows up twice: the run of "a" ends on it, and a run of its own
    // follows in the fallback font. The width below counts it once, 1 + 6 + 9 + 6 = 22.
    ASSERT_EQ(Lines(*block), std::vector<std::string>{"a#|#|b"});
    const auto& runs = block->GetLines()[0]->mRuns;
    // The runs are compared with these by pointer, so the registry must hand out the same font
    // object for the same name and size.
    std::shared_ptr<TMvecFont> fixed = mTree.Registry().GetFont("fonts/fixed", 10);
    std::shared_ptr<TMvecFont> fallback = mTree.Registry().GetFont(TFontRegistry::kFallbackFont, 10);
    EXPECT_EQ(runs[0].mFont, fixed);
    EXPECT_EQ(runs[1].mFont, fallback);
    // The requested font is set when a run had to use the fallback, and is null when the run has
    // the font it asked for.
    EXPECT_EQ(runs[1].mRequestedFont, fixed);
    EXPECT_EQ(runs[2].mFont, fixed);
    EXPECT_EQ(runs[2].mRequestedFont, nullptr);
    EXPECT_EQ(block->GetLayoutBounds().mRight, 1 + 6 + 9 + 6);
    EXPECT_TRUE(block->CanDisplay(0xE9));
    EXPECT_FALSE(block->CanDisplay(0x416));

    // Characters that no font has are skipped.
    block = Block("a\xD0\x96"
                  "b");
    EXPECT_EQ(block->GetLayoutBounds().mRight, 1 + 6 + 6);
}

TEST_F(TextLayoutTest, RunsWithoutAFontSayWhichText)
{
    // The capture has to exist before the block, since the errors are logged while the block is
    // being created.
    TLogCapture log;
    std::unique_ptr<TTextGraphic> block = TTextGraphic::Create("ab", 100, 100, 0, "fonts/none", 10, kLayoutWhite);
    EXPECT_EQ(log.Matching("ERROR: FONT missing in text when attempting to render string ab.").size(), 2u);
    EXPECT_EQ(block->GetLayoutBounds().mRight, 0);
}

TEST_F(TextLayoutTest, SettersLayOutOnlyOnAChange)
{
    std::unique_ptr<TTextGraphic> block = Block("ab");
    // Holding the shared pointer keeps the old line alive, so a new line cannot get the same
    // address. An equal pointer then proves that no layout took place.
    const std::shared_ptr<TTextLine> line = block->GetLines()[0];
    block->SetColor(kLayoutWhite);
    block->SetText("ab");
    // A full turn counts as no rotation. The exact values 1 and 0 are expected below, which a sine
    // computed for 360 degrees in floating point might miss.
    block->SetRotation(360.0f, 0, 0);
    EXPECT_EQ(block->GetLines()[0], line);
    EXPECT_EQ(block->GetCosine(), 1.0f);
    EXPECT_EQ(block->GetSine(), 0.0f);
    block->SetColor(TColor(1, 0, 0, 1));
    EXPECT_NE(block->GetLines()[0], line);
    EXPECT_EQ(block->GetLines()[0]->mRuns[0].mColor, TColor(1, 0, 0, 1));

    // An empty name is stored as "__DEFAULT", SetFlags without an argument sets kNoWrap, and
    // SetBoxSize with one argument sets the height and takes 800 as the width.
    block->SetFontName("");
    EXPECT_EQ(std::string(block->GetFontName().CStr()), "__DEFAULT");
    block->SetFlags();
    EXPECT_EQ(block->GetFlags(), TTextGraphic::kNoWrap);
    block->SetBoxSize(30);
    EXPECT_EQ(block->GetWidth(), 800);
    EXPECT_EQ(block->GetHeight(), 30);
}

TEST_F(TextLayoutTest, MeasuresAndLinksOverTheLines)
{
    std::unique_ptr<TTextGraphic> block = Block("a\nb\nc\nd\ne", 100, 0, 25);
    EXPECT_EQ(block->GetMaxScrollLine(1.0f), 3);
    EXPECT_EQ(block->GetMaxScrollLine(0.1f), 0);
    block->SetLineSpacing(2);
    // Spacing goes between lines only: five lines have four gaps.
    EXPECT_EQ(block->FitHeight(), 4 * 2 + 50);

    block = Block("ab <a id='go'>cd</a> ef");
    const TRect bounds = block->GetBounds(1.0f);
    EXPECT_EQ(bounds.left, 1);
    EXPECT_EQ(bounds.right, 50);
    EXPECT_EQ(bounds.bottom, 10);
    struct TCase {
        TVec2 mPoint;
        const char* mLink;
    };
    // "ab " takes 1 + 18 = 19 pixels, so the link covers roughly 19 to 31. The points try its
    // middle, the text before it, a spot below the 10 pixel line and a spot just past its end.
    for (const TCase& test : {TCase{{25, 5}, "go"}, TCase{{10, 5}, ""}, TCase{{25, 15}, ""}, TCase{{33, 5}, ""}}) {
        SCOPED_TRACE(test.mPoint.x);
        EXPECT_EQ(std::string(block->GetLinkAt(test.mPoint).CStr()), test.mLink);
    }
    const TVec2 over(25, 5);
    // The result tells whether the hovered link changed: true on entering, false for the same
    // point again, and true when a null point clears it.
    EXPECT_TRUE(block->UpdateHoverLink(&over));
    EXPECT_FALSE(block->UpdateHoverLink(&over));
    EXPECT_EQ(std::string(block->GetHoverLink().CStr()), "go");
    EXPECT_TRUE(block->UpdateHoverLink(nullptr));
    EXPECT_TRUE(block->GetHoverLink().IsEmpty());
}

} // namespace
