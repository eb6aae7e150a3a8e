// The font registry: the folder scan, resolution by name and size with its fallbacks and
// caches, and bitmap font descriptions, malformed ones included.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/gui/tbitmapfont.h"
#include "core/gui/tfreetypefont.h"
#include "tests/support/fontsupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A bitmap font whose line height tells which file it came from.
std::string SizedFont(int lineHeight)
{
    // All these fonts hold the same two glyphs, so the line height is the only thing that differs
    // between the files.
    return FixedFontText(lineHeight, 6, {'a', ' '});
}

class FontRegistryTest : public ::testing::Test {
protected:
    TFontTree mTree;
};

TEST_F(FontRegistryTest, ScanRegistersSizedAndBareFiles)
{
    mTree.Write("fonts/title~24.fnt", SizedFont(24));
    mTree.Write("fonts/title~12.fnt", SizedFont(12));
    mTree.Write("fonts/plain.fnt", SizedFont(9));
    mTree.Write("fonts/readme.txt", "not a font");
    TFontRegistry& registry = mTree.Index();
    // A file without "~size" is registered with size 0, and the text file is left out. Multimaps
    // compare in order and equal keys keep their order of insertion, so 12 has to come before 24
    // although the 24 file was written first.
    std::multimap<TString, int32_t> expected{{"fonts/title", 12}, {"fonts/title", 24}, {"fonts/plain", 0}};
    EXPECT_EQ(registry.GetRegisteredSizes(), expected);
}

TEST_F(FontRegistryTest, RequestsResolveToTheNearestRegisteredSize)
{
    for (int size : {12, 18, 36})
        mTree.Write("fonts/title~" + std::to_string(size) + ".fnt", SizedFont(size));
    // This name has a single size, too large for a small request, and no bare file to fall back
    // to.
    mTree.Write("fonts/big~36.fnt", SizedFont(36));
    mTree.Write("fonts/arial.fnt", SizedFont(7));
    TFontRegistry& registry = mTree.Index();
    // Written after the scan: found by the exact-size file, whatever is registered.
    mTree.Write("fonts/title~20.fnt", SizedFont(20));
    mTree.Write("fonts/title~24.fnt", SizedFont(24));

    struct TCase {
        const char* mName;
        int32_t mSize;
        float mLineHeight; // 0: no font
    };
    // Only 12, 18 and 36 are registered for "fonts/title". A request for 16 may go up to 32 and
    // takes 18, and one for 8 may go up to 16 and takes 12. A request of 10 for "fonts/big" allows
    // only 20, so 36 is refused.
    const TCase cases[] = {
        {"fonts/title.fnt", 16, 18},  // the nearest size above, at most twice the request
        {"fonts/title.fnt", 8, 12},   // 12 is at most 16
        {"fonts/title.fnt", 40, 36},  // nothing above: the nearest below
        {"fonts/title.fnt", 20, 20},  // the exact file
        {"fonts/title~24", 99, 24},   // a sized name keeps its own key
        {"fonts/big.fnt", 10, 0},     // 36 is too big and nothing lies below; no "fonts/big.fnt"
        {"fonts/unknown.fnt", 16, 7}, // unknown names end at "fonts/arial"
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(std::string(test.mName) + " " + std::to_string(test.mSize));
        std::shared_ptr<TMvecFont> font = registry.GetFont(test.mName, test.mSize);
        // A name that is known but has no fitting size gives null; it does not fall back to
        // "fonts/arial" as an unknown name does.
        if (test.mLineHeight == 0) {
            EXPECT_EQ(font, nullptr);
            continue;
        }
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetLineHeight(), test.mLineHeight);
        // mSize tells the size of the font that was chosen, not the one asked for: a request for
        // 16 answered by the 18 file reports 18.
        EXPECT_EQ(font->mSize, static_cast<int32_t>(test.mLineHeight));
    }
}

