// The credits window: lines made into column rows, the columns built from a file, the endless
// scroll in pixels (a pass ends on the picture it began with, the intro pause holds it once),
// and the windows without file, time or font size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tfile.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/ttextgraphic.h"
#include "game/ui/tcredits.h"
#include "tests/support/fontsupport.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The window writes headercolor = { 1, 0, 0.5, 1 } as two hex digits for each component, in the
// order given: ff, 00, 7f, ff. The 0.5 becomes 7f because 127.5 is cut down to 127, not rounded
// up.
const TString kHeader = "ff007fff";
const std::string kOpen = "<font color='ff007fff'>";

TEST(CreditsLineTest, LinesAreCleanedAndTheirHeadersMarkedUp)
{
    struct Case {
        const char* line;
        std::string row;
    };
    // The two ends are trimmed by different rules. Spaces and tabs go from both, but a carriage
    // return or a byte order mark goes only from the end: "\r inner \r" keeps its first \r. A
    // bracket is replaced where it stands, so an unclosed "[" leaves its font tag open. The two
    // bytes of the final é must survive the trimming.
    const Case cases[] = {
        {"", "\n"},
        {"  Role \t", "Role\n"},
        {"\tName\r", "Name\n"},
        {"Name \v\f\r\n", "Name\n"},
        {"[Music]", kOpen + "Music</font>\n"},
        {"Sound [and] music", "Sound " + kOpen + "and</font> music\n"},
        {"an [open bracket", "an " + kOpen + "open bracket\n"},
        {"x\xEF\xBB\xBF \xEF\xBB\xBF", "x\n"},
        {"\xEF\xBB\xBFy", "\xEF\xBB\xBFy\n"},
        {"caf\xC3\xA9  ", "caf\xC3\xA9\n"},
        {" <b>bold</b>", "<b>bold</b>\n"},
        {"\r inner \r", "\r inner\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(TCredits::FormatLine(c.line, kHeader).View()), c.row) << c.line;
}

TEST(CreditsLineTest, TheFirstBarSplitsALineIntoTheTwoColumns)
{
    struct Case {
        const char* line;
        const char* left;
        const char* right;
        const char* centre;
    };
    // Each line adds one row to all three columns, empty where it has no text, which keeps the
    // columns level with each other. Only the first bar splits, so "Art|Bo | Cy|" leaves "Bo |
    // Cy|" whole on the right, and a lone "|" still takes up a row.
    const Case cases[] = {
        {"Producer | Ann", "Producer\n", "Ann\n", "\n"},
        {"Art|Bo | Cy|", "Art\n", "Bo | Cy|\n", "\n"},
        {"|", "\n", "\n", "\n"},
        {"[Thanks]", "\n", "\n", "<font color='ff007fff'>Thanks</font>\n"},
    };
    for (const Case& c : cases) {
        // Fresh columns for each case, so the expected text holds the rows of one line only.
        TCreditsColumns columns;
        TCredits::AddLine(c.line, kHeader, columns);
        EXPECT_EQ(std::string(columns.mLeft.View()), c.left) << c.line;
        EXPECT_EQ(std::string(columns.mRight.View()), c.right) << c.line;
        EXPECT_EQ(std::string(columns.mCentre.View()), c.centre) << c.line;
    }
}

class CreditsTest : public TGameDrawTest {
protected:
    void SetUp() override
    {
        TGameDrawTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"CreditsWindow"});
        // The font must be in the folder before the scan below, or the registry has no
        // 'fonts/default' to offer.
        WriteAsset("fonts/default.ttf", SampleFontBytes("default.ttf"));
        mFonts = std::make_unique<TFontRegistry>();
        mFonts->ScanFontFolder();
    }
    void TearDown() override
    {
        // The base goes first and the registry last, so the fonts outlive the base's teardown.
        TGameDrawTest::TearDown();
        mFonts.reset();
    }
    // The keys are pasted in after the height, so a non-empty string has to begin with a comma.
    // The height of 300 decides how many empty rows follow the entries.
    TCredits* Make(const std::string& keys)
    {
        return static_cast<TCredits*>(
            MakeWindow("CreditsWindow { name = 'credits', x = 0, y = 0, w = 400, h = 300" + keys + " }", "credits"));
    }
    void Destroy(TWindow* window)
    {
        // The window is first handed over for destruction and then really removed, so the next
        // Make can use the name 'credits' again.
        mManager->SafeDestroyWindow(window);
        mManager->DestroyPendingWindows();
    }
    static std::string Text(const TCredits* credits, TCredits::TColumn column)
    {
        const TTextGraphic* graphic = credits->GetColumn(column);
        // A missing column gives a text of its own, so a comparison fails with a readable message
        // instead of following a null pointer.
        return graphic != nullptr ? std::string(graphic->GetText().View()) : "(none)";
    }

    std::unique_ptr<TFontRegistry> mFonts;
};

