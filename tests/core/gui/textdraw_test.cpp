// Text drawn on the software device: FreeType coverage on screen, quads per glyph with and
// without outlines, scrolling, the height limit, link hover colours, a device loss, and a
// steady state that renders no glyph.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/gui/tfont.h"
#include "core/gui/tfpsoverlaytext.h"
#include "core/gui/tfreetypefont.h"
#include "core/gui/tglyphpages.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/render/tdx9view.h"
#include "core/render/ttexture.h"
#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/fontsupport.h"
#include "tests/support/guisupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

const TColor kWhite(1, 1, 1, 1);
// U+2588, a glyph that fills its whole cell.
const char* const kBlock = "\xE2\x96\x88";

// Pixels read back from the target are packed as alpha, red, green, blue from the high byte down,
// so red sits in bits 16 to 23. Blue has no helper and is taken as pixel & 0xFF where a test needs
// it.
uint32_t Red(uint32_t pixel)
{
    return (pixel >> 16) & 0xFF;
}
uint32_t Green(uint32_t pixel)
{
    return (pixel >> 8) & 0xFF;
}

// SetUp fills a font tree before a test creates its text. The bitmap font is always there, while
// the TrueType files depend on the sample face, so tests that name "fonts/sans" must check HasFace
// first.
class TextDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mTree.Write("fonts/fixed~10.fnt", FixedFontText(10, 6, AsciiCodePoints()));
        mFace = SampleFontBytes("default.ttf");
        // An empty result means the build has no sample face. The same bytes go in under two
        // names, so both names give the same glyph shapes.
        if (!mFace.empty()) {
            mTree.Write("fonts/default.ttf", mFace);
            mTree.Write("fonts/sans.ttf", mFace);
        }
        // The files have to be written before this call. A test that adds another font later must
        // index the tree again.
        mTree.Index();
    }
    bool HasFace() const { return !mFace.empty(); }

    // Draws the block alone in one complete frame, so the target can be read back when it returns.
    // The default height limit of 1000 lies far below the 64 pixel target and cuts nothing off. A
    // failed ASSERT here leaves this helper but not the calling test, which carries on with its
    // own checks.
    void Frame(TTextGraphic& block, TVec2 position, int32_t heightLimit = 1000, float scale = 1.0f)
    {
        TDx9View::Instance()->BeginFrame();
        ASSERT_TRUE(mHarness.Renderer().BeginDraw());
        ASSERT_TRUE(mHarness.Renderer().Begin2d());
        block.Draw(position, heightLimit, scale, 1.0f);
        mHarness.Renderer().End2d();
        mHarness.Renderer().EndDraw();
    }
    // The first row holding a pixel that passes the test; -1 when none does.
    int FirstRow(bool (*test)(uint32_t)) const
    {
        const std::vector<uint32_t> pixels = mHarness.ReadTarget();
        // Rows are scanned from the top down, so the first match is also the smallest y.
        for (int y = 0; y < mHarness.Height(); ++y)
            for (int x = 0; x < mHarness.Width(); ++x)
                if (test(pixels[static_cast<size_t>(y) * mHarness.Width() + x]))
                    return y;
        return -1;
    }

    TRenderHarness mHarness{64, 64, true};
    TFontTree mTree;
    std::string mFace;
};

