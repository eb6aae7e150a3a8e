// FreeType fonts and glyph pages: the skyline packer, page creation, the font stream over the
// file layer, the description file's scale, glyph records and outlined glyphs.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/gui/tfontbytes.h"
#include "core/gui/tfreetypefont.h"
#include "core/gui/tfreetypefontmanager.h"
#include "core/gui/tglyphpages.h"
#include "core/render/ttexture.h"
#include "tests/support/assetsupport.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/fontsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A glyph takes its own size plus a 1-pixel gap to the right and below, and the page keeps a
// 1-pixel border, so a glyph of side n needs a page side of at least n + 3. The first 10x12 glyph
// lands at (1, 1) and covers x 1 to 10; x 11 is its gap, so the next starts at 12.
TEST(GlyphPackerTest, PlacesBottomLeftWithABorderAndGaps)
{
    struct TPlacement {
        int32_t mWidth;
        int32_t mHeight;
        int32_t mX; // -1: no place
        int32_t mY;
    };
    // Placements run in order on one page, so each expected position depends on the ones listed
    // before it. Inserting or reordering an entry changes the answers that follow.
    struct TCase {
        const char* mLabel;
        int32_t mPageWidth;
        int32_t mPageHeight;
        std::vector<TPlacement> mPlacements;
    };
    // In the third case the tops after three glyphs are 22 from x 1, 7 from x 12 to 33, and 1 from
    // x 34. A 30-wide glyph needs 31 with its gap and 34 + 31 passes the inner edge at 63, so it
    // goes to x 12 and rests on 7. In the fourth case the 5x5 glyph finds top 7 both at x 1 (11
    // wide) and at x 33 (9 wide), and takes the narrower.
    const TCase cases[] = {
        {"first at (1, 1), the next after a gap", 64, 64, {{10, 12, 1, 1}, {10, 12, 12, 1}}},
        {"a row that is full starts on the lowest top", 32, 64, {{20, 10, 1, 1}, {20, 5, 1, 12}}},
        {"the lower of two tops wins", 64, 64, {{10, 20, 1, 1}, {10, 5, 12, 1}, {10, 5, 23, 1}, {30, 5, 12, 7}}},
        {"ties go to the narrower segment", 44, 64, {{10, 5, 1, 1}, {20, 20, 12, 1}, {8, 5, 33, 1}, {5, 5, 33, 7}}},
        {"the 1-pixel border is never used", 12, 12, {{10, 10, -1, -1}, {9, 9, 1, 1}, {1, 1, -1, -1}}},
        {"exactly the inner area", 12, 12, {{9, 9, 1, 1}}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mLabel);
        // The page is built without a texture, so the packer's arithmetic runs here with no
        // device.
        TGlyphAtlasPage page(test.mPageWidth, test.mPageHeight, nullptr);
        for (const TPlacement& placement : test.mPlacements) {
            const auto position = page.Place(placement.mWidth, placement.mHeight);
            // A refused glyph must leave the skyline as it was: on the 12x12 page the 10x10 glyph
            // fails and the 9x9 one after it still gets (1, 1).
            if (placement.mX < 0) {
                EXPECT_FALSE(position.has_value()) << placement.mWidth << "x" << placement.mHeight;
                continue;
            }
            ASSERT_TRUE(position.has_value()) << placement.mWidth << "x" << placement.mHeight;
            EXPECT_EQ(position->mX, placement.mX);
            EXPECT_EQ(position->mY, placement.mY);
        }
    }
}

TEST(GlyphPackerTest, SkylineStaysOrderedAndCountsTheGaps)
{
    TGlyphAtlasPage page(64, 64, nullptr);
    ASSERT_TRUE(page.Place(10, 10));
    ASSERT_TRUE(page.Place(10, 10));
    // The used area counts each glyph with its gap: 11 x 11 = 121 for a 10x10 glyph, 242 for the
    // two.
    EXPECT_EQ(page.GetUsedArea(), 2 * 11 * 11);
    // Equal tops merge into one span.
    ASSERT_EQ(page.GetSkyline().size(), 2u);
    // Both glyphs end at top 1 + 10 + 1 = 12, so their two 11-wide spans become one of 22. It
    // starts at the border, x 1, which puts the untouched rest of the page at 1 + 22 = 23.
    EXPECT_EQ(page.GetSkyline()[0].mWidth, 22.0f);
    EXPECT_EQ(page.GetSkyline()[0].mY, 12.0f);
    EXPECT_EQ(page.GetSkyline()[1].mX, 23.0f);
}