TEST_F(CreditsTest, TheFileBecomesThreeColumnsOfTwoCopiesWithAWindowOfEmptyRows)
{
    if (SampleFontBytes("default.ttf").empty())
        GTEST_SKIP() << "no sample font";
    // The three lines end in \r\n, in \n and in nothing, so the last entry must count without a
    // line break.
    WriteAsset("credits.txt", "Producer | Ann\r\n[Music]\nlast line");
    TCredits* credits = Make(", font = 'fonts/default', file = 'credits.txt', fontsize = 20, columnwidth = 150, "
                             "headercolor = { 1, 0, 0.5, 1 }");
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->GetHeaderColour(), kHeader);
    // 300 / 20 = 15 empty rows after the last entry.
    const std::string rows(15, '\n');
    // One copy has 19 rows: an empty one on top, three for the file's lines and 15 after them. The
    // left column is empty beside the two centred lines, as the centre is beside "Producer | Ann".
    const std::string left = "\nProducer\n\n\n" + rows;
    const std::string right = "\nAnn\n\n\n" + rows;
    const std::string centre = "\n\n" + kOpen + "Music</font>\nlast line\n" + rows;
    EXPECT_EQ(Text(credits, TCredits::kLeftColumn), left + left);
    EXPECT_EQ(Text(credits, TCredits::kRightColumn), right + right);
    EXPECT_EQ(Text(credits, TCredits::kCentreColumn), centre + centre);
    // One copy: the 19 rows of 20-pixel lines, or so.
    EXPECT_GT(credits->GetScrollDistance(), 19 * 18);
    // The distance is the height of one copy, not of the doubled text. The bounds, 342 and 570
    // pixels, leave room for a font whose lines are not exactly 20 pixels high.
    EXPECT_LT(credits->GetScrollDistance(), 19 * 30);
}

TEST_F(CreditsTest, APassEndsOnThePictureItBeganWith)
{
    if (SampleFontBytes("default.ttf").empty())
        GTEST_SKIP() << "no sample font";
    std::string file;
    for (int i = 0; i < 12; ++i)
        file += "Role " + std::to_string(i) + " | Name " + std::to_string(i) + "\n[Header " + std::to_string(i) + "]\n";
    WriteAsset("credits.txt", file);
    ASSERT_NE(Make(", font = 'fonts/default', file = 'credits.txt', fontsize = 20, columnwidth = 150, columngap = 20, "
                   "time = 8000"),
              nullptr);
    // This first drawing starts the scroll's clock, so the advances below count from here: 3000 is
    // inside the first pass, 8000 is its end and 11000 is 3000 into the second.
    const std::vector<uint32_t> start = DrawFrame();
    int lit = 0;
    for (uint32_t pixel : start)
        lit += (pixel & 0xFFFFFF) != 0 ? 1 : 0;
    // Two black frames would also be equal, so the text must be seen before the comparisons mean
    // anything.
    EXPECT_GT(lit, 500);
    mClock.Advance(3000);
    const std::vector<uint32_t> midway = DrawFrame();
    EXPECT_NE(midway, start);
    mClock.Advance(5000);
    EXPECT_EQ(DrawFrame(), start);
    mClock.Advance(3000);
    EXPECT_EQ(DrawFrame(), midway);
}

