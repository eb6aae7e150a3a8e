// The walkthrough on the square as the chapter opens: the opening, the square's items in their
// states and places, the clouds, the moth, the signboard, the padlock and the sounds.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "core/app/tapplication.h"
#include "core/app/tgamehooks.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tsoundinstance.h"
#include "core/render/tdx9view.h"
#include "core/render/timagecodecs.h"
#include "game/app/gamemain.h"
#include "game/core/gamescenes.h"
#include "game/anim/tanilua.h"
#include "game/ui/tsettings.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/core/windowtreesave.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "game/minigames/tphysicsfield.h"
#include "game/minigames/tsky.h"
#include "game/minigames/twater.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tispywindow.h"
#include "game/tools/tsplineeditor.h"
#include "game/tools/twindow3deditor.h"
#include "game/ui/texwidgets.h"
#include "platform/win32/win32_shell.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tlockscreen.h"
#include "game/ui/tsoundcontoller.h"
#include "game/ui/ttheoramoviewindow.h"
#include "game/base/twindowrgba.h"
#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rastersupport.h"

#include "tests/support/walkthroughsupport.h"

using namespace LF50;
using namespace WispTest;

TEST_F(WalkthroughTest, NewGameOpensTheVillageSquareOnTheGameClock)
{
    TGameScript display;
    ASSERT_TRUE(Start(display));
    // From here the engine's time moves only by hand.
    mClock = std::make_unique<TManualClock>(GetElapsedTime());
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));

    // The first menu, built by the main-loop script.
    ASSERT_TRUE(FramesUntilTheMenu()) << "no first menu";
    EXPECT_EQ(GetGame(), nullptr);
    EXPECT_FALSE(ShowsColour(kLitWindow.mX, kLitWindow.mY, kLitWindow.mColour)) << "the square before New game";

    // "New game" builds the chapter's game window from its level script.
    ASSERT_TRUE(NewGame());
    TWindow* field = Find("GameField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field, GetGame());
    EXPECT_NE(Find("welcome"), nullptr);
    EXPECT_FALSE(gScreenMouseCaptured) << "the chapter opens the game to clicks";
    // The debug window lies over the scenes; the developer tools are not placed for a player.
    EXPECT_NE(Find("DebugWindow"), nullptr);
    EXPECT_EQ(Find("quadeditor"), nullptr);
    EXPECT_EQ(TraceLinesReading("Developer tools placed"), 0);

    // The square is drawn: a lit window of a house front, the moon, the cobbles; the chapter's
    // tasks are listed.
    Frame();
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}));

    // Play time follows the game clock: one second of frames adds one second.
    Frame();
    const double before = LuaNumber("GameTotalTime");
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_NEAR(LuaNumber("GameTotalTime") - before, 1.0, 0.021);

    // A click on the well's water drops a ring there: a second later it has lifted a vertex.
    auto* water = dynamic_cast<TWater*>(Find("wellwater"));
    ASSERT_NE(water, nullptr);
    PushButton(SDL_BUTTON_LEFT, true, 512, 530);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, 512, 530);
    ASSERT_EQ(water->GetSourceCount(), 1);
    for (int i = 0; i < 50; ++i)
        Frame();
    int lifted = 0;
    for (int32_t i = 0; i < water->GetVertexCount(); ++i)
        lifted += water->GetVertices()[i].y != water->GetBasePositions()[i].y ? 1 : 0;
    EXPECT_GT(lifted, 0);

    // Deactivated, the game stands still; reactivated it goes on from there.
    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));
    const double paused = LuaNumber("GameTotalTime");
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_EQ(LuaNumber("GameTotalTime"), paused);
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_NEAR(LuaNumber("GameTotalTime") - paused, 0.2, 0.021);

    // Closing the window asks quitverify.lua, which lets the player go: the program ends.
    EXPECT_TRUE(CloseAndEnd());
}