// The glyph pages are shared by the whole process, so they are released on both sides of a test to
// keep page counts exact. The constructor's body runs after mHarness is built and the destructor's
// body before it is destroyed, so both releases happen while the render harness exists.
class GlyphPagesTest : public ::testing::Test {
protected:
    GlyphPagesTest() { ReleaseGlyphPages(); }
    ~GlyphPagesTest() override { ReleaseGlyphPages(); }

    static std::vector<uint32_t> Pixels(int32_t w, int32_t h, uint32_t value)
    {
        return std::vector<uint32_t>(static_cast<size_t>(w) * h, value);
    }
    // Reads one pixel back from the page. A failed lock answers with a value that no test here
    // expects, so it shows up as a mismatch rather than passing.
    static uint32_t PagePixel(const std::shared_ptr<TTexture>& page, int32_t x, int32_t y)
    {
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        if (!page->Lock(&pixels, &pitch, 1))
            return 0xDEADBEEF;
        // The pitch is counted in pixels, not bytes, since it indexes a uint32_t pointer directly.
        const uint32_t value = pixels[y * pitch + x];
        page->Unlock();
        return value;
    }

    TRenderHarness mHarness{16, 16};
};

TEST_F(GlyphPagesTest, PagesAreMadeAsLargeAsTheGlyphNeeds)
{
    const std::vector<uint32_t> wide = Pixels(600, 40, 0xFFFFFFFF);
    const auto placed = PlaceGlyph(600, 40, wide.data());
    ASSERT_TRUE(placed.has_value());
    ASSERT_EQ(GetGlyphPages().size(), 1u);
    // The sides are chosen separately: 600 + 3 does not fit 512, so the width becomes 1024, while
    // 40 + 3 leaves the height at 512.
    EXPECT_EQ(placed->mTexture->GetWidth(), 1024);
    EXPECT_EQ(placed->mTexture->GetHeight(), 512);
    EXPECT_EQ(placed->mX, 1);
    EXPECT_EQ(placed->mY, 1);
    EXPECT_EQ(PagePixel(placed->mTexture, 1, 1), 0xFFFFFFFFu);
    // The border pixel stays fully transparent although the glyph beside it is opaque.
    EXPECT_EQ(PagePixel(placed->mTexture, 0, 0), 0u);

    // A small glyph goes on the existing page, beside the wide one.
    const std::vector<uint32_t> small = Pixels(8, 8, 0x80FFFFFF);
    const auto next = PlaceGlyph(8, 8, small.data());
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->mTexture, placed->mTexture);
    EXPECT_EQ(PagePixel(next->mTexture, next->mX, next->mY), 0x80FFFFFFu);
    EXPECT_EQ(GetGlyphPages().size(), 1u);
}

TEST_F(GlyphPagesTest, AGlyphJustBelowAPageSideGetsTheNextLargerPage)
{
    // 510 to 512 pixels fit a 512 side but not its border and gap.
    const std::vector<uint32_t> small = Pixels(8, 8, 0xFFFFFFFF);
    ReleaseGlyphPages();
    // 509 + 3 = 512 is the last width that fits a 512 page; 510 already needs 513 and gets 1024.
    for (const int32_t side : {509, 510, 512}) {
        SCOPED_TRACE(side);
        const std::vector<uint32_t> block = Pixels(side, 4, 0xFFFFFFFF);
        const auto placed = PlaceGlyph(side, 4, block.data());
        ASSERT_TRUE(placed.has_value());
        EXPECT_EQ(placed->mTexture->GetWidth(), side + 3 <= 512 ? 512 : 1024);
        // The last pixel of the glyph's top row shows that its full width was copied, not just its
        // start.
        EXPECT_EQ(PagePixel(placed->mTexture, placed->mX + side - 1, placed->mY), 0xFFFFFFFFu);
        // Dropping the page makes the next side choose a page size afresh instead of using space
        // left on this one.
        ReleaseGlyphPages();
    }
    // Nor may a started 512 page keep it from a page of its own.
    ASSERT_TRUE(PlaceGlyph(8, 8, small.data()));
    // 511 + 3 = 514 can't fit the 512 page that the small glyph opened, so placing must go on to
    // make a larger page instead of failing.
    const std::vector<uint32_t> wide = Pixels(511, 4, 0xFFFFFFFF);
    const auto placed = PlaceGlyph(511, 4, wide.data());
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->mTexture->GetWidth(), 1024);
}

