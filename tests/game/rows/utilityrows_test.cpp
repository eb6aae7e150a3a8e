// The game window's utility rows: the screenshot on the software device into a temporary
// desktop, the file copy, the progress bar, HUD sizes, image scrolling and the progress queries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/foundation/tpath.h"
#include "core/render/timagecodecs.h"
#include "core/render/trenderer.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/rows/utilityrows.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tprogress.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Two plain pictures of different sizes, red at 40 by 20 and blue at 8 by 6, let a size or a pixel
// tell which one a row used. The game window in mGame is made anew for each test, and windows
// placed under it are found by name from it.
class UtilityRowsTest : public WispTest::TGameDrawTest {
protected:
    // The base comes first, since mManager and mFiles are used right after it. The window types
    // are registered before a script can name them, and SetRoots comes last because WriteImage
    // would undo its folders.
    void SetUp() override
    {
        WispTest::TGameDrawTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "Progress"});
        WriteImage("images/red.png", 40, 20, std::vector<uint32_t>(40 * 20, kRed));
        WriteImage("images/blue.png", 8, 6, std::vector<uint32_t>(8 * 6, kBlue));
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        SetRoots();
    }
    void TearDown() override
    {
        WispTest::TGameDrawTest::TearDown();
        ShutdownGameSingletons();
    }
    // A temporary desktop; each asset written resets the file layer, so after them.
    void SetRoots()
    {
        std::filesystem::create_directories(mFiles.Path("desktop"));
        SetFileFolders(mFiles.Path("user").c_str(), "", mFiles.Path("desktop").c_str(), "", "");
        SetPlatformStateExists(true);
    }
    std::string Desktop(const std::string& name) { return mFiles.Path("desktop/" + name); }
    // Binary mode keeps line ends as they are on disk. A missing file reads as an empty string, so
    // a test that expects an empty file has to check separately that the file exists.
    static std::string Bytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    // The fields become the body of a MakeDialog call run with mGame as the parent, which is why
    // mGame->FindByName finds the result.
    void Place(const std::string& fields)
    {
        mManager->RunScriptWithParent(mGame, ("MakeDialog { " + fields + " }").c_str());
    }

    TGame* mGame = nullptr;
};

TEST_F(UtilityRowsTest, TheScreenshotHoldsTheScreensPixelsAsPngOrJpg)
{
    Place("GameItem { name = 'red', image = 'images/red.png', x = 100, y = 50 }");
    // The picture is loaded by hand, so that the single frame drawn next already shows it. The
    // item covers x 100 to 139 and y 50 to 69, so the point 110, 60 lies inside it.
    AsGameItem(mGame->FindByName("red"))->LoadImage();
    const std::vector<uint32_t> screen = DrawFrame();
    ASSERT_EQ(At(screen, 110, 60), kRed);

    struct Case {
        const char* argument;
        const char* file;
        bool png;
    };
    // Each unnamed one is kept beside the last, under the next free number.
    const Case cases[] = {{"''", "screenshot_1.jpg", false},
                          {"'desktop:shot.png'", "shot.png", true},
                          {"''", "screenshot_2.jpg", false}};
    // The cases share one desktop and depend on their order: the third gets the number 2 only
    // because the first left screenshot_1.jpg there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Eval(std::string("GetScreenShot(") + c.argument + ")"), "");
        ASSERT_TRUE(std::filesystem::exists(Desktop(c.file)));
        TDecodedImage image;
        const TString name = TString("desktop:") + c.file;
        ASSERT_TRUE(c.png ? LoadPngImage(name, image) : LoadJpegImage(name, image));
        ASSERT_EQ(image.mWidth, 1024);
        ASSERT_EQ(image.mHeight, 768);
        // PNG is lossless and has to match exactly, while JPEG may shift each colour a little.
        const int tolerance = c.png ? 0 : 24;
        // The first two points lie on the red item and the last two outside it, so a shifted or
        // flipped picture would show. The picture is one row after another: 110, 60 is pixel 60 *
        // 1024 + 110 = 61550.
        for (const auto& [x, y] : {std::pair{110, 60}, {130, 65}, {500, 400}, {90, 45}})
            EXPECT_TRUE(WispTest::NearColour(image.mPixels[static_cast<size_t>(y) * 1024 + x], At(screen, x, y),
                                             tolerance))
                << x << ", " << y;
        ASSERT_NE(mGame->GetScreenshotTexture(), nullptr);
        EXPECT_EQ(mGame->GetScreenshotTexture()->GetWidth(), 1024);
    }
}