// The chapter's opening runs as a scripted action on the game thread's global list (the level
// starts it with StartGlobalAction), on the hand-moved clock: the title card stands for two
// seconds and fades out over the third, then the welcome line fades in over the fourth (what they
// show is checked by TheTitleCardFadesOutAndTheWelcomeLineFadesIn).
TEST_F(WalkthroughTest, TheChapterOpeningRunsItsStepsInOrder)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TBaseDialog* card = AsBaseDialog(Find("titlecard"));
    TBaseDialog* band = AsBaseDialog(Find("welcomeband"));
    ASSERT_TRUE(card != nullptr && band != nullptr);

    TAniList& anis = GetGame()->GetGameThread()->GetGlobalAnis();
    ASSERT_EQ(anis.GetCount(), 1) << "the opening alone";
    Frame();
    const double begun = LuaNumber("GameTotalTime");
    EXPECT_FLOAT_EQ(card->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(band->GetAlpha(), 0.0f);

    // The card fades first; the line waits for it.
    ASSERT_TRUE(FramesUntil([&] { return card->GetAlpha() < 1.0f; }, 200)) << "the card never fades";
    EXPECT_NEAR(LuaNumber("GameTotalTime") - begun, 2.0, 0.05);
    EXPECT_FLOAT_EQ(band->GetAlpha(), 0.0f) << "the line before the card has gone";
    ASSERT_TRUE(FramesUntil([&] { return card->GetAlpha() <= 0.0f; }, 100)) << "the card stays";
    EXPECT_NEAR(LuaNumber("GameTotalTime") - begun, 3.0, 0.05);
    EXPECT_LT(band->GetAlpha(), 0.1f);

    ASSERT_TRUE(FramesUntil([&] { return anis.GetCount() == 0; }, 100)) << "the opening never ends";
    EXPECT_NEAR(LuaNumber("GameTotalTime") - begun, 4.0, 0.05);
    EXPECT_NEAR(band->GetAlpha(), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(card->GetAlpha(), 0.0f);
}

// The square's items stand in their states once the chapter is built; the cobweb, brushed away by
// a click, swells and fades out over half a second of game time.
TEST_F(WalkthroughTest, TheSquaresItemsStandInTheirStatesAndTheCobwebGoes)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());

    struct Expected {
        const char* mName;
        uint32_t mState;
        bool mVisible;
    };
    const Expected items[] = {
        {"oilcan", itAvailable, true},
        {"lantern", itAvailable, true},
        {"lantern_lit", itDisabled, false},
        // A trigger with a click script gives up the per-pixel test.
        {"cellardoor", itAvailable | itTrigger | itNoPixelMap, true},
        {"cobweb", itAvailable, true},
        // So does a frame animation.
        {"bucket", itAvailable | itNoPixelMap, true},
    };
    for (const Expected& expected : items) {
        TGameItem* item = AsGameItem(Find(expected.mName));
        ASSERT_NE(item, nullptr) << expected.mName;
        EXPECT_EQ(item->GetState(), expected.mState) << expected.mName;
        EXPECT_EQ(item->HasFlags(TWindow::kFlagVisible), expected.mVisible) << expected.mName;
        EXPECT_EQ(item->GetParent(), Find("village")) << expected.mName;
    }
    EXPECT_TRUE(AsGameItem(Find("cellardoor"))->HasClickScript());
    EXPECT_EQ(RunLua("return IsItemState('lantern_lit', 0x800)"), "true");

    TGameItem* cobweb = AsGameItem(Find("cobweb"));
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    Click(cobweb);
    EXPECT_EQ(RunLua("return IsItemState('cobweb', 0x20)"), "true");
    for (int i = 0; i < 19; ++i)
        Frame();
    EXPECT_TRUE(cobweb->HasFlags(TWindow::kFlagVisible)) << "0.4 s: still fading";
    EXPECT_LT(cobweb->GetAlpha(), 0.5f);
    EXPECT_GT(cobweb->GetRect().GetWidth(), 96) << "swollen";
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(cobweb->HasFlags(TWindow::kFlagVisible)) << "0.6 s: gone";
    EXPECT_EQ(RunLua("return IsItemState('cobweb', 0x20)"), "false");
    EXPECT_EQ(cobweb->GetRect().GetWidth(), 96);
    EXPECT_FLOAT_EQ(cobweb->GetAlpha(), 1.0f);
    EXPECT_TRUE(AsGameItem(Find("oilcan"))->HasFlags(TWindow::kFlagVisible)) << "the others stay";
}