TEST_F(GlyphPagesTest, FullPagesMakeNewOnesAndOversizedGlyphsFail)
{
    // A 500x500 block with its gap uses 501 of the 510 inner pixels each way, so a 512 page has no
    // room for a second one.
    const std::vector<uint32_t> block = Pixels(500, 500, 0xFFFFFFFF);
    ASSERT_TRUE(PlaceGlyph(500, 500, block.data()));
    const auto second = PlaceGlyph(500, 500, block.data());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(GetGlyphPages().size(), 2u);
    // New pages go to the end of the list; the first page keeps its index.
    EXPECT_EQ(second->mTexture, GetGlyphPages()[1]->GetTexture());

    // One pixel over the largest texture side is refused outright, and the page count checked
    // below shows that no page was made for the attempt.
    const int32_t tooWide = TTexture::GetMaxSize() + 1;
    const std::vector<uint32_t> huge = Pixels(tooWide, 1, 0xFFFFFFFF);
    EXPECT_FALSE(PlaceGlyph(tooWide, 1, huge.data()).has_value());
    EXPECT_EQ(GetGlyphPages().size(), 2u);
    // An empty glyph is refused as well, so a caller can't take a missing position to mean only
    // that the glyph was too large.
    EXPECT_FALSE(PlaceGlyph(0, 4, huge.data()).has_value());
}

// A glyph's pixels on its page, row by row.
std::vector<uint32_t> GlyphPixels(const TGlyphData& glyph)
{
    std::vector<uint32_t> result;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!glyph.mPage->Lock(&pixels, &pitch, 1))
        return result;
    for (int32_t y = 0; y < static_cast<int32_t>(glyph.mHeight); ++y) {
        // The glyph's rows lie a whole page pitch apart, so each is cut out on its own. The result
        // holds no trace of where the glyph sits, which lets glyphs from different places or pages
        // be compared directly.
        const uint32_t* row =
            pixels + (static_cast<int32_t>(glyph.mSourceY) + y) * pitch + static_cast<int32_t>(glyph.mSourceX);
        result.insert(result.end(), row, row + static_cast<int32_t>(glyph.mWidth));
    }
    glyph.mPage->Unlock();
    return result;
}

class FreeTypeFontTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test's body from running, so the bodies may rely on mFace
    // holding a real face.
    void SetUp() override
    {
        mFace = SampleFontBytes("body.ttf");
        if (mFace.empty())
            GTEST_SKIP() << "no sample TrueType faces in this build";
    }

    // Each call makes a font of its own over the one manager, so anything two fonts share comes
    // through mManager. A failed load comes back as null.
    std::shared_ptr<TFreeTypeFont> Load(const std::string& file, int32_t size)
    {
        auto font = std::make_shared<TFreeTypeFont>(mManager);
        return font->Load(file.c_str(), size) ? font : nullptr;
    }

    // Members are destroyed in reverse order: this fixture's reference to the manager goes first,
    // then the file tree, and the render harness last.
    TRenderHarness mHarness{16, 16};
    TFontTree mTree;
    std::string mFace;
    std::shared_ptr<TFreeTypeFontManager> mManager = std::make_shared<TFreeTypeFontManager>();
};