// Recomputes by hand where each glyph should land, then compares the screen with the alpha stored
// in the glyph page. White text makes this direct: the red channel on screen should equal the
// glyph's coverage.
TEST_F(TextDrawTest, FreeTypeLineShowsItsGlyphCoverage)
{
    if (!HasFace())
        GTEST_SKIP() << "no sample TrueType faces in this build";
    std::unique_ptr<TTextGraphic> block = TTextGraphic::Create("Hg", 64, 64, 0, "fonts/sans", 16, kWhite);
    Frame(*block, TVec2(4, 4));
    const std::vector<uint32_t> screen = mHarness.ReadTarget();

    const TTextLine& line = *block->GetLines()[0];
    TMvecFont& font = *line.mRuns[0].mFont;
    // The origin is the draw position of 4 plus the line's own horizontal offset, cut to a whole
    // pixel. Vertically, glyph offsets count from the line's bottom edge, hence the added line
    // height.
    const int originX = static_cast<int>(4.0f + line.mOffsetX);
    const int originY = 4 + line.mPixelHeight;
    // The pen stays a float and is truncated only after the glyph's offset is added, so fractions
    // of the advances are not lost from one glyph to the next.
    float pen = 0.0f;
    int compared = 0;
    for (char32_t c : {U'H', U'g'}) {
        const TGlyphData* glyph = font.GetGlyph(font.GetGlyphIndex(c));
        ASSERT_NE(glyph, nullptr);
        uint32_t* page = nullptr;
        int32_t pitch = 0;
        // The pitch is used below to index 32-bit pixels, so it counts pixels and not bytes. The
        // page is released again before the loop moves to the next glyph.
        ASSERT_TRUE(glyph->mPage->Lock(&page, &pitch, 1));
        const int left = originX + static_cast<int>(pen + glyph->mOffsetX);
        const int top = originY + static_cast<int>(glyph->mOffsetY);
        for (int y = 0; y < static_cast<int>(glyph->mHeight); ++y)
            for (int x = 0; x < static_cast<int>(glyph->mWidth); ++x) {
                const uint32_t coverage =
                    page[(static_cast<int>(glyph->mSourceY) + y) * pitch + static_cast<int>(glyph->mSourceX) + x] >> 24;
                const uint32_t shown = Red(screen[static_cast<size_t>(top + y) * 64 + left + x]);
                // A difference of 2 out of 255 leaves room for rounding when the glyph is blended
                // onto the target.
                EXPECT_NEAR(static_cast<int>(shown), static_cast<int>(coverage), 2)
                    << "at " << left + x << ", " << top + y;
                ++compared;
            }
        glyph->mPage->Unlock();
        pen += glyph->mAdvance;
    }
    // Without this check, glyphs of zero width or height would skip the inner loops and the test
    // would pass having compared nothing.
    EXPECT_GT(compared, 100);
}

TEST_F(TextDrawTest, QuadsPerGlyphFollowOutlinesAndTheHeightLimit)
{
    struct TCase {
        const char* mLabel;
        const char* mFont;
        const char* mText;
        int32_t mHeightLimit;
        int mQuads;
    };
    const TCase cases[] = {
        {"bitmap", "fonts/fixed", "ab", 1000, 2},
        {"bitmap outlined by six copies", "fonts/fixed", "<outline>a", 1000, 7},
        {"FreeType outlined by a stroked glyph", "fonts/sans", "<outline>a", 1000, 2},
        {"FreeType space draws nothing", "fonts/sans", "a a", 1000, 2},
        {"lines below the limit are not drawn", "fonts/fixed", "a\nb\nc", 15, 2},
        {"the limit at the top of a line", "fonts/fixed", "a\nb\nc", 19, 2},
        {"the limit past the top of a line", "fonts/fixed", "a\nb\nc", 20, 3},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mLabel);
        // Skips just the FreeType rows, so the bitmap rows still run in a build without the sample
        // face.
        if (std::string(test.mFont) == "fonts/sans" && !HasFace())
            continue;
        std::unique_ptr<TTextGraphic> block = TTextGraphic::Create(test.mText, 64, 64, 0, test.mFont, 10, kWhite);
        // Clearing after the block is created keeps calls from its creation and from earlier rows
        // out of the count.
        mHarness.Recorder()->ClearCalls();
        Frame(*block, TVec2(0, 0), test.mHeightLimit);
        EXPECT_EQ(CountQuads(*mHarness.Recorder()), test.mQuads);
    }
}