TEST_F(UtilityRowsTest, AScreenshotInsideADrawWritesNothingAndKeepsTheOldTexture)
{
    TRenderer* renderer = TRenderer::Instance();
    // The draw is opened by hand so that the screenshot is asked for in the middle of it. The
    // function is called directly rather than through its Lua row because the test needs its
    // result.
    ASSERT_TRUE(renderer->BeginDraw());
    WispTest::TLogCapture log;
    EXPECT_FALSE(TakeGameScreenshot(*mGame, "desktop:inside.png"));
    renderer->EndDraw();
    EXPECT_FALSE(std::filesystem::exists(Desktop("inside.png")));
    EXPECT_EQ(mGame->GetScreenshotTexture(), nullptr);
    EXPECT_TRUE(log.Contains("[TGame::GetScreenShot] desktop:inside.png"));
}

TEST_F(UtilityRowsTest, CopyPFileCopiesWholeFilesOnly)
{
    WriteAsset("notes/empty.txt", "");
    WriteAsset("notes/full.txt", "lantern");
    // Each stream is a temporary that closes at the end of its statement, so the text is on disk
    // before any copy starts.
    std::ofstream(Desktop("kept.txt")) << "kept";
    std::ofstream(Desktop("emptied.txt")) << "old";
    // WriteAsset has reset the file layer since SetUp, so the desktop folder has to be set again
    // before 'desktop:' names are used.
    SetRoots();
    // The three copies differ in their source. A missing one leaves the old target as it was, an
    // empty one still replaces the old text with nothing, and a full one also creates the folder
    // "deep" on the way.
    EXPECT_EQ(Eval("CopyPFile('notes/missing.txt', 'desktop:kept.txt')"), "");
    EXPECT_EQ(Bytes(Desktop("kept.txt")), "kept");
    EXPECT_EQ(Eval("CopyPFile('notes/empty.txt', 'desktop:emptied.txt')"), "");
    EXPECT_TRUE(std::filesystem::exists(Desktop("emptied.txt")));
    EXPECT_EQ(Bytes(Desktop("emptied.txt")), "");
    EXPECT_EQ(Eval("CopyPFile('notes/full.txt', 'desktop:deep/copy.txt')"), "");
    EXPECT_EQ(Bytes(Desktop("deep/copy.txt")), "lantern");
}

TEST_F(UtilityRowsTest, ProgressHudSizeScrollingAndQueries)
{
    Place("Progress { name = 'bar', x = 0, y = 0, w = 200, h = 20 }");
    Place("GameItem { name = 'hud', image = 'images/red.png', hudimage = 'images/blue.png', x = 10, y = 10 }");
    DrawFrame();
    // A new bar and a missing one both answer 0, so the changes below are read from the window
    // itself.
    EXPECT_EQ(Eval("return GetGameProgress('bar'), GetGameProgress('none')"), "0 0");
    // Values are held to the range 0 to 1: 2 becomes 1 and, further down, -3 becomes 0.
    EXPECT_EQ(Eval("SetProgress('bar', 2)"), "");
    auto* bar = static_cast<TProgress*>(mGame->FindByName("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetProgress(), 1.0f);
    EXPECT_EQ(Eval("SetProgress('bar', -3)"), "");
    EXPECT_EQ(bar->GetProgress(), 0.0f);
    // Another class or no window: nothing, and the neutral answers.
    EXPECT_EQ(Eval("SetProgress('hud', 0.5) return GetHudWidth('hud'), GetHudHeight('hud'), GetHudWidth('bar'), "
                   "GetHudHeight('none')"),
              "8 6 0 0");
    // The second call names a progress bar, which has no image to scroll, and has to pass without
    // an error.
    EXPECT_EQ(Eval("ScrollMapping('hud', 0.25, -0.5) ScrollMapping('bar', 1, 1)"), "");
    auto* item = AsGameItem(mGame->FindByName("hud"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetMapOffset().x, 0.25f);
    EXPECT_EQ(item->GetMapOffset().y, -0.5f);
    // Two calls but one value expected: Start3DAnimation adds nothing to the answer.
    EXPECT_EQ(Eval("return GetLoadingProgress(), Start3DAnimation('a', 'b', 1)"), "1");
}

} // namespace