TEST_F(CreditsTest, TheIntroPauseHoldsTheFirstPictureOnce)
{
    if (SampleFontBytes("default.ttf").empty())
        GTEST_SKIP() << "no sample font";
    WriteAsset("credits.txt", "A | B\nC\nD | E\nF\n");
    TCredits* credits = Make(", font = 'fonts/default', file = 'credits.txt', fontsize = 20, columnwidth = 150, time = "
                             "4000, intropause = 2000");
    ASSERT_NE(credits, nullptr);
    // The clock starts at the first drawing, however long the window waited.
    mClock.Advance(5000);
    const std::vector<uint32_t> start = DrawFrame();
    // 1990 ms is still inside the pause of 2000. The next 1000 lead to 2990, which is 990 ms into
    // the scroll.
    mClock.Advance(1990);
    EXPECT_EQ(DrawFrame(), start);
    mClock.Advance(1000);
    EXPECT_NE(DrawFrame(), start);
    // A pass later the pause is not held again: 2 s into the next pass it scrolls.
    EXPECT_EQ(credits->GetScrollAt(2000), 0.0);
    // After 8000 ms the scroll has run for 6000, a pass and a half. Were the pause part of every
    // pass, each would last 6000 and this moment would be the end of the second pause, with a
    // scroll of 0.
    EXPECT_GT(credits->GetScrollAt(2000 + 4000 + 2000), 0.0);
}

TEST_F(CreditsTest, TheScrollProductDoesNotWrapForLongCredits)
{
    std::string file;
    for (int i = 0; i < 3000; ++i)
        file += "Line\n";
    WriteAsset("credits.txt", file);
    TCredits* credits = Make(", font = 'fonts/default', file = 'credits.txt', fontsize = 20, time = 600000");
    ASSERT_NE(credits, nullptr);
    // 14317 x 300000 is 4295100000, just over 2^32 = 4294967296; one pixel less would stay below
    // it.
    ASSERT_GT(credits->GetScrollDistance(), 14317);
    // distance x elapsed is beyond 2^32 here; the scroll still runs linearly.
    const double atHalf = credits->GetScrollAt(300000);
    EXPECT_NEAR(atHalf, credits->GetScrollDistance() / 2.0, 1.0);
    // One millisecond before the end of the pass the scroll has not yet gone back to the start.
    EXPECT_GT(credits->GetScrollAt(599999), atHalf);
}

TEST_F(CreditsTest, WithoutFileTimeOrFontSizeTheWindowDrawsWithoutFault)
{
    // The capture has to exist before the window is made, since the message comes while its file
    // is read.
    TLogCapture log;
    TCredits* missing = Make(", file = 'nowhere.txt', fontsize = 20, time = 1000");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(log.Matching("[TCredits::Init] The credits file \"nowhere.txt\"").size(), 1u);
    // Without entries a copy is the empty top row and the 15 rows of the window's height, 16 in
    // all, and the text holds two copies.
    EXPECT_EQ(Text(missing, TCredits::kCentreColumn), std::string(2 * 16, '\n'));
    DrawFrame();
    Destroy(missing);

    WriteAsset("credits.txt", "A | B\nC\n");
    // A pass of no length has no speed to work out, so the text stands still at 0.
    TCredits* still = Make(", font = 'fonts/default', file = 'credits.txt', fontsize = 20, time = 0");
    const std::vector<uint32_t> first = DrawFrame();
    mClock.Advance(1500);
    EXPECT_EQ(DrawFrame(), first);
    EXPECT_EQ(still->GetScrollAt(1500), 0.0);
    Destroy(still);

    // The file exists here, so the size alone is why there are no columns: neither 0 nor -4 can
    // divide the height into rows.
    for (const char* size : {"0", "-4"}) {
        TCredits* empty = Make(std::string(", file = 'credits.txt', time = 1000, fontsize = ") + size);
        EXPECT_EQ(empty->GetColumn(TCredits::kLeftColumn), nullptr);
        EXPECT_EQ(empty->GetColumn(TCredits::kCentreColumn), nullptr);
        DrawFrame();
        Destroy(empty);
    }
}

} // namespace