TEST_F(FontRegistryTest, RequestsChoosingOneFileShareOneFont)
{
    mTree.Write("fonts/title~18.fnt", SizedFont(18));
    TFontRegistry& registry = mTree.Index();
    std::shared_ptr<TMvecFont> first = registry.GetFont("fonts/title.fnt", 16);
    ASSERT_NE(first, nullptr);
    // The file is gone: a second read would fail, so the same object proves the cache.
    std::filesystem::remove("assets/fonts/title~18.fnt");
    // Size 17 has not been asked for before, so a cache by request alone would miss and go back to
    // the file. The fonts must also be shared by the file they resolve to.
    EXPECT_EQ(registry.GetFont("fonts/title.fnt", 17), first);
    EXPECT_EQ(registry.GetFont("fonts/title.fnt", 16), first);
}

TEST_F(FontRegistryTest, FreeTypeFacesComeFirstUnlessTheNameAsksForABitmap)
{
    const std::string face = SampleFontBytes("body.ttf");
    if (face.empty())
        GTEST_SKIP() << "no sample TrueType faces in this build";
    mTree.Write("fonts/body.ttf", face);
    // The file is called 20 but has a line height of 21, so the height tells the bitmap font from
    // the face even at the same requested size.
    mTree.Write("fonts/body~20.fnt", SizedFont(21));
    TFontRegistry& registry = mTree.Index();

    std::shared_ptr<TMvecFont> freeType = registry.GetFont("fonts/body", 20);
    ASSERT_NE(dynamic_cast<TFreeTypeFont*>(freeType.get()), nullptr);
    EXPECT_EQ(freeType->GetLineHeight(), 20.0f);
    // Asking with the ".mvec" ending must give the same object, not a second font made from the
    // same face.
    EXPECT_EQ(registry.GetFont("fonts/body.mvec", 20), freeType);

    // A second registry starts with empty caches, so the face loaded above cannot answer this
    // request.
    TFontRegistry bitmapRegistry;
    bitmapRegistry.ScanFontFolder();
    std::shared_ptr<TMvecFont> bitmap = bitmapRegistry.GetFont("fonts/body.fnt", 20);
    ASSERT_NE(dynamic_cast<TBitmapFont*>(bitmap.get()), nullptr);
    EXPECT_EQ(bitmap->GetLineHeight(), 21.0f);
}

TEST_F(FontRegistryTest, UnknownNamesFallBackToTheArialFace)
{
    const std::string face = SampleFontBytes("arial.ttf");
    if (face.empty())
        GTEST_SKIP() << "no sample TrueType faces in this build";
    mTree.Write("fonts/arial.ttf", face);
    TFontRegistry& registry = mTree.Index();
    // No file has this name, so the request ends at the arial face. The face is made at the size
    // asked for, where a bitmap font would keep its own.
    std::shared_ptr<TMvecFont> font = registry.GetFont("__DEFAULT", 14);
    ASSERT_NE(dynamic_cast<TFreeTypeFont*>(font.get()), nullptr);
    EXPECT_EQ(font->GetLineHeight(), 14.0f);
}

TEST_F(FontRegistryTest, AHugePageCountIsRefusedWithTheFileNamed)
{
    // The count must be refused before any storage is sized by it; the page line with the last
    // possible id would otherwise seem to fit.
    mTree.Write("fonts/huge~10.fnt",
                "info\ncommon lineHeight=10 base=8 scaleW=64 scaleH=64 pages=2000000000\n"
                "page id=1999999999 file=\"p.png\"\nchars count=0\n");
    TFontRegistry& registry = mTree.Index();
    TLogCapture log;
    std::shared_ptr<TMvecFont> font = registry.GetFont("fonts/huge.fnt", 10);
    // A refused description still gives a font object, only one without glyphs, so callers get -1
    // for every character and not a null font.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphIndex('a'), -1);
    EXPECT_TRUE(log.Contains("[TBitmapFont::ReadCommon] fonts/huge~10.fnt: 2000000000 pages refused"));
}

