// The walkthrough at the well: the pebble, the fireflies, the close-up with its backdrop and
// Back button, the winch and the hint once it is solved.
#include <box2d/b2_body.h>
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
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/render/timagecodecs.h"
#include "core/render/ttexture.h"
#include "game/app/gamemain.h"
#include "game/base/tgametimer.h"
#include "game/base/twindowrgba.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"
#include "game/core/thintanimation.h"
#include "game/core/windowtreesave.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "game/minigames/tphysicsfield.h"
#include "game/minigames/twater.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tispywindow.h"
#include "game/tools/tsplineeditor.h"
#include "game/ui/texwidgets.h"
#include "game/ui/tlockscreen.h"
#include "game/ui/tsoundcontoller.h"
#include "game/ui/ttheoramoviewindow.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

#include "tests/support/walkthroughsupport.h"

using namespace LF50;
using namespace WispTest;

// The well's pebble tumbles into the bucket as the square opens and falls asleep there; the
// progress saved on the way back to the menu keeps it there: Continue shows it in the bucket at
// once, where a fresh square would start it above the rim.
TEST_F(WalkthroughTest, TheWellsPebbleTumblesIntoTheBucketAndSleepsThroughASave)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TPhysicsField* field = AsPhysicsField(Find("WellField"));
    ASSERT_NE(field, nullptr);
    b2Body* pebble = field->FindBody("pebble");
    ASSERT_NE(pebble, nullptr);
    TGameItem* item = AsGameItem(Find("pebble"));
    ASSERT_NE(item, nullptr);
    // The pebble starts above the rim as the square opens; the close-up of the well will hold
    // it once it exists.
    EXPECT_LT(field->GetScale() * pebble->GetPosition().y, 500.0f);
    for (int i = 0; i < 100; ++i)
        Frame();
    // After 2 s of game time the pebble lies asleep in the bucket, and its item with it.
    const TRect bucket = Find("bucket")->GetGlobalRect();
    const auto inBucket = [&] {
        const b2Vec2 at = field->GetScale() * pebble->GetPosition();
        return at.x > bucket.left + 10 && at.x < bucket.right - 10 && at.y > bucket.top + 24 && at.y < bucket.bottom;
    };
    EXPECT_TRUE(inBucket()) << field->GetScale() * pebble->GetPosition().x << ", "
                            << field->GetScale() * pebble->GetPosition().y;
    EXPECT_FALSE(pebble->IsAwake());
    const TPoint centre = item->GetGlobalCenter();
    EXPECT_NEAR(centre.x, field->GetScale() * pebble->GetPosition().x, 1.0f);
    EXPECT_NEAR(centre.y, field->GetScale() * pebble->GetPosition().y, 1.0f);

    // Saved and continued: in the bucket from the first frame, still asleep.
    ASSERT_TRUE(SaveAndReturnToTheMenu());
    ASSERT_TRUE(ContinueTheGame());
    Frame();
    field = AsPhysicsField(Find("WellField"));
    ASSERT_NE(field, nullptr);
    pebble = field->FindBody("pebble");
    ASSERT_NE(pebble, nullptr);
    EXPECT_TRUE(inBucket()) << field->GetScale() * pebble->GetPosition().x << ", "
                            << field->GetScale() * pebble->GetPosition().y;
    EXPECT_FALSE(pebble->IsAwake());
    EXPECT_EQ(AsGameItem(Find("pebble"))->GetGlobalCenter(), centre);
}

TEST_F(WalkthroughTest, ThePebbleThrownSplashesIntoTheWellsWaterOnce)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TPhysicsField* field = AsPhysicsField(Find("WellField"));
    ASSERT_NE(field, nullptr);
    auto* water = dynamic_cast<TWater*>(Find("wellwater"));
    ASSERT_NE(water, nullptr);
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_EQ(water->GetSourceCount(), 0) << "the resting pebble rang the water";
    EXPECT_EQ(RunLua("return box2d.world.WellField.bodies.pebble:GetName()"), "pebble");

    // A click throws it over the rim into the water: after 2 s the splash has rung the water
    // once, where the pebble went in.
    Click(Find("pebble"));
    for (int i = 0; i < 100; ++i)
        Frame();
    ASSERT_EQ(water->GetSourceCount(), 1);
    // The surface: 60 by 8 pixels about (452, 532), met by the pebble's 7-pixel disc.
    EXPECT_NEAR(water->GetSource(0).mX, 452, 30 + 8);
    EXPECT_NEAR(water->GetSource(0).mY, 532, 4 + 8 + 1);
    const b2Vec2 at = field->GetScale() * field->FindBody("pebble")->GetPosition();
    EXPECT_GT(at.y, 532.0f) << at.x << ", " << at.y;
}