// Thin clouds drift over the square on the game clock, parted around the moon.
TEST_F(WalkthroughTest, CloudsDriftOverTheSquareAndTheMoonShowsThroughTheirHole)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    auto* sky = dynamic_cast<TSky*>(Find("sky"));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetRect(), TRect(0, 0, 1024, 192));
    EXPECT_EQ(sky->GetVertexCount(), 65 * 13);
    Frame();
    const TRect clouds(0, 0, 700, 160);
    const std::vector<uint32_t> before = Pixels(clouds);
    EXPECT_TRUE(ShowsColour(819, 109, 0xFFF5F0D1)) << "the moon behind the clouds";
    // Ten seconds move them a tenth of their width.
    const float offset = sky->GetOffsetX();
    for (int i = 0; i < 500; ++i)
        Frame();
    EXPECT_NEAR(sky->GetOffsetX() - offset, 0.1f, 0.002f);
    EXPECT_NE(Pixels(clouds), before) << "the clouds did not drift";
    EXPECT_TRUE(ShowsColour(819, 109, 0xFFF5F0D1)) << "the moon after the drift";
    EXPECT_EQ(RunLua("return GetSkyAlpha('sky')"), "1");
}

// The square's frame leaves out the sky's faded cells over clear texels and takes the device's
// fast paths; drawn again with every cell through the device's one-pixel-at-a-time reference path
// at the same moment of the game, it is the same pixel for pixel, at two moments of the drift.
TEST_F(WalkthroughTest, TheSquaresFrameIsTheSameWithEveryCloudCellDrawnByTheReferencePath)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
    const TRect screen(0, 0, 1024, 768);
    for (int moment = 0; moment < 2; ++moment) {
        for (int i = 0; i < 150; ++i)
            Frame();
        // Frames that move no clock draw the same moment.
        Frame(0);
        const std::vector<uint32_t> fast = Pixels(screen);
        TSky::SetClearCellsSkipped(false);
        WispD3D9UseReferencePath(device, true);
        Frame(0);
        const std::vector<uint32_t> reference = Pixels(screen);
        WispD3D9UseReferencePath(device, false);
        TSky::SetClearCellsSkipped(true);
        SCOPED_TRACE(moment);
        ExpectClosePixels(fast, reference, 1024, 0);
        // The moment itself is still: a third frame draws it the same way again.
        Frame(0);
        EXPECT_EQ(Pixels(screen), fast);
    }
}

// Clicks that nothing uses are counted; the fifth shows the padlock on the last click for two
// seconds, then it fades out over half a second. Clicks on the square's items still reach the
// count: the items take no clicks yet.
TEST_F(WalkthroughTest, FiveClicksOnEmptyGroundShowThePadlockForTwoAndAHalfSeconds)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TLockScreen* lock = FindLockScreen();
    ASSERT_NE(lock, nullptr);
    const auto clickAt = [this](int x, int y) {
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    };
    // The square's first frame: the one the switch held is the menu's.
    ASSERT_TRUE(FramesUntil([] { return !TWindowManager::Instance()->IsHoldingFrame(); }));
    Frame();
    const uint32_t ground = BackBufferPixel(900, 660);
    for (int i = 0; i < 4; ++i)
        clickAt(100 + 20 * i, 700);
    EXPECT_EQ(lock->GetClickCount(), 4);
    EXPECT_FALSE(lock->IsShown());
    clickAt(900, 650);
    ASSERT_TRUE(lock->IsShown());
    // The padlock's body lies just below its centre, on the click.
    const uint32_t padlock = BackBufferPixel(900, 660);
    EXPECT_GT(static_cast<int>(padlock >> 16 & 0xFF), 200) << std::hex << padlock;
    EXPECT_LT(static_cast<int>(padlock & 0xFF), 130) << std::hex << padlock;
    // While it shows, clicks are swallowed and not counted.
    const float shownFor = lock->GetTimeShown();
    for (int i = 0; i < 5; ++i)
        clickAt(300, 700);
    EXPECT_EQ(lock->GetClickCount(), 0);
    EXPECT_GT(lock->GetTimeShown(), shownFor) << "the swallowed clicks showed the padlock anew";
    EXPECT_TRUE(FramesUntil([&] { return !lock->IsShown(); }, 200));
    EXPECT_NEAR(lock->GetTimeShown(), 2.5f, 0.05f);
    Frame();
    EXPECT_EQ(BackBufferPixel(900, 660), ground);
    // Counting starts again.
    clickAt(100, 700);
    EXPECT_EQ(lock->GetClickCount(), 1);
}