TEST_F(FreeTypeFontTest, DescriptionScaleSetsLineHeightAndScaleFactor)
{
    struct TCase {
        const char* mDescription; // null: no description file
        float mLineHeight;
        float mScale;
        bool mLogged;
    };
    // The scale multiplies the requested size: 16 x 1.25 = 20. Zero, negative, too large and nan
    // values fall back to 1 and are logged, while a description that simply has no scale is not.
    // The nan case matters because every ordered comparison with nan is false, so a check that
    // only looks for values too small or too large would let it through.
    const TCase cases[] = {
        {nullptr, 16, 1, false},
        {"<font scale='1.25'/>", 20, 1.25f, false},
        {"<font/>", 16, 1, false},
        {"<font scale='0'/>", 16, 1, true},
        {"<font scale='-2'/>", 16, 1, true},
        {"<font scale='17'/>", 16, 1, true},
        {"<font scale='nan'/>", 16, 1, true},
    };
    int file = 0;
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mDescription != nullptr ? test.mDescription : "none");
        // Every case gets a file name of its own, so nothing kept for an earlier face or its
        // description can answer for this one.
        const std::string name = "fonts/face" + std::to_string(file++) + ".ttf";
        mTree.Write(name, mFace);
        if (test.mDescription != nullptr)
            mTree.Write(name + ".xml", test.mDescription);
        // The capture is made anew for each case, so a message from an earlier case doesn't count
        // here.
        TLogCapture log;
        std::shared_ptr<TFreeTypeFont> font = Load(name, 16);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetLineHeight(), test.mLineHeight);
        EXPECT_EQ(font->GetScaleFactor(), test.mScale);
        EXPECT_EQ(log.Contains("[TFreeTypeFont::Load] Scale"), test.mLogged);
    }
}

TEST_F(FreeTypeFontTest, FacesShareTheirFileThroughTheFileLayer)
{
    // A memory file: the face is read through the engine's streams, not from a path.
    RegisterMemoryFile("fonts/memory.ttf", mFace.data(), mFace.size());
    std::shared_ptr<TFreeTypeFont> small = Load("fonts/memory.ttf", 12);
    std::shared_ptr<TFreeTypeFont> large = Load("fonts/memory.ttf", 30);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    // Two sizes of one face count as one open file. The count falls to 0 only when the last font
    // using the file is gone, as the resets below show.
    EXPECT_EQ(mManager->GetOpenFileCount(), 1u);
    EXPECT_GE(small->GetGlyphIndex('g'), 0);
    EXPECT_GE(large->GetGlyphIndex('g'), 0);
    // Sharing the file must not share the size: the glyph at 12 pixels has to stay smaller than
    // the one at 30 although both fonts are alive.
    EXPECT_LT(small->GetGlyph(small->GetGlyphIndex('g'))->mHeight, large->GetGlyph(large->GetGlyphIndex('g'))->mHeight);
    small.reset();
    EXPECT_EQ(mManager->GetOpenFileCount(), 1u);
    large.reset();
    EXPECT_EQ(mManager->GetOpenFileCount(), 0u);
    RegisterMemoryFile("fonts/memory.ttf", nullptr, 0);
}

// A game face reads its file whole when it opens: glyph loads make no reads of their own, so a
// glyph never drawn before still comes whole once the file on disk has been cut.
TEST_F(FreeTypeFontTest, GameFacesReadTheirFileWholeWhenItOpens)
{
    mTree.Write("fonts/face.ttf", mFace);
    std::shared_ptr<TFreeTypeFont> font = Load("fonts/face.ttf", 20);
    ASSERT_NE(font, nullptr);
    // Names given to mTree are relative to the assets folder, so the file to cut is found under
    // assets/ on disk.
    std::filesystem::resize_file("assets/fonts/face.ttf", 0);
    const int32_t q = font->GetGlyphIndex('Q');
    ASSERT_GE(q, 0);
    ASSERT_NE(font->GetGlyph(q), nullptr);
    EXPECT_GT(font->GetGlyph(q)->mWidth, 0.0f);
}

// With the loader running, a face's file is read by the loader thread ahead of the face.
class FreeTypeFontThreadTest : public FreeTypeFontTest {
protected:
    // When the base SetUp skips, it returns only from itself and the loader is still fetched here;
    // the test's body is skipped all the same.
    void SetUp() override
    {
        FreeTypeFontTest::SetUp();
        mAssets.GetLoader();
    }

    // As a member of the derived fixture it is destroyed before the base's file tree and render
    // harness.
    TAssetManager mAssets;
};