TEST_F(TextDrawTest, TheFontTableOutlineIsTheGamesAloneAndTheClosingTagEndsOne)
{
    if (!HasFace())
        GTEST_SKIP() << "no sample TrueType faces in this build";
    // White glyphs; the font table asks for a blue default outline, the markup for a red one.
    const char* const kMarked = "#<outline size='2' color='ff0000'>A</outline>B";
    const char* const kMarkedAlone = "#<outline size='2' color='ff0000'>A</outline>";
    struct TCase {
        const TFlavour* mFlavour;
        const char* mLabel;
        bool mBlue;
    };
    const TCase cases[] = {
        {&TFlavour::Game(), "#AB", true},
        {&TFlavour::ScreenSaver(), "#AB", false},
        {&TFlavour::Game(), kMarked, true},
        {&TFlavour::ScreenSaver(), kMarked, false},
    };
    // Builds a text window from a Lua description, draws one frame and counts the pixels that pass
    // the test. The label is pasted into a double-quoted Lua string, which is why the markup uses
    // single quotes.
    auto count = [this](const std::string& label, bool (*test)(uint32_t)) {
        TDescriptionState lua;
        TText text;
        CreateWindowFrom(&text, nullptr,
                         lua.Table("{ w = 64, h = 64, font = { 'fonts/sans', 16, { 1, 1, 1, 1 }, 2, { 0, 0, 1, 1 } }, "
                                   "label = \"" + label + "\" }")
                             .get());
        TDx9View::Instance()->BeginFrame();
        EXPECT_TRUE(mHarness.Renderer().BeginDraw());
        text.Draw();
        mHarness.Renderer().EndDraw();
        const std::vector<uint32_t> pixels = mHarness.ReadTarget();
        return std::count_if(pixels.begin(), pixels.end(), test);
    };
    // Demanding one strong channel and two weak ones rejects the white glyphs, whose three
    // channels are all high, and edge pixels that are mixed largely with white.
    auto blue = [](uint32_t p) { return (p & 0xFF) > 150 && Red(p) < 80 && Green(p) < 80; };
    auto red = [](uint32_t p) { return Red(p) > 150 && (p & 0xFF) < 80 && Green(p) < 80; };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.mFlavour->GetName()) + " " + c.mLabel);
        // The flavour has to be in force before count runs, because the window is both built and
        // drawn inside it.
        TFlavourScope flavour(c.mFlavour);
        EXPECT_EQ(count(c.mLabel, blue) > 0, c.mBlue);
        // This compares pointers, not text. It works because the table rows hold the very pointer
        // kMarked.
        if (c.mLabel == kMarked) {
            EXPECT_GT(count(c.mLabel, red), 0);
            // After the closing tag nothing more is outlined red (B may cover some of A's).
            EXPECT_LE(count(c.mLabel, red), count(kMarkedAlone, red));
        }
    }
}

TEST_F(TextDrawTest, ScrollStartsAtTheLineAndShiftsByTheFraction)
{
    if (!HasFace())
        GTEST_SKIP() << "no sample TrueType faces in this build";
    const std::string text = std::string("<font color='ff0000'>") + kBlock + "</font>\n<font color='00ff00'>" + kBlock +
        "</font>\n<font color='0000ff'>" + kBlock + "</font>";
    std::unique_ptr<TTextGraphic> block = TTextGraphic::Create(text.c_str(), 64, 64, 0, "fonts/sans", 16, kWhite);
    auto red = [](uint32_t p) { return Red(p) > 200 && Green(p) < 50; };
    auto green = [](uint32_t p) { return Green(p) > 200 && Red(p) < 50; };
    // Starting 20 pixels down leaves room above the text, so the upward shift of 8 pixels stays on
    // the target and can be measured.
    Frame(*block, TVec2(0, 20));
    const int redTop = FirstRow(red);
    ASSERT_GE(redTop, 0);

    // The whole part, 1, makes the second line the first one shown, so red disappears. The
    // fraction moves the text up by half of a 16 pixel line, which puts green 8 rows above where
    // red began.
    block->SetScroll(1.5f);
    Frame(*block, TVec2(0, 20));
    EXPECT_EQ(FirstRow(red), -1);
    EXPECT_EQ(FirstRow(green), redTop - 8);
}

TEST_F(TextDrawTest, HoveredLinksTakeTheirColour)
{
    if (!HasFace())
        GTEST_SKIP() << "no sample TrueType faces in this build";
    const std::string text = std::string("<a id='go' color='00ff00'>") + kBlock + "</a>";
    std::unique_ptr<TTextGraphic> block = TTextGraphic::Create(text.c_str(), 64, 64, 0, "fonts/sans", 16, kWhite);
    // The opening tag ends the empty run before it, so run 0 has no text and the link's text is
    // run 1.
    const TTextRun& run = block->GetLines()[0]->mRuns[1];
    // The middle of the run, 8 pixels down. The block is drawn at (0, 0), so the same x serves for
    // the hover point and for the screen pixel.
    const TVec2 inside(static_cast<float>(run.mStartX + run.mEndX) / 2.0f, 8.0f);
    const int x = static_cast<int>(inside.x);

    Frame(*block, TVec2(0, 0));
    EXPECT_EQ(mHarness.Pixel(x, 10), 0xFFFFFFFFu);
    ASSERT_TRUE(block->UpdateHoverLink(&inside));
    Frame(*block, TVec2(0, 0));
    EXPECT_EQ(mHarness.Pixel(x, 10), 0xFF00FF00u);
}