// The well's winch: the loose gear dragged onto its slot between the crank and the drum meshes the
// train, the drum turns with the crank by their sizes (crank 20, drum 28) and the bucket rises,
// once. The crank turns by itself all along.
TEST_F(WalkthroughTest, TheLooseGearOnItsSlotTurnsTheWinchAndRaisesTheBucketOnce)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    PushButton(SDL_BUTTON_LEFT, true, 440, 490);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, 440, 490);
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    ASSERT_NE(closeup, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return closeup->GetAlpha() >= 1.0f; }, 30)) << "the close-up did not open";

    TGameWheels* winch = AsGameWheels(Find("Winch"));
    ASSERT_NE(winch, nullptr);
    TGameItem* crank = AsGameItem(Find("it_wheel1"));
    TGameItem* gear = AsGameItem(Find("it_wheel2"));
    TGameItem* drum = AsGameItem(Find("it_wheel3"));
    ASSERT_TRUE(crank != nullptr && gear != nullptr && drum != nullptr);
    ASSERT_EQ(winch->GetWheelCount(), 3);
    EXPECT_EQ(winch->GetSlot(1), crank);
    EXPECT_EQ(winch->GetSlot(2), nullptr);
    EXPECT_EQ(winch->GetSlot(3), drum);
    Frame();
    EXPECT_FALSE(winch->IsDone()) << "the gear lies beside its slot";

    // Grabbed at its centre and let go over its slot: it snaps onto the slot's centre.
    const TRect loose = gear->GetGlobalRect();
    const TPoint grab((loose.left + loose.right) / 2, (loose.top + loose.bottom) / 2);
    const TPoint slot = winch->GetTarget(2);
    PushButton(SDL_BUTTON_LEFT, true, grab.x, grab.y);
    Frame();
    ASSERT_EQ(GetGame()->GetCapturedItem(), gear);
    PushMotion(slot.x + 6, slot.y - 4);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, slot.x + 6, slot.y - 4);
    Frame();
    EXPECT_EQ(GetGame()->GetCapturedItem(), nullptr);
    EXPECT_EQ(gear->GetGlobalRect(), TRect(slot.x - 30, slot.y - 30, slot.x + 30, slot.y + 30));
    EXPECT_EQ(winch->GetSlot(2), gear);
    EXPECT_TRUE(winch->IsDone());
    EXPECT_FALSE(gear->HasState(itOnlyDrag));
    EXPECT_GT(crank->GetAngle(), 0.0f) << "the crank stands still";
    EXPECT_NEAR(drum->GetAngle(), crank->GetAngle() * 20.0f / 28.0f, 1e-5f);
    EXPECT_NEAR(gear->GetAngle(), -crank->GetAngle() * 20.0f / 12.0f, 1e-5f);

    // The bucket rises: the lowered one fades out, the raised one in; the done text ran once.
    for (int i = 0; i < 40; ++i)
        Frame();
    TGameItem* raised = AsGameItem(Find("wellbucket_up"));
    ASSERT_NE(raised, nullptr);
    EXPECT_FLOAT_EQ(raised->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(AsGameItem(Find("wellbucket"))->GetAlpha(), 0.0f);
}

