// Windows wholly under an opaque picture drawn after them are left out of the frame: the frame is
// the same pixel for pixel as when every window draws, the windows under the cover are not drawn
// and their animations go on; a cover that is not sure to hide them (half transparent, a texel
// below full alpha, turned, short of the screen, in a fading scene) leaves them drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gui/tscreen.h"
#include "core/gui/twindow.h"
#include "core/gui/twindowcover.h"
#include "core/gui/twindowmanager.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// Counts its draws and its animation steps.
class TCountingWindow : public TWindow {
public:
    static TWindow* Create() { return new TCountingWindow(); }
    void Draw() override { ++mDraws; }
    bool Animate() override
    {
        ++mSteps;
        return true;
    }

    int mDraws = 0;
    int mSteps = 0;
};

// A picture of the size whose colours change across it, at full alpha.
std::vector<uint32_t> Gradient(int width, int height)
{
    std::vector<uint32_t> argb(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            argb[static_cast<size_t>(y) * width + x] = 0xFF000000u | static_cast<uint32_t>(x * 255 / width) << 16 |
                static_cast<uint32_t>(y * 255 / height) << 8 | 0x30u;
    return argb;
}

class CoveredWindowsTest : public WispTest::TGameDrawTest {
protected:
    void SetUp() override
    {
        WispTest::TGameDrawTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem"});
        mManager->RegisterWindowType("CountingWindow", &TCountingWindow::Create);
        WriteImage("images/cover.png", 1024, 768, Gradient(1024, 768));
        std::vector<uint32_t> glass = Gradient(1024, 768);
        glass[500 * 1024 + 700] &= 0xFEFFFFFFu;
        WriteImage("images/glass.png", 1024, 768, glass);
        WriteImage("images/back.png", 1024, 768, std::vector<uint32_t>(1024 * 768, 0xFF203040u));
        WriteImage("images/red.png", 40, 20, std::vector<uint32_t>(40 * 20, 0xFFFF0000u));
        mGame = MakeGame(", image = 'images/back.png'");
        ASSERT_NE(mGame, nullptr);
    }
    void TearDown() override
    {
        SetCoveredWindowsSkipped(true);
        WispTest::TGameDrawTest::TearDown();
        ShutdownGameSingletons();
    }

    // A scene of the fields under the game window: an item and a counting window, then the cover
    // made of its fields, then an item over the cover.
    void MakeScene(const std::string& sceneFields, const std::string& coverFields)
    {
        TWindow* scene = MakeDialogUnder(
            mGame,
            "GameItem { name = 'scene'; " + sceneFields +
                " GameItem { name = 'under'; x = 100; y = 100; w = 40; h = 20; image = 'images/red.png' },"
                " CountingWindow { name = 'counter'; x = 300; y = 300; w = 50; h = 50 },"
                " GameItem { name = 'cover'; " +
                coverFields +
                " },"
                " GameItem { name = 'over'; x = 600; y = 400; w = 40; h = 20; image = 'images/red.png' } }");
        ASSERT_NE(scene, nullptr);
        mCounter = static_cast<TCountingWindow*>(mScreen->FindByName("counter"));
        ASSERT_NE(mCounter, nullptr);
        // The items take their pictures at their first draw.
        DrawFrame();
    }

    // The frame drawn with and without leaving covered windows out must be the same; the draws
    // of the counting window in the first.
    int DrawsWhenSkipping()
    {
        SetCoveredWindowsSkipped(false);
        const std::vector<uint32_t> all = DrawFrame();
        SetCoveredWindowsSkipped(true);
        const int before = mCounter->mDraws;
        const std::vector<uint32_t> skipped = DrawFrame();
        EXPECT_TRUE(all == skipped) << "the frame changed";
        return mCounter->mDraws - before;
    }

    TGame* mGame = nullptr;
    TCountingWindow* mCounter = nullptr;
};

constexpr const char* kWholeScreen = "x = 0; y = 0; w = 1024; h = 768;";
constexpr const char* kCover = "x = 0; y = 0; w = 1024; h = 768; image = 'images/cover.png'";

TEST_F(CoveredWindowsTest, WindowsUnderAnOpaquePictureAreLeftOutAndTheFrameStaysTheSame)
{
    MakeScene(kWholeScreen, kCover);
    EXPECT_EQ(DrawsWhenSkipping(), 0);
    // Uncovered, the window draws again.
    mScreen->FindByName("cover")->ModifyFlags(TWindow::kFlagVisible, false);
    EXPECT_EQ(DrawsWhenSkipping(), 1);
}

TEST_F(CoveredWindowsTest, CoveredWindowsAnimateOn)
{
    MakeScene(kWholeScreen, kCover);
    mCounter->StartAnimation(20);
    const int steps = mCounter->mSteps;
    const int draws = mCounter->mDraws;
    for (int i = 0; i < 10; ++i) {
        Frame();
        DrawFrame();
    }
    EXPECT_EQ(mCounter->mDraws, draws);
    EXPECT_GE(mCounter->mSteps - steps, 9);
}

TEST_F(CoveredWindowsTest, ACoverThatMayShowWhatIsUnderItLeavesItDrawn)
{
    const struct {
        const char* mName;
        const char* mScene;
        const char* mCover;
    } cases[] = {
        {"half transparent", kWholeScreen, "x = 0; y = 0; w = 1024; h = 768; image = 'images/cover.png'; alpha = 0.5"},
        {"a texel below full alpha", kWholeScreen, "x = 0; y = 0; w = 1024; h = 768; image = 'images/glass.png'"},
        {"turned", kWholeScreen, "x = 0; y = 0; w = 1024; h = 768; image = 'images/cover.png'; angle = 1"},
        {"short of the screen", kWholeScreen, "x = 1; y = 0; w = 1023; h = 768; image = 'images/cover.png'"},
        {"in a fading scene", "x = 0; y = 0; w = 1024; h = 768; alpha = 0.99;", kCover},
        {"in a scene short of the screen", "x = 0; y = 0; w = 1024; h = 767;", kCover},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        MakeScene(c.mScene, c.mCover);
        EXPECT_EQ(DrawsWhenSkipping(), 1);
        mManager->SafeDestroyWindow(mScreen->FindByName("scene"));
        mManager->DestroyPendingWindows();
    }
}

} // namespace