// The square's items draw at their places: each one's rectangle shows more than the backdrop, and
// the bucket swings, its two blended frames moving on with the game clock.
TEST_F(WalkthroughTest, TheSquaresItemsDrawAtTheirPlaces)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());

    // Once the square stands, each item's rectangle shows more than the backdrop behind it.
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 30));
    Frame();
    TDecodedImage backdrop;
    ASSERT_TRUE(LoadPngImage(TString("::" WISP_SOURCE_DIR "/assets/images/chapter/square.png"),
                             backdrop));
    for (const char* name : {"oilcan", "lantern", "cellardoor", "cobweb", "bucket"}) {
        TGameItem* item = AsGameItem(Find(name));
        ASSERT_NE(item, nullptr) << name;
        // The bucket hangs over the rippling water: only its lower half is probed.
        TRect rect = item->GetGlobalRect();
        if (std::string(name) == "bucket")
            rect.top = 550;
        const std::vector<uint32_t> shown = Pixels(rect);
        int changed = 0;
        size_t at = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x, ++at) {
                const uint32_t behind = backdrop.mPixels[static_cast<size_t>(y * backdrop.mWidth + x)];
                bool same = true;
                for (int shift = 0; shift < 24; shift += 8)
                    same = same && std::abs(static_cast<int>((shown[at] >> shift) & 0xFF) -
                                            static_cast<int>((behind >> shift) & 0xFF)) <= 8;
                changed += same ? 0 : 1;
            }
        }
        EXPECT_GT(changed * 5, rect.GetWidth() * rect.GetHeight()) << name << " is not drawn";
    }

    TGameItem* bucket = AsGameItem(Find("bucket"));
    ASSERT_NE(bucket->GetSprite(), nullptr);
    const TRect below(560, 550, 624, 584);
    const std::vector<uint32_t> before = Pixels(below);
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_NE(Pixels(below), before) << "the bucket does not swing";
}

// The moth flies its path over the square on the game clock, turning with its heading, and the
// lamp under the well's roof plays its flame.
TEST_F(WalkthroughTest, TheMothFliesItsPathOverTheSquareOnTheGameClock)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TGameItemEx* moth = AsGameItemEx(Find("moth"));
    ASSERT_NE(moth, nullptr);
    EXPECT_TRUE(moth->IsSplineMoving()) << "the square sets the moth off";
    EXPECT_EQ(moth->GetMoveType(), TGameItemEx::kMoveTangent);
    // The shipped path's timing is the editor's: from rest at 60 px/s² over the first segment,
    // then coasting.
    EXPECT_EQ(RunLua("return GetSplineMaxTime('moth')"), "9.6305179595947");

    // One second of game time moves it a second along.
    const float setOff = moth->GetSplineTime();
    EXPECT_LT(setOff, 0.1f) << "the moth set off before the chapter";
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_NEAR(moth->GetSplineTime() - setOff, 1.0f, 0.021f);
    // The moth is where the path says for its time, turned by its heading.
    const std::string here = "local t = {} GetItemSplineState('moth', " + std::to_string(moth->GetSplineTime()) +
        ", t) return string.format('%.1f %.1f', t.x, t.y)";
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.1f %.1f", moth->GetX(), moth->GetY());
    EXPECT_EQ(RunLua(here), expected);
    EXPECT_NE(moth->GetSplineAngle(), 0.0f);
    // At 1 s the first segment has been flown for 30 of its 312.4 path units (60 / 2 · 1²): the
    // point that far along it by arc length.
    const float p[4][2] = {{-40, 180}, {40, 150}, {180, 180}, {260, 230}};
    auto at = [&](float u, int k) {
        const float v = 1 - u;
        return v * v * v * p[0][k] + 3 * u * v * v * p[1][k] + 3 * u * u * v * p[2][k] + u * u * u * p[3][k];
    };
    float walked = 0.0f;
    float u = 0.0f;
    while (walked < 30.0f && u < 1.0f) {
        const float next = u + 0.0001f;
        walked += std::hypot(at(next, 0) - at(u, 0), at(next, 1) - at(u, 1));
        u = next;
    }
    EXPECT_EQ(RunLua("local t = {} GetItemSplineState('moth', 1, t) "
                     "return math.abs(t.x - " + std::to_string(at(u, 0)) + ") < 2 and math.abs(t.y - " +
                     std::to_string(at(u, 1)) + ") < 2"),
              "true");

    // The lamp's flame steps its frames on the game clock.
    TGameItemEx* flame = AsGameItemEx(Find("wellflame"));
    ASSERT_NE(flame, nullptr);
    EXPECT_TRUE(flame->IsFrameMode());
    EXPECT_TRUE(flame->IsFrameAnimationRunning());
    EXPECT_NE(flame->GetPreviousFrame(), -1) << "a second of frames has passed";
}