// A face whose file the loader has read opens from those bytes: it reads nothing more of the
// file (the file is gone by then) and draws the glyphs that a face read from the file draws.
TEST_F(FreeTypeFontThreadTest, AFaceReadAheadOpensFromTheLoadersBytes)
{
    mTree.Write("fonts/ahead.ttf", mFace);
    mTree.Write("fonts/read.ttf", mFace);
    std::shared_ptr<TFontBytes> ahead = TFontBytes::Get("fonts/ahead.ttf", false);
    ASSERT_NE(ahead, nullptr);
    // Waiting for any state other than not loaded lets a failed read end the wait at once; the
    // next check then tells failure from success.
    ASSERT_TRUE(WaitUntil([&] { return ahead->GetLoadState() != kAssetNotLoaded; }));
    ASSERT_EQ(ahead->GetLoadState(), kAssetLoaded);
    // With the file gone, Load can succeed only from the bytes that ahead still holds.
    std::filesystem::remove("assets/fonts/ahead.ttf");

    std::shared_ptr<TFreeTypeFont> fromLoader = Load("fonts/ahead.ttf", 20);
    std::shared_ptr<TFreeTypeFont> fromFile = Load("fonts/read.ttf", 20);
    ASSERT_NE(fromLoader, nullptr) << "the face read its file again";
    ASSERT_NE(fromFile, nullptr);
    for (const char c : std::string("Lantern g,Q!")) {
        SCOPED_TRACE(std::string(1, c));
        const TGlyphData* mine = fromLoader->GetGlyph(fromLoader->GetGlyphIndex(static_cast<uint32_t>(c)));
        const TGlyphData* theirs = fromFile->GetGlyph(fromFile->GetGlyphIndex(static_cast<uint32_t>(c)));
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(mine->mWidth, theirs->mWidth);
        EXPECT_EQ(mine->mHeight, theirs->mHeight);
        EXPECT_EQ(mine->mOffsetX, theirs->mOffsetX);
        EXPECT_EQ(mine->mOffsetY, theirs->mOffsetY);
        EXPECT_EQ(mine->mAdvance, theirs->mAdvance);
        // The space in the text has no pixels and so no page. If either side lacks a page, both
        // must, and there is nothing to compare pixel by pixel.
        if (mine->mPage == nullptr || theirs->mPage == nullptr) {
            EXPECT_EQ(mine->mPage, theirs->mPage);
            continue;
        }
        EXPECT_EQ(GlyphPixels(*mine), GlyphPixels(*theirs));
    }
}

TEST_F(FreeTypeFontTest, TheSaverOpensTheFileOncePerFace)
{
    struct TCase {
        const TFlavour* mFlavour;
        size_t mOpenWithTwo;
    };
    // With two sizes loaded the game has one open file and the saver two. After one font is
    // released both are at 1, but for different reasons: the game's shared file still has a user,
    // while the saver has closed one of its two.
    const TCase cases[] = {{&TFlavour::Game(), 1}, {&TFlavour::ScreenSaver(), 2}};
    mTree.Write("fonts/face.ttf", mFace);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mFlavour->GetName());
        TFlavourScope flavour(c.mFlavour);
        std::shared_ptr<TFreeTypeFont> small = Load("fonts/face.ttf", 12);
        std::shared_ptr<TFreeTypeFont> large = Load("fonts/face.ttf", 30);
        ASSERT_NE(small, nullptr);
        ASSERT_NE(large, nullptr);
        EXPECT_EQ(mManager->GetOpenFileCount(), c.mOpenWithTwo);
        ASSERT_GE(small->GetGlyphIndex('g'), 0);
        small.reset();
        EXPECT_EQ(mManager->GetOpenFileCount(), 1u);
        // The remaining face still reads its file: a glyph it never loaded.
        const int32_t q = large->GetGlyphIndex('Q');
        ASSERT_GE(q, 0);
        ASSERT_NE(large->GetGlyph(q), nullptr);
        EXPECT_GT(large->GetGlyph(q)->mWidth, 0.0f);
        large.reset();
        EXPECT_EQ(mManager->GetOpenFileCount(), 0u);
    }
}