TEST_F(TextDrawTest, GlyphsSurviveADeviceLoss)
{
    if (!HasFace())
        GTEST_SKIP() << "no sample TrueType faces in this build";
    std::unique_ptr<TTextGraphic> block = TTextGraphic::Create(kBlock, 64, 64, 0, "fonts/sans", 16, kWhite);
    Frame(*block, TVec2(0, 0));
    // Proves that the glyph covers this pixel before the loss, so the same check at the end shows
    // that it came back.
    EXPECT_EQ(mHarness.Pixel(5, 10), 0xFFFFFFFFu);
    WispD3D9ForceDeviceLost(mHarness.Recorder()->Inner(), 1);
    // Two frames are drawn after the loss, and the device state and the picture are checked only
    // after the second.
    Frame(*block, TVec2(0, 0));
    Frame(*block, TVec2(0, 0));
    EXPECT_EQ(mHarness.Recorder()->Inner()->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(mHarness.Pixel(5, 10), 0xFFFFFFFFu);
}

TEST_F(TextDrawTest, SteadyStateRendersNoGlyph)
{
    if (!HasFace())
        GTEST_SKIP() << "no sample TrueType faces in this build";
    // The text mixes outline, bold, italic, a link and soft hyphens to bring in many kinds of
    // glyph. The literal is split after the last \xAD because the "a" of "ated" would otherwise be
    // read as another hex digit.
    const char* text = "<center><outline size='2'>Title</outline></center>Body with <b>bold</b>, <i>italic</i> and "
                       "<a id='x' color='3366ff'>a link</a>, hy\xC2\xADphen\xC2\xAD"
                       "ated words.";
    std::unique_ptr<TTextGraphic> block = TTextGraphic::Create(text, 60, 64, 0, "fonts/sans", 12, kWhite);
    Frame(*block, TVec2(0, 0));
    // Both counters keep running across blocks, so they are read after the first frame has
    // rendered its glyphs and then compared for no change.
    const uint64_t renders = TFreeTypeFont::GetRenderCount();
    const uint64_t updates = GetGlyphPageUpdates();
    const std::vector<uint32_t> first = mHarness.ReadTarget();
    // Laying out again forces the glyphs to be looked up anew, so unchanged counters mean they
    // were found ready and not rendered again.
    block->Layout();
    Frame(*block, TVec2(0, 0));
    EXPECT_EQ(TFreeTypeFont::GetRenderCount(), renders);
    EXPECT_EQ(GetGlyphPageUpdates(), updates);
    EXPECT_EQ(mHarness.ReadTarget(), first);
}

TEST_F(TextDrawTest, FpsOverlayShowsItsFigureInRedWhileOn)
{
    if (!HasFace())
        GTEST_SKIP() << "no sample TrueType faces in this build";
    const auto red = [](uint32_t p) { return Red(p) > 200 && Green(p) < 60; };
    // No text block is drawn in this frame, so any red pixel comes from the overlay.
    const auto anyRed = [&] {
        TDx9View::Instance()->BeginFrame();
        EXPECT_TRUE(mHarness.Renderer().BeginDraw());
        mHarness.Renderer().EndDraw();
        const std::vector<uint32_t> pixels = mHarness.ReadTarget();
        return std::any_of(pixels.begin(), pixels.end(), red);
    };
    // The default font name finds the "fonts/arial" fallback.
    mTree.Write("fonts/arial.ttf", mFace);
    mTree.Index();
    // Ties the overlay text to a scope, so it is removed however the block is left and cannot
    // reach a later test.
    struct TInstalled {
        TInstalled() { InstallFpsOverlayText(16); }
        ~TInstalled() { RemoveFpsOverlayText(); }
    };

    // The call returns false and yet leaves the overlay on: red shows below as soon as the text is
    // installed, with no further toggle.
    ASSERT_FALSE(mHarness.Renderer().ToggleFpsOverlay());
    EXPECT_FALSE(anyRed()); // nothing installed to draw the text
    {
        TInstalled installed;
        EXPECT_TRUE(anyRed());
        // The text is still installed here, so it is the switch alone that makes the red
        // disappear.
        mHarness.Renderer().ToggleFpsOverlay();
        EXPECT_FALSE(anyRed());
    }
}

} // namespace