struct TBitmapCase {
    const char* mLabel;
    std::string mText;
    size_t mGlyphs;
    float mAdvanceOfA; // -1: no glyph "a"
    const char* mLog;  // a log line expected, or null
};

class BitmapFontTest : public ::testing::TestWithParam<TBitmapCase> { };

TEST_P(BitmapFontTest, ReadsWhatMatchesAndStopsAtTheFirstBadLine)
{
    const TBitmapCase& test = GetParam();
    // The capture has to exist before the font, because the text is read and its complaints are
    // logged in the constructor.
    TLogCapture log;
    TBitmapFont font(test.mText, "fonts/case.fnt");
    size_t glyphs = 0;
    // Glyph indices run from 0 without gaps and GetGlyph returns null past the last one, so the
    // first null gives the count.
    while (font.GetGlyph(static_cast<int32_t>(glyphs)) != nullptr)
        ++glyphs;
    EXPECT_EQ(glyphs, test.mGlyphs);
    const int32_t a = font.GetGlyphIndex('a');
    if (test.mAdvanceOfA < 0) {
        EXPECT_EQ(a, -1);
    } else {
        ASSERT_GE(a, 0);
        EXPECT_EQ(font.GetAdvance(a), test.mAdvanceOfA);
    }
    // A null mLog means that the log is not checked at all, not that it must be empty.
    if (test.mLog != nullptr) {
        EXPECT_TRUE(log.Contains(test.mLog)) << test.mLog;
    }
}

const std::string kCommon = "common lineHeight=10 base=8 scaleW=64 scaleH=64 pages=1\n";
const std::string kPage = "page id=0 file=\"page.png\"\n";
// The advance of 6 is what the cases expect for "a", as long as no character spacing is added.
const std::string kCharA = "char id=97 x=0 y=0 width=5 height=8 xoffset=0 yoffset=1 xadvance=6 page=0 chnl=15\n";
// A font with that many pages, its last glyph on the last page.
std::string ManyPages(int pages)
{
    // Pages are numbered from 0, so with 256 of them the glyph names page 255. It is read only if
    // the last page really exists.
    std::string text = "info\ncommon lineHeight=10 base=8 scaleW=64 scaleH=64 pages=" + std::to_string(pages) + "\n";
    for (int page = 0; page < pages; ++page)
        text += "page id=" + std::to_string(page) + " file=\"p.png\"\n";
    return text + "chars count=1\nchar id=97 x=0 y=0 width=5 height=8 xoffset=0 yoffset=1 xadvance=6 page=" +
        std::to_string(pages - 1) + " chnl=15\n";
}

const std::string kCharB = "char id=98 x=8 y=0 width=5 height=8 xoffset=0 yoffset=1 xadvance=6 page=0 chnl=15\n";