// The saver's faces read through streams of ours; a game face reads its bytes from memory.
TEST_F(FreeTypeFontTest, FaceStreamsRefuseSeeksOutsideTheFile)
{
    struct TCase {
        const char* mLabel;
        long mFromEnd; // offset = size + mFromEnd
        unsigned long mCount;
        unsigned long mAnswer;
    };
    // FreeType takes 0 for a successful seek (count 0) and the bytes read otherwise.
    const TCase cases[] = {
        {"a seek to the end", 0, 0, 0},
        {"a seek past the end", 1, 0, 1},
        {"a read past the end", 1, 4, 0},
        {"a read over the end is cut", -3, 8, 3},
        {"a seek back to the start", -static_cast<long>(mFace.size()), 0, 0},
    };
    mTree.Write("fonts/face.ttf", mFace);
    {
        // The saver's flavour is needed for the calls below: FreeType leaves the read callback
        // null for a face opened from memory, as the game's faces are.
        TFlavourScope scope(&TFlavour::ScreenSaver());
        FT_Face face = mManager->GetFace("fonts/face.ttf");
        ASSERT_NE(face, nullptr);
        FT_Stream stream = face->stream;
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.mLabel);
            unsigned char buffer[8] = {};
            // The sum is made in signed arithmetic so that a negative mFromEnd steps back from the
            // end; minus the file's size gives offset 0.
            const auto offset = static_cast<unsigned long>(static_cast<long>(stream->size) + c.mFromEnd);
            EXPECT_EQ(stream->read(stream, offset, c.mCount == 0 ? nullptr : buffer, c.mCount), c.mAnswer);
        }
        // Reads still land where asked after the refused seeks.
        unsigned char head[4] = {};
        ASSERT_EQ(stream->read(stream, 0, head, 4), 4u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 4), mFace.substr(0, 4));
        // GetFace hands over a bare FreeType face, so the test must close it itself. Closing it
        // also closes its stream, which the open file count confirms.
        FT_Done_Face(face);
        EXPECT_EQ(mManager->GetOpenFileCount(), 0u);
    }
}

TEST_F(FreeTypeFontTest, BrokenFilesDoNotLoad)
{
    mTree.Write("fonts/cut.ttf", mFace.substr(0, 200));
    mTree.Write("fonts/text.ttf", "plain text, no font");
    TLogCapture log;
    for (const char* name : {"fonts/cut.ttf", "fonts/text.ttf", "fonts/missing.ttf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Load(name, 16), nullptr);
    }
    // A load that fails after its file was opened must close it again; otherwise the cut and the
    // text file would still be counted here.
    EXPECT_EQ(mManager->GetOpenFileCount(), 0u);
    EXPECT_TRUE(log.Contains("[TFreeTypeFontManager::GetFace] No font face in fonts/cut.ttf"));
}

TEST_F(FreeTypeFontTest, GlyphsAreWhiteCoverageOnSharedPages)
{
    mTree.Write("fonts/face.ttf", mFace);
    std::shared_ptr<TFreeTypeFont> font = Load("fonts/face.ttf", 16);
    std::shared_ptr<TFreeTypeFont> other = Load("fonts/face.ttf", 24);
    ASSERT_NE(font, nullptr);
    const int32_t h = font->GetGlyphIndex('H');
    const TGlyphData* glyph = font->GetGlyph(h);
    ASSERT_NE(glyph, nullptr);
    ASSERT_NE(glyph->mPage, nullptr);
    EXPECT_GT(glyph->mWidth, 0.0f);
    EXPECT_GE(glyph->mAdvance, glyph->mWidth);
    // The glyph stands on the baseline: its bottom is the descender above the line's bottom.
    EXPECT_LT(glyph->mOffsetY, -glyph->mHeight);
    EXPECT_EQ(font->GetGlyphIndex('H'), h);

    // A space has an advance and no pixels; U+00A0 is drawn with it.
    const int32_t space = font->GetGlyphIndex(' ');
    ASSERT_GE(space, 0);
    EXPECT_EQ(font->GetGlyphIndex(0xA0), space);
    EXPECT_EQ(font->GetGlyph(space)->mPage, nullptr);
    EXPECT_GT(font->GetAdvance(space), 0.0f);
    // A character the face doesn't have gives -1, not the index of a substitute glyph.
    EXPECT_EQ(font->GetGlyphIndex(0xE000), -1);

    // Two faces fill one page.
    const TGlyphData* big = other->GetGlyph(other->GetGlyphIndex('W'));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->mPage, glyph->mPage);
    EXPECT_EQ(GetGlyphPages().size(), 1u);

    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(glyph->mPage->Lock(&pixels, &pitch, 1));
    bool opaque = false;
    bool colourless = true;
    for (int32_t y = 0; y < static_cast<int32_t>(glyph->mHeight); ++y)
        for (int32_t x = 0; x < static_cast<int32_t>(glyph->mWidth); ++x) {
            const uint32_t value =
                pixels[(static_cast<int32_t>(glyph->mSourceY) + y) * pitch + static_cast<int32_t>(glyph->mSourceX) + x];
            // One fully opaque pixel is enough to show real coverage, but the colour must be white
            // in all of them, transparent ones included: the coverage lives in the alpha byte
            // alone.
            opaque = opaque || (value >> 24) == 0xFF;
            colourless = colourless && (value & 0xFFFFFF) == 0xFFFFFF;
        }
    glyph->mPage->Unlock();
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(colourless);
}