// The inn's signboard waits folded up until the lantern is lit; then it folds down over the square
// in one second, accelerating from rest: at half a second it has come a quarter of the way, at one
// second it hangs flat on the screen with its picture.
TEST_F(WalkthroughTest, TheSignboardFoldsDownInASecondOnceTheLanternIsLit)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    TWindow* found = Find("signboard");
    ASSERT_TRUE(found != nullptr && found->IsKindOf(TWindow3D::GetClassId()));
    auto* board = static_cast<TWindow3D*>(found);
    const auto folded = [&] {
        return board->GetVertex(TWindow3D::kRD).y == 260.0f && board->GetVertex(TWindow3D::kRD).z == 120.0f;
    };
    EXPECT_TRUE(folded());
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(TakeIntoTheBar("lantern"));
    EXPECT_FALSE(board->IsRunning()) << "the board came down before the lantern burns";
    EXPECT_TRUE(folded());

    // The can picked out of its slot and let go on the lantern's: the lantern lights.
    TGameInventory* inventory = TGameInventory::GetInstance();
    const int32_t slotY = (inventory->GetGlobalRect().top + inventory->GetGlobalRect().bottom) / 2;
    PressAt(CentreOf("oilcan").x, slotY);
    ASSERT_EQ(GetGame()->GetCapturedItem(), Find("oilcan"));
    PressAt(CentreOf("lantern").x, inventory->GetGlobalRect().top - 6);
    ASSERT_TRUE(board->IsRunning()) << "the lit lantern leaves the board up";
    EXPECT_LT(board->GetElapsed(), 0.1f);
    ASSERT_TRUE(FramesUntil([&] { return board->GetElapsed() >= 0.5f - 1e-4f; }, 60));
    const float t = board->GetElapsed();
    EXPECT_NEAR(t, 0.5f, 0.021f);
    // 120 units each way: from rest, 120 t².
    EXPECT_NEAR(board->GetVertex(TWindow3D::kRD).y, 260.0f + 120.0f * t * t, 1e-2);
    EXPECT_NEAR(board->GetVertex(TWindow3D::kLD).z, 120.0f - 120.0f * t * t, 1e-2);
    ASSERT_TRUE(FramesUntil([&] { return !board->IsRunning(); }, 60)) << "still folding";
    EXPECT_EQ(board->GetVertex(TWindow3D::kRD).y, 380.0f);
    EXPECT_EQ(board->GetVertex(TWindow3D::kRD).z, 0.0f);
    Frame();
    EXPECT_TRUE(ShowsPicture("images/chapter/signboard.png", TPoint(280, 260)));
}