// The square is a scene window: the fireflies rise over the well from its emitter, and the well
// close-up, its content loaded only while it is open, fades in on a click on the well's stones and
// out on a click beside its items.
TEST_F(WalkthroughTest, TheFirefliesGlowOverTheWellAndItsCloseUpFadesInAndOut)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TBaseDialog* village = AsBaseDialog(Find("village"));
    ASSERT_NE(village, nullptr);
    EXPECT_TRUE(village->IsContentLoaded());
    EXPECT_EQ(RunLua("return GetScenesNames()"), "wellcloseup village ");
    EXPECT_EQ(RunLua("return GetSwitchScenesTriggerAvailibility('village', 'cellardoor')"), "false");

    // The fireflies glow about the well: their additive green lifts the square's picture there.
    auto* fireflies = dynamic_cast<TFxEmitter*>(Find("fireflies"));
    ASSERT_NE(fireflies, nullptr);
    for (int i = 0; i < 100; ++i)
        Frame();
    ASSERT_NE(fireflies->GetEffect(), nullptr);
    EXPECT_TRUE(fireflies->IsActive());
    TDecodedImage square;
    ASSERT_TRUE(LoadPngImage(TString("::" WISP_SOURCE_DIR "/assets/images/chapter/square.png"),
                             square));
    const TRect around(432, 280, 592, 440);
    const std::vector<uint32_t> shown = Pixels(around);
    ASSERT_EQ(shown.size(), static_cast<size_t>(around.GetWidth() * around.GetHeight()));
    int glowing = 0;
    for (int y = around.top; y < around.bottom; ++y) {
        for (int x = around.left; x < around.right; ++x) {
            const uint32_t below = square.mPixels[static_cast<size_t>(y * square.mWidth + x)];
            const uint32_t now = shown[static_cast<size_t>((y - around.top) * around.GetWidth() + x - around.left)];
            glowing += static_cast<int>(now >> 8 & 0xFF) - static_cast<int>(below >> 8 & 0xFF) > 40 ? 1 : 0;
        }
    }
    EXPECT_GT(glowing, 20) << "no firefly glows over the well";

    // The close-up is closed, its content not loaded.
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    ASSERT_NE(closeup, nullptr);
    EXPECT_FALSE(closeup->IsContentLoaded());
    EXPECT_FALSE(closeup->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(Find("wellbucket"), nullptr);

    // Opened by a click on the well's stones (the water and the bucket lie over its middle), it
    // fades in over a quarter of a second with its bucket.
    PushButton(SDL_BUTTON_LEFT, true, 440, 490);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, 440, 490);
    EXPECT_TRUE(closeup->HasFlags(TWindow::kFlagVisible));
    EXPECT_FLOAT_EQ(closeup->GetAlpha(), 0.0f);
    TGameItem* bucket = AsGameItem(Find("wellbucket"));
    ASSERT_NE(bucket, nullptr);
    EXPECT_TRUE(bucket->HasFlags(TWindow::kFlagVisible));
    for (int i = 0; i < 14; ++i)
        Frame();
    EXPECT_FLOAT_EQ(closeup->GetAlpha(), 1.0f);

    // A click beside its items closes it: the fade out ends hidden, the content goes.
    PushButton(SDL_BUTTON_LEFT, true, 100, 450);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, 100, 450);
    ASSERT_TRUE(FramesUntil([&] { return !closeup->HasFlags(TWindow::kFlagVisible); }, 30)) << "still open";
    EXPECT_FALSE(closeup->IsContentLoaded());
    EXPECT_EQ(Find("wellbucket"), nullptr);
}

// The square is the active scene; a click on the well's stones opens its close-up as the enlarged
// view over it, with the close-up's bucket then found by name, and a click beside its items
// closes it again.
TEST_F(WalkthroughTest, TheSquareIsTheActiveSceneAndTheWellCloseUpIsItsEnlargedView)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    // Runs the chunk and joins all of its results.
    auto all = [&](const std::string& chunk) {
        return RunLua("local r = { (function() " + chunk +
                      " end)() } for i = 1, #r do r[i] = tostring(r[i]) end return table.concat(r, ' ')");
    };
    TWindow* village = Find("village");
    ASSERT_NE(village, nullptr);
    EXPECT_EQ(GetActiveScene(), village);
    EXPECT_EQ(GetActiveEnlarge(), nullptr);
    // The square fades in as the game starts; its items show once it has.
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(village)->GetAlpha() >= 1.0f; }, 30)) << "the square is dim";
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));

    // The square's items by name: where they lie, whether they show, what stands over what.
    EXPECT_EQ(all("return GetItemParentName('oilcan'), ItemExists('village:lantern_lit'), "
                  "IsItemShown('oilcan'), IsItemHidden('oilcan'), IsItemEnabled('village:it_well')"),
              "village true true false true");
    EXPECT_EQ(all("return IsItemsOverlap('lantern', 'lantern_lit'), IsItemsOverlap('oilcan', 'cellardoor')"),
              "true false");
    // The cellar door stays locked until the lit lantern opens it.
    EXPECT_EQ(all("return GetSwitchScenesTriggerAvailibility('village', 'cellardoor')"), "false");

    // The closed close-up has no items; opened, it is the enlarged view and its bucket shows.
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    ASSERT_NE(closeup, nullptr);
    EXPECT_EQ(all("return ItemExists('wellcloseup:wellbucket')"), "false");
    PressAt(440, 490);
    EXPECT_EQ(GetActiveEnlarge(), closeup);
    EXPECT_EQ(GetActiveScene(), village);
    ASSERT_TRUE(FramesUntil([&] { return closeup->GetAlpha() >= 1.0f; }, 30)) << "the close-up did not open";
    EXPECT_EQ(all("return ItemExists('wellcloseup:wellbucket'), IsItemHidden('wellbucket'), "
                  "IsItemShown('wellbucket')"),
              "true false true");

    // A click beside its items closes it and it is no longer the enlarged view.
    PressAt(100, 450);
    ASSERT_TRUE(FramesUntil([&] { return !closeup->HasFlags(TWindow::kFlagVisible); }, 30)) << "still open";
    EXPECT_EQ(GetActiveEnlarge(), nullptr);
    EXPECT_EQ(all("return ItemExists('wellcloseup:wellbucket')"), "false");
}