TEST_F(FreeTypeFontTest, OutlineWidthsAreClampedAndKeyed)
{
    mTree.Write("fonts/face.ttf", mFace);
    std::shared_ptr<TFreeTypeFont> font = Load("fonts/face.ttf", 16);
    ASSERT_NE(font, nullptr);
    // The records are held by pointer while more glyphs are made, so a font must not move its
    // records when it adds one.
    const TGlyphData* plain = font->GetGlyph(font->GetGlyphIndex('l'));
    const TGlyphData* thin = font->GetOutlinedGlyph('l', 0.2f);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(thin, nullptr);
    // Widths below 1 are stroked at radius 1.5: three pixels wider than the glyph.
    EXPECT_EQ(font->GetOutlinedGlyph('l', 0.9f), thin);
    EXPECT_GE(thin->mWidth, plain->mWidth + 2.0f);
    EXPECT_LE(thin->mWidth, plain->mWidth + 5.0f);
    EXPECT_EQ(thin->mAdvance, plain->mAdvance);
    // Widths above the line height are stroked at the line height.
    const TGlyphData* thick = font->GetOutlinedGlyph('l', 100.0f);
    // The line height is 16 here, so 100 is clamped to 16 and both requests find one record.
    EXPECT_EQ(font->GetOutlinedGlyph('l', 16.0f), thick);
    EXPECT_NE(font->GetOutlinedGlyph('l', 2.0f), thin);
    EXPECT_EQ(font->GetOutlinedGlyph(0xE000, 2.0f), nullptr);
}

TEST_F(FreeTypeFontTest, GlyphsLargerThanAPageAreRefusedUnrenderedOnce)
{
    mTree.Write("fonts/face.ttf", mFace);
    // The count covers all fonts of the process, so only its change since this point says
    // anything.
    const uint64_t rendered = TFreeTypeFont::GetRenderCount();
    TLogCapture log;
    // An em square wider than any page: the size itself is refused.
    std::shared_ptr<TFreeTypeFont> huge = Load("fonts/face.ttf", 5000);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->GetLineHeight(), 5000.0f);
    // The second round shows that a refusal is remembered: the answer stays the same and the log
    // gains no second message.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(huge->GetGlyphIndex('H'), -1);
        EXPECT_EQ(huge->GetOutlinedGlyph('H', 2.0f), nullptr);
    }
    EXPECT_EQ(log.Matching("[TFreeTypeFont::Load] fonts/face.ttf at 5000 pixels").size(), 1u);

    // A size that fits, stroked so wide that the glyph does not: that glyph alone is refused.
    std::shared_ptr<TFreeTypeFont> large = Load("fonts/face.ttf", 1500);
    // This font is usable as such; a stroke of 1500 adds that much on each side, so the outlined
    // glyph would be over 3000 pixels wide.
    ASSERT_NE(large, nullptr);
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(large->GetOutlinedGlyph('H', 1500.0f), nullptr);
    EXPECT_EQ(log.Matching("glyph U+0048 is larger than a glyph page").size(), 1u);
    // An unchanged count shows that the size is checked before rendering, so an oversized glyph
    // costs neither the drawing nor a page.
    EXPECT_EQ(TFreeTypeFont::GetRenderCount(), rendered);
    EXPECT_TRUE(GetGlyphPages().empty());
}

} // namespace