// The moth's path read back at two of its points: where the first segment ends (2 s) and where
// the third ends (4.8 s), with its heading there in degrees; a name that is no spline item leaves
// the table as it was.
TEST_F(WalkthroughTest, TheMothsSplineStateAtTwoOfItsPoints)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_NE(AsGameItemEx(Find("moth")), nullptr);
    struct Point {
        float mTime;
        const char* mState;
    };
    // The heading is the knot's handles' direction turned by a half turn, at both points: the
    // handles run (80, 50) through the first point (32 degrees) and straight up the screen
    // through the third (-90 degrees).
    const Point points[] = {{3.227028f, "260.0 230.0 -148.0"}, {5.608603f, "600.0 380.0 -270.0"}};
    for (const Point& point : points) {
        const std::string state = "local t = {} GetItemSplineState('moth', " + std::to_string(point.mTime) +
            ", t) return string.format('%.1f %.1f %.1f', t.x, t.y, t.angle)";
        EXPECT_EQ(RunLua(state), point.mState) << point.mTime;
    }
    EXPECT_EQ(RunLua("local t = {x = 7} return tostring(GetItemSplineState('lantern', 1, t)) .. ' ' .. t.x"),
              "false 7");
}

// The lantern's voice line ducks the square's music for its length and lets it back.
TEST_F(WalkthroughTest, TheLanternsVoiceDucksTheMusic)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    Frame();
    ASSERT_TRUE(TSoundContoller::Exists());
    const TSoundContoller& sounds = TSoundContoller::Instance();
    EXPECT_FLOAT_EQ(sounds.GetDuckFactor(), 1.0f);

    ASSERT_TRUE(LightTheLantern());
    for (int i = 0; i < 25; ++i)
        Frame();
    EXPECT_NEAR(sounds.GetDuckFactor(), 0.3f, 1e-4f) << "ducked under the 1.5 s voice line";
    for (int i = 0; i < 75; ++i)
        Frame();
    EXPECT_NEAR(sounds.GetDuckFactor(), 1.0f, 1e-4f) << "back once the voice has ended";

    EXPECT_EQ(RunLua("return IsCollectorsEdition()"), "true");
}

// The square comes alive with the chapter: the opening runs, the fireflies drift on their
// path, the inn's sign sways through its rest from one side to the other, and a knock on the
// cellar door rattles it: the rattle fades in over the door, shakes and goes, the door stays.
TEST_F(WalkthroughTest, TheSquareComesAliveAndAKnockRattlesTheCellarDoor)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TWindow* main = Find("MainGameScene");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetMainGameScene(), main);
    EXPECT_EQ(FindOwningScene(Find("village")), main);

    // The sign leans a half swing, then swings to the other side and back: frame by frame it
    // moves one way until it turns, and where it turns it leans as far to one side as the other.
    TGameItem* sign = AsGameItem(Find("innsign"));
    TWindow* fireflies = Find("fireflies");
    ASSERT_TRUE(sign != nullptr && fireflies != nullptr);
    const TPoint start(fireflies->GetRect().left, fireflies->GetRect().top);
    EXPECT_EQ(RunLua("return IsItemAniTransform('fireflies')"), "true");
    const auto degrees = [&] { return std::stod(RunLua("return GetItemAngle('innsign')")); };
    const double leans[] = {4.0, -4.0, 4.0};
    for (int swing = 0; swing < 3; ++swing) {
        const double way = leans[swing] > 0.0 ? 1.0 : -1.0;
        double furthest = degrees();
        const auto turnsBack = [&] {
            const double now = degrees();
            if ((now - furthest) * way < -1e-6)
                return true;
            furthest = way > 0.0 ? std::max(furthest, now) : std::min(furthest, now);
            return false;
        };
        ASSERT_TRUE(FramesUntil(turnsBack, 200)) << "the sign never turns on swing " << swing;
        EXPECT_NEAR(furthest, leans[swing], 0.01) << swing;
        EXPECT_NEAR(sign->GetAngle(), degrees() * 3.1415927 / 180.0, 1e-4) << swing;
    }
    // 3.75 s in, the fireflies are on their way back from their third point.
    const TRect drifted = fireflies->GetRect();
    EXPECT_NE(TPoint(drifted.left, drifted.top), start);
    EXPECT_GE(drifted.left, start.x - 30);
    EXPECT_LE(drifted.left, start.x + 40);
    EXPECT_GE(drifted.top, start.y - 50);
    EXPECT_LE(drifted.top, start.y);
    TAniList& opening = GetGame()->GetGameThread()->GetGlobalAnis();
    ASSERT_TRUE(FramesUntil([&] { return opening.GetCount() == 0; }, 100)) << "the opening never ends";

    // The knock: the rattle shows over the door within a tenth of a second and shakes by at most
    // three pixels; a second and a half later it is gone and back in place, the door closed.
    TGameItem* rattle = AsGameItem(Find("cellardoor_rattle"));
    ASSERT_NE(rattle, nullptr);
    EXPECT_FALSE(rattle->HasFlags(TWindow::kFlagVisible));
    Click(Find("cellardoor"));
    ASSERT_TRUE(FramesUntil([&] { return rattle->GetAlpha() >= 1.0f; }, 10)) << "no rattle";
    int widest = 0;
    auto shaken = [&] {
        const TRect rect = rattle->GetRect();
        widest = std::max({widest, std::abs(rect.left - 760), std::abs(rect.top - 560)});
        return !rattle->HasFlags(TWindow::kFlagVisible);
    };
    ASSERT_TRUE(FramesUntil(shaken, 90)) << "the rattle stays";
    EXPECT_GT(widest, 0) << "it never shook";
    EXPECT_LE(widest, 3);
    EXPECT_LE(std::abs(rattle->GetRect().left - 760), 1);
    EXPECT_LE(std::abs(rattle->GetRect().top - 560), 1);
    EXPECT_EQ(RunLua("return IsItemState('cellardoor', 0x101)"), "true");
    EXPECT_TRUE(Find("cellardoor")->HasFlags(TWindow::kFlagVisible));
}