// The well close-up is a picture of its own over the square: opened by the well, it hides the
// square's lit window, moon and cobbles behind the well's rim, and its Back button, like a click
// beside its items, closes it onto the square.
TEST_F(WalkthroughTest, TheWellCloseUpHasItsOwnBackdropAndABackButton)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    ASSERT_NE(closeup, nullptr);
    // The well's picture at the points of the square's probes.
    const TProbe wellProbes[] = {{47, 379, 0xFF2D2641}, {819, 109, 0xFF2B2732}, {200, 600, 0xFF413838}};
    const struct {
        const char* mWay;
        std::function<void()> mClose;
    } ways[] = {
        {"the Back button", [&] { Click(Find("wellcloseup_back")); }},
        {"a click beside its items", [&] { PressAt(100, 450); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mWay);
        PressAt(440, 490);
        ASSERT_TRUE(FramesUntil([&] { return closeup->GetAlpha() >= 1.0f; }, 30)) << "the close-up did not open";
        Frame();
        for (const TProbe& probe : wellProbes)
            EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
        EXPECT_TRUE(Shown("wellcloseup_back"));
        EXPECT_EQ(LabelOf("wellcloseup_back"), "Back");

        way.mClose();
        ASSERT_TRUE(FramesUntil([&] { return !closeup->HasFlags(TWindow::kFlagVisible); }, 30)) << "still open";
        EXPECT_EQ(GetActiveEnlarge(), nullptr);
        Frame();
        for (const TProbe& probe : kSquareProbes)
            EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
    }
}

// The well close-up once its winch is solved holds nothing more to do: the hint points at the way
// back to the square, and it flies there on the screen from the button. Its trail then leaves
// without crossing the raised bucket or the winch, whichever way it leaves, hint after hint.
TEST_F(WalkthroughTest, TheHintInTheSolvedWellPointsAtTheWayBack)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    ASSERT_TRUE(SolveTheWinch());

    ASSERT_NE(gGame, nullptr);
    const THintAnimation& hint = *gGame->GetHintFx().front();
    std::vector<TRect> items;
    for (const char* name : {"wellbucket_up", "it_wheel1", "it_wheel2", "it_wheel3"})
        items.push_back(Find(name)->GetGlobalRect());
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(UntilTheHintRecharges());
        Click(Find("hint_button"));
        EXPECT_EQ(LuaString("HintTarget"), "wellcloseup_back");
        ASSERT_NE(hint.GetState(), THintAnimation::kIdle) << "no hint flies";
        const TRect back = Find("wellcloseup_back")->GetGlobalRect();
        EXPECT_FLOAT_EQ(hint.GetTarget().x, static_cast<float>(back.left + back.right) * 0.5f);
        EXPECT_FLOAT_EQ(hint.GetTarget().y, static_cast<float>(back.top + back.bottom) * 0.5f);
        // Every frame of the flight in lies on the screen; it circles its target, then flies away
        // clear of the close-up's items.
        int frames = 0;
        while (hint.GetState() != THintAnimation::kIdle && frames++ < 300) {
            const TVec2 at = hint.GetPosition();
            if (hint.GetState() == THintAnimation::kFlyingIn) {
                ASSERT_TRUE(at.x >= 0.0f && at.x < 1024.0f && at.y >= 0.0f && at.y < 768.0f)
                    << "the hint flies off the screen at frame " << frames << ": " << at.x << ", " << at.y;
            }
            if (hint.GetState() == THintAnimation::kFlyingAway) {
                for (const TRect& item : items) {
                    EXPECT_FALSE(at.x > item.left - 12 && at.x < item.right + 12 && at.y > item.top - 12 &&
                                 at.y < item.bottom + 12)
                        << "the trail leaving crosses an item at " << at.x << ", " << at.y;
                }
            }
            Frame();
        }
        EXPECT_EQ(hint.GetState(), THintAnimation::kIdle) << "the hint stays";
    }
}