// Two kinds of bad line differ here. One that does not match its pattern ends the reading, so "b"
// after the broken line for 99 is lost. One that matches but names a page out of range is skipped,
// and "a" after it is still read. With charSpacing=2 the advance becomes 6 + 2 = 8.
INSTANTIATE_TEST_SUITE_P(
    Files, BitmapFontTest,
    ::testing::Values(
        TBitmapCase{"plain", "info\n" + kCommon + kPage + "chars count=2\n" + kCharA + kCharB, 2, 6, nullptr},
        TBitmapCase{"spacing", "info face=x charSpacing=2\n" + kCommon + kPage + "chars count=1\n" + kCharA, 1, 8,
                    nullptr},
        TBitmapCase{"spacing with spaces", "info charSpacing = 2\n" + kCommon + kPage + "chars count=1\n" + kCharA, 0,
                    -1, nullptr},
        TBitmapCase{"bad common line", "info\ncommon lineHeight=10\n" + kPage + "chars count=1\n" + kCharA, 0, -1,
                    nullptr},
        TBitmapCase{"bad glyph line keeps the ones before",
                    "info\n" + kCommon + kPage + "chars count=3\n" + kCharA + "char id=99 x=1\n" + kCharB, 1, 6,
                    nullptr},
        TBitmapCase{"count larger than the glyphs", "info\n" + kCommon + kPage + "chars count=2000000000\n" + kCharA, 1,
                    6, nullptr},
        TBitmapCase{"page id outside the pages",
                    "info\n" + kCommon + "page id=3 file=\"p.png\"\nchars count=1\n" + kCharA, 1, 6,
                    "[TBitmapFont::ReadPage] fonts/case.fnt: page id 3 outside 0..0: line skipped"},
        TBitmapCase{"glyph on a missing page",
                    "info\n" + kCommon + kPage + "chars count=2\n" +
                        "char id=98 x=8 y=0 width=5 height=8 xoffset=0 yoffset=1 xadvance=6 page=7 chnl=15\n" + kCharA,
                    1, 6, "[TBitmapFont::ReadChar] fonts/case.fnt: glyph 98 names page 7 outside 0..0: line skipped"},
        TBitmapCase{"page count beyond the lines of the file",
                    "info\ncommon lineHeight=10 base=8 scaleW=64 scaleH=64 pages=2000000000\n"
                    "page id=1999999999 file=\"p.png\"\nchars count=1\n" +
                        kCharA,
                    0, -1, "[TBitmapFont::ReadCommon] fonts/case.fnt: 2000000000 pages refused"},
        TBitmapCase{"more pages than any font has", ManyPages(257), 0, -1,
                    "[TBitmapFont::ReadCommon] fonts/case.fnt: 257 pages refused"},
        TBitmapCase{"as many pages as a font may have", ManyPages(256), 1, 6, nullptr},
        TBitmapCase{"negative page count", "info\ncommon lineHeight=10 base=8 scaleW=64 scaleH=64 pages=-1\n", 0, -1,
                    "[TBitmapFont::ReadCommon] fonts/case.fnt: -1 pages refused"},
        TBitmapCase{"long page file name",
                    "info\n" + kCommon + "page id=0 file=\"" + std::string(300, 'p') + ".png\"\nchars count=1\n" +
                        kCharA,
                    1, 6, nullptr},
        TBitmapCase{"empty text", "", 0, -1, nullptr}),
    [](const ::testing::TestParamInfo<TBitmapCase>& info) {
        // Test names may hold only letters, digits and underscores, so "bad common line" becomes
        // "bad_common_line". Labels must stay different from each other after this change. The
        // cast is needed because isalnum is undefined for negative values.
        std::string name;
        for (const char* c = info.param.mLabel; *c != 0; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(BitmapFontGlyphTest, GlyphRecordsAndTheNoBreakSpace)
{
    TBitmapFont font(FixedFontText(10, 6, {' ', 'a'}));
    EXPECT_EQ(font.GetLineHeight(), 10.0f);
    EXPECT_EQ(font.mSize, 10);
    const int32_t space = font.GetGlyphIndex(' ');
    ASSERT_GE(space, 0);
    // The no-break space has no record of its own in this font and must answer with the glyph of
    // the ordinary space.
    EXPECT_EQ(font.GetGlyphIndex(0xA0), space);
    EXPECT_EQ(font.GetGlyphIndex('z'), -1);
    const TGlyphData* a = font.GetGlyph(font.GetGlyphIndex('a'));
    ASSERT_NE(a, nullptr);
    // The "a" is the second glyph in the text, so its picture starts 8 pixels in, not at 0.
    EXPECT_EQ(a->mSourceX, 8.0f);
    EXPECT_EQ(a->mWidth, 5.0f);
    EXPECT_EQ(a->mHeight, 8.0f);
    // yoffset 1 in a 10-pixel line: 9 pixels above the line's bottom.
    EXPECT_EQ(a->mOffsetY, -9.0f);
    // The font has two glyphs, so 2 is the first index past the end. The -1 that GetGlyphIndex
    // returns for an unknown character must give null as well, so that its result can be passed
    // straight on.
    EXPECT_EQ(font.GetGlyph(2), nullptr);
    EXPECT_EQ(font.GetGlyph(-1), nullptr);
}

} // namespace