// The chapter's opening as a player sees it: after New game the title card stands over the
// square and the welcome line is not there yet; once the opening's four seconds have passed the
// card has faded away, leaving the square behind it, and the welcome line has faded in.
TEST_F(WalkthroughTest, TheTitleCardFadesOutAndTheWelcomeLineFadesIn)
{
    // Pixels of the texts' warm light (1, 0.88, 0.62): neither the night square nor its
    // fireflies are that bright and that yellow.
    auto textPixels = [](const TRect& rect) {
        int count = 0;
        for (const uint32_t pixel : Pixels(rect)) {
            const int r = static_cast<int>((pixel >> 16) & 0xFF);
            const int g = static_cast<int>((pixel >> 8) & 0xFF);
            const int b = static_cast<int>(pixel & 0xFF);
            count += r >= 230 && g >= 195 && b >= 120 && b <= 190 ? 1 : 0;
        }
        return count;
    };
    const TRect card(212, 344, 812, 424);
    const TRect line(212, 32, 812, 72);
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    Frame();
    EXPECT_GT(textPixels(card), 200) << "no title card";
    EXPECT_EQ(textPixels(line), 0) << "the welcome line before the card has gone";

    // When the opening is over the card is gone.
    TAniList& opening = GetGame()->GetGameThread()->GetGlobalAnis();
    ASSERT_TRUE(FramesUntil([&] { return opening.GetCount() == 0; }, 300)) << "the opening never ends";
    Frame();
    EXPECT_LT(textPixels(card), 10) << "the title card stays";
    EXPECT_GT(textPixels(line), 100) << "no welcome line";
}