// The winch raised the bucket in the close-up: back on the square the well's bucket hangs up
// under its roof, no longer down on the rim, with the pebble that lay in it, and a save and
// Continue keep both there.
TEST_F(WalkthroughTest, TheBucketTheWinchRaisedHangsRaisedOnTheSquare)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    // The pebble has tumbled into the bucket on the rim.
    for (int i = 0; i < 100; ++i)
        Frame();
    const TRect low = Find("bucket")->GetGlobalRect();
    ASSERT_EQ(low, TRect(560, 520, 624, 584));
    ASSERT_TRUE(SolveTheWinch());
    Click(Find("wellcloseup_back"));
    ASSERT_TRUE(FramesUntil([&] { return !Shown("wellcloseup"); }, 30)) << "still in the close-up";
    for (int i = 0; i < 50; ++i)
        Frame();

    TDecodedImage square;
    ASSERT_TRUE(LoadPngImage(
        TString("::" WISP_SOURCE_DIR "/assets/images/chapter/square.png"), square));
    // How many pixels of the area show the square's own picture.
    const auto bare = [&](const TRect& area) {
        const std::vector<uint32_t> shown = Pixels(area);
        int same = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                const uint32_t below = square.mPixels[static_cast<size_t>(y * square.mWidth + x)];
                const uint32_t now = shown[static_cast<size_t>((y - area.top) * area.GetWidth() + x - area.left)];
                bool near = true;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int channel = static_cast<int>(now >> shift & 0xFF);
                    near = near && std::abs(channel - static_cast<int>(below >> shift & 0xFF)) <= 12;
                }
                same += near ? 1 : 0;
            }
        }
        return same * 100 / (area.GetWidth() * area.GetHeight());
    };
    const TRect raised(524, 432, 588, 496);
    // The body of the bucket, below its handle.
    const TRect lowBody(low.left + 12, low.top + 26, low.right - 12, low.bottom - 6);
    const TRect raisedBody(raised.left + 12, raised.top + 26, raised.right - 12, raised.bottom - 6);
    const auto checkRaised = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Find("bucket")->GetGlobalRect(), raised);
        EXPECT_GT(bare(lowBody), 90) << "the bucket still stands on the rim";
        EXPECT_LT(bare(raisedBody), 20) << "no bucket hangs under the roof";
        TPhysicsField* field = AsPhysicsField(Find("WellField"));
        ASSERT_NE(field, nullptr);
        const b2Vec2 at = field->GetScale() * field->FindBody("pebble")->GetPosition();
        EXPECT_TRUE(at.x > raised.left + 10 && at.x < raised.right - 10 && at.y > raised.top + 24 &&
                    at.y < raised.bottom)
            << "the pebble is not in the raised bucket: " << at.x << ", " << at.y;
    };
    checkRaised("back on the square");

    ASSERT_TRUE(SaveAndReturnToTheMenu());
    ASSERT_TRUE(ContinueTheGame());
    for (int i = 0; i < 50; ++i)
        Frame();
    checkRaised("after Continue");
}

// The square reads the well's close-up ahead while the player looks at it: once the opening is
// under way its picture is decoded before any click, so the click on the well holds no frame for
// it. Down in the cellar the square's close-ups are let go.
TEST_F(WalkthroughTest, TheWellsCloseUpIsReadAheadWhileTheSquareShows)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    const auto closeUpIn = [] {
        const std::shared_ptr<TTexture> picture = TTexture::Find("images/chapter/wellcloseup");
        return picture != nullptr && picture->GetLoadState() == kAssetLoaded;
    };
    // The opening's title card and welcome line take 4 s.
    for (int i = 0; i < 200; ++i)
        Frame();
    ASSERT_TRUE(FramesUntil(closeUpIn, 2000)) << "the close-up was not read ahead";
    Click(Find("it_well"));
    EXPECT_FALSE(TWindowManager::Instance()->IsHoldingFrame()) << "the click held the frame for the close-up";
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("wellcloseup"))->GetAlpha() >= 1.0f; }, 50));
    Click(Find("wellcloseup_back"));
    ASSERT_TRUE(FramesUntil([&] { return !Find("wellcloseup")->HasFlags(TWindow::kFlagVisible); }, 50));

    ASSERT_TRUE(LightTheLantern());
    ASSERT_TRUE(DownTheOpenedCellarDoor());
    ASSERT_TRUE(FramesUntil(
        [&] {
            const TWindowRGBA* cellar = AsWindowRGBA(Find("Cellar"));
            return cellar != nullptr && cellar->HasFlags(TWindow::kFlagVisible) && cellar->GetAlpha() >= 1.0f;
        },
        100));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(closeUpIn()) << "the cellar keeps the square's close-up";
}