// Once the start screen's preload is over, as in the program, the padlock shown about a click low
// on the square leaves the rows above its picture as they were, and one shown about a click high
// leaves the rows below it (its picture is 768 rows high).
TEST_F(WalkthroughTest, ThePadlockLeavesTheSquareAroundItsPictureAsItWas)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(UntilTheStartScreenIsPreloaded());
    ASSERT_TRUE(NewGame());
    TLockScreen* lock = FindLockScreen();
    ASSERT_NE(lock, nullptr);
    const auto clickAt = [this](int x, int y) {
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    };
    struct TPadlockCase {
        const char* name;
        TPoint click;
        // Beyond the picture, clear of the drifting sky and of what moves on the square.
        TRect beyond;
    };
    const TPadlockCase cases[] = {
        {"a click low on the cobbles", {60, 740}, TRect(0, 200, 140, 350)},
        {"a click high on a house front", {300, 300}, TRect(0, 690, 380, 768)},
    };
    for (const TPadlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i)
            clickAt(c.click.x + 20 * (i % 2), c.click.y);
        ASSERT_FALSE(lock->IsShown());
        const std::vector<uint32_t> before = Pixels(c.beyond);
        clickAt(c.click.x, c.click.y);
        ASSERT_TRUE(lock->IsShown());
        EXPECT_TRUE(Pixels(c.beyond) == before) << "the padlock drew beyond its picture";
        ASSERT_TRUE(FramesUntil([&] { return !lock->IsShown(); }, 200));
    }
}

// Once the start screen's preload is over, as in the program, the sky shows nothing but the clouds
// over the square through a drift of more than their picture's width: every ten seconds the open
// sky left of the moon is the cloud picture, scrolled by the drift, over the square.
TEST_F(WalkthroughTest, TheCloudsDriftRoundWholeOverTheSquare)
{
    const auto load = [](const char* name, TDecodedImage& image) {
        return LoadPngImage(TString(("::" + std::string(WISP_SOURCE_DIR) + "/assets/" + name).c_str()), image);
    };
    TDecodedImage clouds;
    TDecodedImage square;
    ASSERT_TRUE(load("images/chapter/clouds.png", clouds));
    ASSERT_TRUE(load("images/chapter/square.png", square));
    ASSERT_EQ(clouds.mWidth, 1024);
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(UntilTheStartScreenIsPreloaded());
    ASSERT_TRUE(NewGame());
    auto* sky = dynamic_cast<TSky*>(Find("sky"));
    ASSERT_NE(sky, nullptr);
    // Left of the greeting and above the inventory bar.
    const TRect open(0, 0, 420, 80);
    const auto channel = [](uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); };
    for (int step = 0; step <= 12; ++step) {
        SCOPED_TRACE(::testing::Message() << step * 10 << " s");
        for (int i = 0; i < 10; ++i)
            Frame(1000);
        // The clouds' texel under pixel x lies at x + offset x width, filtered with the next one.
        const double texel = static_cast<double>(sky->GetOffsetX()) * clouds.mWidth;
        const std::vector<uint32_t> shown = Pixels(open);
        int failures = 0;
        for (int y = open.top; y < open.bottom && failures < 3; ++y) {
            for (int x = open.left; x < open.right && failures < 3; ++x) {
                const double at = x + texel;
                const int32_t left = static_cast<int32_t>(std::floor(at));
                const auto weight = static_cast<int>(std::floor((at - left) * 128.0));
                const auto cloudAt = [&](int32_t column) {
                    const int32_t wrapped = (column % clouds.mWidth + clouds.mWidth) % clouds.mWidth;
                    return clouds.mPixels[static_cast<size_t>(y * clouds.mWidth + wrapped)];
                };
                const uint32_t c0 = cloudAt(left);
                const uint32_t c1 = cloudAt(left + 1);
                const uint32_t under = square.mPixels[static_cast<size_t>(y * square.mWidth + x)];
                const uint32_t actual = shown[static_cast<size_t>((y - open.top) * open.GetWidth() + x - open.left)];
                const int alpha = (channel(c0, 24) * (128 - weight) + channel(c1, 24) * weight) / 128;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int cloud = (channel(c0, shift) * (128 - weight) + channel(c1, shift) * weight) / 128;
                    const int expected = (cloud * alpha + channel(under, shift) * (255 - alpha)) / 255;
                    if (std::abs(channel(actual, shift) - expected) > 4) {
                        ADD_FAILURE() << "(" << x << ", " << y << ") shows " << std::hex << actual
                                      << ", not the clouds over the square";
                        ++failures;
                        break;
                    }
                }
            }
        }
    }
}
