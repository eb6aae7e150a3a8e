// The game's animation functions on the manual clock: delayed commands on the main and the
// active scene's lists, the generic family, the fixed starters with their target slots and
// attached items, function anis, item effects, the quake's schedule and the scripted actions; then
// the item geometry functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"
#include "game/anim/anitypes.h"
#include "game/app/gamemain.h"
#include "game/base/gamemath.h"
#include "game/core/gamescenes.h"
#include "game/base/tani.h"
#include "game/anim/tanilua.h"
#include "game/core/tgame.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/timagewindow.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

class AniFunctionsTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "GameItemEx", "ImageWindow"});
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        EXPECT_EQ(Eval("Log = {} function Say(s) Log[#Log + 1] = s end"), "");
    }
    void TearDown() override
    {
        mQuad.reset();
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    // Runs a window description with parent as its parent; the new front child.
    TWindow* Add(TWindow* parent, const std::string& description)
    {
        mManager->RunScriptWithParent(parent, ("MakeDialog { " + description + " }").c_str());
        return parent->GetChildren().empty() ? nullptr : parent->GetChildren().front();
    }
    TImageWindow* AddScene(TWindow* parent, const std::string& name)
    {
        return AsImageWindow(
            Add(parent, "ImageWindow { name = '" + name + "', x = 0, y = 0, w = 100, h = 100, show = true }"));
    }
    std::string Log() { return Eval("return table.concat(Log, ', ')"); }
    // Steps both scene lists' pausable anis by dt seconds.
    void Step(float dt) { mGame->ProcessSceneAnis(kAniPausable, dt); }
    // The main scene with the active scene "Square" in it, which holds the items of the
    // descriptions.
    TImageWindow* MakeSquare(const std::vector<std::string>& items)
    {
        mMain = AddScene(mGame, "MainGameScene");
        mSquare = AddScene(mMain, "Square");
        EXPECT_EQ(Eval("ActiveGameScene = 'Square'"), "");
        for (const std::string& item : items)
            Add(mSquare, item);
        return mSquare;
    }
    TGameItem* Item(const char* name) { return AsGameItem(mSquare->FindByName(name)); }
    // The anis of a list by class name and target, in list order.
    static std::string Describe(TAniList& list)
    {
        std::string text;
        for (int i = 0; i < list.GetCount(); ++i) {
            const TAni* ani = list.GetAt(i);
            if (ani == nullptr)
                continue;
            text += text.empty() ? "" : ", ";
            text += ani->GetSaveName() != nullptr ? ani->GetSaveName() + 6 : "?";
            text += ani->GetTarget() != nullptr ? std::string(" ") + ani->GetTarget()->GetName().CStr() : "";
            text += ani->IsStopped() ? " (stopped)" : "";
        }
        return text;
    }

    WispTest::TRenderHarness mHarness{64, 48};
    TAssetManager mAssets;
    TGame* mGame = nullptr;
    TImageWindow* mMain = nullptr;
    TImageWindow* mSquare = nullptr;
    // Owned by the test: made without its description.
    std::unique_ptr<TWindow3D> mQuad;
};

TEST_F(AniFunctionsTest, DelayedCommandsRunOnTheMainOrTheActiveSceneList)
{
    // Without a main scene nothing is queued or removed.
    EXPECT_EQ(Eval("DelayedCommand(0, \"Say('lost')\") SceneDelayedCommand(0, \"Say('lost')\") "
                   "return RemoveDelayedCommand(\"Say('lost')\"), RemoveSceneDelayedCommand(\"Say('lost')\")"),
              "false false");
    TImageWindow* main = AddScene(mGame, "MainGameScene");
    TImageWindow* square = AddScene(main, "Square");
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(Eval("ActiveGameScene = 'Square'"), "");
    EXPECT_EQ(Eval("DelayedCommand(0.5, \"Say('main')\") SceneDelayedCommand(0.25, \"Say('scene')\") "
                   "DelayedCommand(-1, \"Say('now')\")"),
              "");
    EXPECT_EQ(main->GetSceneAnis().GetCount(), 2);
    EXPECT_EQ(square->GetSceneAnis().GetCount(), 1);
    Step(0.0f);
    EXPECT_EQ(Log(), "now");
    Step(0.25f);
    EXPECT_EQ(Log(), "now, scene");
    Step(0.25f);
    EXPECT_EQ(Log(), "now, scene, main");
    EXPECT_EQ(main->GetSceneAnis().GetCount(), 0);
    EXPECT_EQ(square->GetSceneAnis().GetCount(), 0);

    // A scene that is neither active nor the main one keeps its commands waiting.
    EXPECT_EQ(Eval("Log = {} SceneDelayedCommand(0, \"Say('later')\") ActiveGameScene = ''"), "");
    Step(1.0f);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(square->GetSceneAnis().GetCount(), 1);
}

TEST_F(AniFunctionsTest, RemovingTakesOutExactlyTheSameTextAndClearingNothing)
{
    TImageWindow* main = AddScene(mGame, "MainGameScene");
    TImageWindow* square = AddScene(main, "Square");
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(Eval("ActiveGameScene = 'Square' "
                   "for _, text in ipairs({ \"Say('a')\", \"Say('a')\", \"say('a')\", \"Say( 'a')\" }) do "
                   "DelayedCommand(1, text) SceneDelayedCommand(1, text) end"),
              "");
    EXPECT_EQ(Eval("ClearDelayedCommands()"), "");
    EXPECT_EQ(main->GetSceneAnis().GetCount(), 4);
    EXPECT_EQ(Eval("return RemoveDelayedCommand(\"Say('a')\"), RemoveDelayedCommand(\"Say('a')\"), "
                   "RemoveDelayedCommand(\"Say('b')\")"),
              "true false false");
    EXPECT_EQ(main->GetSceneAnis().GetCount(), 2);
    EXPECT_EQ(square->GetSceneAnis().GetCount(), 4);
    EXPECT_EQ(Eval("return RemoveSceneDelayedCommand(\"say('a')\")"), "true");
    EXPECT_EQ(square->GetSceneAnis().GetCount(), 3);
    // What is left runs; what was removed does not.
    EXPECT_EQ(Eval("function say(s) Say('lower ' .. s) end"), "");
    Step(1.0f);
    // The active scene's list runs first.
    EXPECT_EQ(Log(), "a, a, a, lower a, a");
}

TEST_F(AniFunctionsTest, ACommandRemovingItselfAndItsNeighboursDuringThePass)
{
    TImageWindow* main = AddScene(mGame, "MainGameScene");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Eval("DelayedCommand(0, \"Say('first') RemoveDelayedCommand(\\\"Say('second')\\\")\") "
                   "DelayedCommand(0, \"Say('second')\") "
                   "DelayedCommand(0, \"Say('third') DelayedCommand(0, \\\"Say('next pass')\\\")\")"),
              "");
    Step(0.0f);
    EXPECT_EQ(Log(), "first, third");
    Step(0.0f);
    EXPECT_EQ(Log(), "first, third, next pass");
    EXPECT_EQ(main->GetSceneAnis().GetCount(), 0);
}

// A command that fails is logged once and leaves the list: the commands beside it and the ones
// queued after it still run.
TEST_F(AniFunctionsTest, AFailingCommandIsLoggedOnceAndTheOthersRun)
{
    TImageWindow* main = AddScene(mGame, "MainGameScene");
    ASSERT_NE(main, nullptr);
    WispTest::TLogCapture log;
    EXPECT_EQ(Eval("DelayedCommand(0.5, \"Say('before') error('the firefly command fails')\") "
                   "DelayedCommand(0.5, \"Say('beside')\")"),
              "");
    Step(0.5f);
    EXPECT_EQ(log.Matching("the firefly command fails").size(), 1u);
    EXPECT_EQ(Log(), "before, beside");
    EXPECT_EQ(main->GetSceneAnis().GetCount(), 0);
    EXPECT_EQ(Eval("DelayedCommand(0, \"Say('later')\")"), "");
    Step(0.0f);
    Step(0.5f);
    EXPECT_EQ(log.Matching("the firefly command fails").size(), 1u);
    EXPECT_EQ(Log(), "before, beside, later");
}

TEST_F(AniFunctionsTest, GenericFamilyPicksListByOwnerAndRunsBesideAFixedStart)
{
    MakeSquare({"GameItem { name = 'sign', x = 0, y = 0, w = 4, h = 4 }"});
    struct Case {
        const char* chunk;
        const char* expected;
    };
    const Case cases[] = {
        // Owner 0 needs a target; codes outside 0 to 3 and unknown types give false.
        {"return StartAni({ type = 'move', pos = { x = 1, y = 1 }, time = 1 })", "false"},
        {"return StartAni({ type = 'move', target = 'sign', owner = 4, pos = { x = 1, y = 1 }, time = 1 })", "false"},
        {"return StartAni({ type = 'slide', target = 'sign', time = 1 })", "false"},
        // A move without its "pos" fails its table and is not kept.
        {"return StartAni({ type = 'move', target = 'sign', time = 1 })", "false"},
        {"return StopAni({ type = 'slide', target = 'sign' }), IsAniActive({ target = 'sign' })", "false false"},
        // A fixed start and a generic one on the same window both run.
        {"return StartAniRotate('sign', 90, 1), StartAni({ type = 'move', target = 'sign', pos = { x = 8, y = 0 }, "
         "time = 1, absolute = false })",
         "true true"},
        {"return IsAniActive({ type = 'move', target = 'sign' }), IsAniActive({ type = 'zoom', target = 'sign' })",
         "true false"},
        // Owner 2 is the main scene's list, 1 the active one's; 3 the global list.
        {"return StartAni({ type = 'command', owner = 2, time = 5, command = 'x = 1' }), "
         "StartAni({ type = 'command', owner = 3, time = 5, command = 'x = 2' }), "
         "IsAniActive({ type = 'command', owner = 2, command = 'x = 1' }), "
         "IsAniActive({ type = 'command', owner = 1, command = 'x = 1' })",
         "true true true false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
    EXPECT_EQ(Describe(mSquare->GetSceneAnis()), "TAniRotate sign, TAniMove sign");
    EXPECT_EQ(Describe(mMain->GetSceneAnis()), "TAniCommand");
    EXPECT_EQ(Describe(mGame->GetGameThread()->GetGlobalAnis()), "TAniCommand");
    for (int i = 0; i < 3; ++i)
        Step(0.5f);
    EXPECT_NEAR(Item("sign")->GetAngle(), kPiF / 2.0f, 1e-5f);
    EXPECT_EQ(Item("sign")->GetRect().left, 8);

    // Stop marks every match, the list drops them at its next pass; Remove takes them out now.
    EXPECT_EQ(Eval("StartAniShake('sign', 4, 4, 10) "
                   "StartAni({ type = 'shake', target = 'sign', rx = 2, ry = 2, speed = 5 }) "
                   "return StopAni({ type = 'shake', target = 'sign' }), IsAniActive({ type = 'shake', target = "
                   "'sign' })"),
              "true false");
    EXPECT_EQ(Describe(mSquare->GetSceneAnis()), "TAniShake sign (stopped), TAniShake sign (stopped)");
    Step(0.0f);
    EXPECT_EQ(Eval("StartAni({ type = 'zoom', target = 'sign', zoom = 2, time = 1 }) "
                   "return RemoveAni({ target = 'sign' }), RemoveAni({ target = 'sign' })"),
              "true false");
    EXPECT_EQ(mSquare->GetSceneAnis().GetCount(), 0);
}

TEST_F(AniFunctionsTest, FixedStartersGuardOrReplaceTheTargetSlot)
{
    MakeSquare({"GameItem { name = 'door', x = 10, y = 20, w = 4, h = 4 }",
                "Window { name = 'plain', x = 0, y = 0, w = 4, h = 4 }"});
    Add(mGame, "GameItem { name = 'loose', x = 0, y = 0, w = 4, h = 4 }");
    struct Case {
        const char* chunk;
        const char* expected;
        const char* anis; // the square's list afterwards
    };
    const Case cases[] = {
        {"return StartAniRotate('door', 30, 1)", "true", "TAniRotate door"},
        // A running ani of any class blocks the guarded starters.
        {"return StartAniMove('door', 5, 0, 1), StartAniZoom('door', 2, 1), StartAniShake('door', 1, 1, 1)",
         "false false false", "TAniRotate door"},
        {"return IsItemAniTransform('door'), IsItemAniTransform('plain')", "true false", "TAniRotate door"},
        // MoveTo replaces whatever runs.
        {"StartAniMoveTo('door', 30, 20, 1)", "", "TAniMove door"},
        {"StopAniTransform('door') return IsItemAniTransform('door')", "false", "TAniMove door (stopped)"},
        // A stopped ani in the slot gives way.
        {"return StartAniZoomFromAcc('door', 0.5, 2, 1, 4)", "true", "TAniZoom door"},
        // A window that is no scene item turns nothing and keeps nothing.
        {"return StartAniRotate('plain', 30, 1), StartAniAccRotate('plain', 30, 1)", "false false", "TAniZoom door"},
        {"return StartAniMove('plain', 1, 1, 1)", "true", "TAniZoom door, TAniMove plain"},
        // No scene above the window, or no window: nothing.
        {"return StartAniMove('loose', 1, 1, 1), StartAniMove('nobody', 1, 1, 1)", "false false",
         "TAniZoom door, TAniMove plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
        EXPECT_EQ(Describe(mSquare->GetSceneAnis()), c.anis) << c.chunk;
    }
    // The zoom from 0.5 to 2 takes acc fourth and time fifth.
    const auto* zoom = dynamic_cast<const TAniZoom*>(mSquare->GetSceneAnis().GetAt(0));
    ASSERT_NE(zoom, nullptr);
    EXPECT_FLOAT_EQ(zoom->GetSourceZoom(), 0.5f);
    EXPECT_FLOAT_EQ(zoom->GetTargetZoom(), 2.0f);
    EXPECT_FLOAT_EQ(zoom->GetAcc(), 1.0f);
    EXPECT_FLOAT_EQ(zoom->GetDuration(), 4.0f);
    EXPECT_EQ(Eval("StopAniTransform('door') return StartAniZoomAcc('door', 3, 2, 1)"), "true");
    zoom = dynamic_cast<const TAniZoom*>(mSquare->GetSceneAnis().GetAt(0));
    ASSERT_NE(zoom, nullptr);
    EXPECT_FLOAT_EQ(zoom->GetSourceZoom(), 1.0f);
    EXPECT_FLOAT_EQ(zoom->GetDuration(), 2.0f);
    EXPECT_FLOAT_EQ(zoom->GetAcc(), 1.0f);
}

TEST_F(AniFunctionsTest, MovesGoOnToAttachedItemsOnceEach)
{
    // The cart pulls the horse and the dog; the dog names the cart back (a loop) and the horse.
    MakeSquare({"GameItem { name = 'cart', x = 0, y = 0, w = 4, h = 4, attach = { 'horse', 'dog' } }",
                "GameItem { name = 'horse', x = 10, y = 0, w = 4, h = 4 }",
                "GameItem { name = 'dog', x = 20, y = 0, w = 4, h = 4, attach = { 'cart', 'horse' } }",
                "GameItem { name = 'busy', x = 30, y = 0, w = 4, h = 4 }",
                "GameItem { name = 'sled', x = 40, y = 0, w = 4, h = 4, attach = { 'busy' } }"});
    EXPECT_EQ(Eval("return StartAniMove('cart', 6, 2, 1)"), "true");
    EXPECT_EQ(Describe(mSquare->GetSceneAnis()), "TAniMove cart, TAniMove horse, TAniMove dog");
    for (int i = 0; i < 3; ++i)
        Step(0.5f);
    struct Case {
        const char* name;
        int32_t left;
        int32_t top;
    };
    const Case moved[] = {{"cart", 6, 2}, {"horse", 16, 2}, {"dog", 26, 2}};
    for (const Case& c : moved) {
        EXPECT_EQ(Item(c.name)->GetRect().left, c.left) << c.name;
        EXPECT_EQ(Item(c.name)->GetRect().top, c.top) << c.name;
    }
    // MoveTo passes its offset on; an attached item busy with its own ani stays, and the start
    // still answers for the item itself.
    Step(0.0f);
    EXPECT_EQ(Eval("StartAniRotate('busy', 10, 5) StartAniAccMoveTo('sled', 50, 10, 1, 1)"), "");
    const auto* sled = dynamic_cast<const TAniMove*>(mSquare->GetSceneAnis().GetAt(1));
    ASSERT_NE(sled, nullptr);
    EXPECT_FLOAT_EQ(sled->GetOffsetX(), 10.0f);
    EXPECT_FLOAT_EQ(sled->GetOffsetY(), 10.0f);
    EXPECT_EQ(Describe(mSquare->GetSceneAnis()), "TAniRotate busy, TAniMove sled");
}

TEST_F(AniFunctionsTest, FunctionAnisReplaceThemselvesAndUnloadTheirOwnScene)
{
    MakeSquare({});
    TImageWindow* well = AsImageWindow(Add(mMain,
                                           "ImageWindow { name = 'Well', x = 0, y = 0, w = 100, h = 100, show = true, "
                                           "childrenItems = \"GameItem{ name = 'bucket', x = 1, y = 1, w = 4, h = 4 }, "
                                           "GameItem{ name = 'rope', x = 1, y = 1, w = 4, h = 4 }\" }"));
    ASSERT_NE(well, nullptr);
    well->LoadImages();
    EXPECT_EQ(Eval("ActiveGameScene = 'Well' "
                   "function Swing(elapsed, dt) Say('swing ' .. thisItem) StartAniMoveTo(thisItem, 9, 9, 1) end "
                   "function Close(elapsed, dt) Say('close') RemoveGameSceneChildren('Well') end "
                   "function Idle() end "
                   "return StartAniFunction('bucket', 'Swing'), StartAniFunction('bucket', 'Idle'), "
                   "StartAniFunction('bucket', 'Nothing'), StartAniFunction('nobody', 'Idle')"),
              "true false false false");
    // The function replaces its own ani by a move in the middle of the pass.
    Step(0.02f);
    EXPECT_EQ(Log(), "swing bucket");
    EXPECT_EQ(Describe(well->GetSceneAnis()), "TAniMove bucket");
    // StopAniFunction takes out every ani of the window, a move too.
    EXPECT_EQ(Eval("return StopAniFunction('bucket'), StopAniFunction('nobody')"), "true false");
    EXPECT_EQ(well->GetSceneAnis().GetCount(), 0);

    // A function that unloads its own scene: the list is emptied under the running ani.
    EXPECT_EQ(Eval("return StartAniFunction('rope', 'Close'), StartAniMove('bucket', 1, 1, 1)"), "true true");
    Step(0.02f);
    EXPECT_EQ(Log(), "swing bucket, close");
    EXPECT_EQ(well->FindByName("rope"), nullptr);
    EXPECT_EQ(well->GetSceneAnis().GetCount(), 0);
    Step(0.02f);
}

TEST_F(AniFunctionsTest, ItemEffectsRunInTheItem)
{
    MakeSquare({"GameItem { name = 'lamp', x = 10, y = 10, w = 7, h = 5 }",
                "GameItemEx { name = 'moth', x = 0, y = 0 }", "Window { name = 'plain', x = 0, y = 0, w = 4, h = 4 }"});
    TGameItem* lamp = Item("lamp");
    TGameItemEx* moth = AsGameItemEx(mSquare->FindByName("moth"));
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(moth, nullptr);
    struct Case {
        const char* chunk;
        const char* expected;
    };
    const Case cases[] = {
        {"return StartAniItemFound('lamp', 2), StartAniItemFound('moth', 2), StartAniItemFound('plain', 2)",
         "true false false"},
        {"return StartAniSize('lamp', 1, 1), StartAniSize('lamp', 1.5, 1), StartAniSize('lamp', 1.5, 1), "
         "StartAniSize('moth', 2, 1)",
         "false true false false"},
        {"StartAniColor('lamp', { { 1, 0, 0, 1 }, { 0, 1 } }, 2) StartAniColor('moth', { { 0, 0, 1, 1 }, {} }, 3) "
         "StartAniColor('plain', { {}, {} }, 1)",
         ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
    // The pulse scales about the rectangle's centre, halves truncated.
    EXPECT_TRUE(lamp->GetPulse().mActive);
    EXPECT_FLOAT_EQ(lamp->GetPulse().mDuration, 2.0f);
    EXPECT_EQ(lamp->GetCenter(), TPoint(13, 12));
    EXPECT_GT(lamp->GetRunningCount(), 0);
    EXPECT_TRUE(lamp->GetColorMorph().mActive);
    EXPECT_EQ(lamp->GetColorMorph().mTo, TColor(0.0f, 1.0f, 0.0f, 0.0f));
    // The alpha fade belongs to game windows only; a fade asked of another window is logged, and
    // one of a window that does not exist is not.
    {
        WispTest::TLogCapture log;
        EXPECT_EQ(Eval("StartAniAlpha('lamp', 0.25, 0) StartAniAlpha('plain', 0, 0) StartAniAlpha('nobody', 0, 0)"),
                  "");
        EXPECT_EQ(log.Matching("[StartAniAlpha]").size(), 1u);
        EXPECT_TRUE(log.Contains("plain is a TWindow, not a game window"));
    }
    EXPECT_FLOAT_EQ(lamp->GetAlpha(), 0.25f);
    EXPECT_TRUE(mSquare->FindByName("plain")->HasFlags(TWindow::kFlagVisible));
}

TEST_F(AniFunctionsTest, QuakeQueuesItsScheduleOnTheMainSceneList)
{
    EXPECT_EQ(Eval("return StartAniQuake('door', 5, 10, 15)"), "false");
    MakeSquare({"GameItem { name = 'door', x = 40, y = 30, w = 4, h = 4 }",
                "GameItem { name = 'hatch', x = 8, y = 6, w = 4, h = 4, visible = false }"});
    auto schedule = [this]() {
        std::string text;
        TAniList& list = mMain->GetSceneAnis();
        for (int i = 0; i < list.GetCount(); ++i) {
            const auto* command = dynamic_cast<const TAniCommand*>(list.GetAt(i));
            if (command == nullptr)
                continue;
            char delay[32];
            std::snprintf(delay, sizeof delay, "%g: ", command->GetDuration());
            text += std::string(text.empty() ? "" : "; ") + delay + command->GetCommand().CStr();
        }
        return text;
    };
    EXPECT_EQ(Eval("return StartAniQuake('door', 5, 10, 15), StartAniQuake('door', 5, 0, 15)"), "true false");
    EXPECT_EQ(schedule(),
              "0: StartAniZoom('door', 1.005000, 1.000000); "
              "1: StartAniQuakeMove('door', 40.000000, 30.000000, 5.000000, 10.000000, 0.000000, "
              "11.000000); "
              "10.9: StartAniMoveTo('door', 40.000000, 30.000000, 0.100000); "
              "12.1: DisappearItem('door', 0.000000)");
    // A hidden item fades in first; everything but the move back waits for it.
    mMain->GetSceneAnis().Clear();
    EXPECT_EQ(Eval("return StartAniQuake('hatch', 2, 4, 30)"), "true");
    EXPECT_TRUE(Item("hatch")->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(schedule(),
              "2: StartAniZoom('hatch', 1.005000, 2.000000); "
              "4: StartAniQuakeMove('hatch', 8.000000, 6.000000, 2.000000, 4.000000, 0.000000, "
              "22.000000); "
              "21.75: StartAniMoveTo('hatch', 8.000000, 6.000000, 0.250000); "
              "26.25: DisappearItem('hatch', 2.000000)");

    // A step moves the item on the half sine and queues the next; the last step does nothing.
    mMain->GetSceneAnis().Clear();
    SeedGameRand(7);
    EXPECT_EQ(Eval("StartAniQuakeMove('door', 40, 30, 5, 10, 5.5, 11)"), "");
    const TRect stepped = Item("door")->GetRect();
    const float dx = static_cast<float>(stepped.left - 40);
    const float dy = static_cast<float>(stepped.top - 30);
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 5.0f, 1.0f);
    EXPECT_EQ(schedule(),
              "0.1: StartAniQuakeMove('door', 40.000000, 30.000000, 5.000000, 10.000000, 5.600000, "
              "11.000000)");
    mMain->GetSceneAnis().Clear();
    EXPECT_EQ(Eval("StartAniQuakeMove('door', 40, 30, 5, 10, 10.9, 11) StartAniQuakeMove('door', 0, 0, 5, 0, 0, 11)"),
              "");
    EXPECT_EQ(schedule(), "");
    EXPECT_EQ(Item("door")->GetRect(), stepped);
}

TEST_F(AniFunctionsTest, QuakeCommandsHoldOnlyFiniteNumbers)
{
    MakeSquare({"GameItem { name = 'door', x = 40, y = 30, w = 4, h = 4 }"});
    struct TCase {
        const char* call;
        const char* answer;
    };
    // "%f" writes "-nan" or "inf", which the command's Lua reads as a missing variable.
    const TCase cases[] = {
        {"StartAniQuake('door', 0/0, 1e9)", "false"},
        {"StartAniQuake('door', 5, 1/0, 15)", "false"},
        {"StartAniQuake('door', 5, 10, -1/0)", "false"},
        {"StartAniQuake('door', 5, 1e-40, 15)", "false"}, // a step of 1 / rate beyond a float
        {"StartAniQuake('door', 5, 10, 3e38)", "false"},  // 11 / 15 of it beyond a float
        {"StartAniQuake('door', 1e30, 1e9, 15)", "true"},
        {"StartAniQuakeMove('door', 0/0, 30, 5, 10, 0, 11)", ""},
        {"StartAniQuakeMove('door', 40, 30, 1/0, 10, 0, 11)", ""},
    };
    for (const TCase& c : cases) {
        TAniList& list = mMain->GetSceneAnis();
        list.Clear();
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.answer) << c.call;
        std::vector<std::string> commands;
        for (int i = 0; i < list.GetCount(); ++i) {
            if (const auto* command = dynamic_cast<const TAniCommand*>(list.GetAt(i)))
                commands.push_back(command->GetCommand().CStr());
        }
        EXPECT_EQ(commands.empty(), std::string(c.answer) != "true") << c.call;
        for (const std::string& command : commands)
            EXPECT_EQ(Eval(command), "") << c.call << ": " << command;
    }
}

// A spline item keeps a float position: moves toward infinity or NaN place it within the window
// limit, NaN as 0, and a move started from the limit goes on from there.
TEST_F(AniFunctionsTest, SplineItemMovesStayWithinTheWindowLimit)
{
    struct TCase {
        const char* name;
        const char* chunk;
        const char* position;
    };
    const TCase cases[] = {
        {"moth", "StartAniMoveTo('moth', 1/0, -1/0, 1)", "16777216 -16777216"},
        {"wasp", "StartAniMove('wasp', 0/0, 1e30, 1)", "0 16777216"},
        {"gnat", "StartAniMoveTo('gnat', -1e30, 0, 0)", "-16777216 0"},
    };
    MakeSquare({"GameItemEx { name = 'moth', x = 10, y = 20 }", "GameItemEx { name = 'wasp', x = 10, y = 20 }",
                "GameItemEx { name = 'gnat', x = 10, y = 20 }"});
    for (const TCase& c : cases) {
        const std::string name = c.name;
        ASSERT_EQ(Eval(c.chunk), "") << c.chunk;
        for (int i = 0; i < 3; ++i)
            Step(0.5f);
        EXPECT_EQ(Eval("return GetItemPos('" + name + "', 0), GetItemPos('" + name + "', 1)"), c.position) << c.chunk;
        // The next move starts from where the item stopped.
        ASSERT_EQ(Eval("StartAniMove('" + name + "', 5, 5, 1)"), "") << c.chunk;
        for (int i = 0; i < 3; ++i)
            Step(0.5f);
        const auto* item = AsGameItemEx(mSquare->FindByName(c.name));
        ASSERT_NE(item, nullptr);
        for (float coordinate : {item->GetX(), item->GetY()}) {
            EXPECT_TRUE(std::isfinite(coordinate)) << c.chunk;
            EXPECT_LE(std::fabs(coordinate), static_cast<float>(TWindow::kCoordinateLimit)) << c.chunk;
        }
    }
}

TEST_F(AniFunctionsTest, ActionsStartOnceStopAndSkip)
{
    EXPECT_EQ(Eval("Opening = { { time = 1, onBegin = function() Say('one') end }, "
                   "{ time = 2, onBegin = function() Say('two') end, onEnd = function() Say('two done') end } } "
                   "NotATable = 5"),
              "");
    // No list anywhere: the scene functions fail, the global ones do not.
    EXPECT_EQ(Eval("return StartAction('Opening'), StopAction('Opening'), SkipSection('Opening'), "
                   "StopGlobalAction('Opening')"),
              "false false false true");
    MakeSquare({});
    struct Case {
        const char* chunk;
        const char* expected;
    };
    const Case cases[] = {
        {"return StartAction('NotATable'), StartAction('Missing'), SkipSection('Missing')", "false false false"},
        {"return StartAction('Opening'), StartAction('Opening')", "true false"},
        {"return StopAction('Missing'), StopGlobalAction('Missing')", "true true"},
        {"return StartGlobalAction('Opening'), StartGlobalAction('Opening')", "true false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
    EXPECT_EQ(Describe(mSquare->GetSceneAnis()), "TAction");
    EXPECT_EQ(Describe(mGame->GetGameThread()->GetGlobalAnis()), "TAction");

    // Skipping jumps to the end of the current step: the second step begins in the next pass.
    Step(0.1f);
    EXPECT_EQ(Log(), "one");
    EXPECT_EQ(Eval("return SkipSection('Opening')"), "true");
    Step(0.0f);
    EXPECT_EQ(Log(), "one, two");
    // Stopped, it may start again, in the same place of the list.
    EXPECT_EQ(Eval("return StopAction('Opening'), StartAction('Opening')"), "true true");
    EXPECT_EQ(Describe(mSquare->GetSceneAnis()), "TAction");
    // Without an active scene the main scene's list takes actions.
    EXPECT_EQ(Eval("ActiveGameScene = nil return StartAction('Opening')"), "true");
    EXPECT_EQ(Describe(mMain->GetSceneAnis()), "TAction");
}

TEST_F(AniFunctionsTest, WindowAnimationClockIsTheTasksOwn)
{
    MakeSquare({"GameItem { name = 'lamp', x = 0, y = 0, w = 4, h = 4 }"});
    EXPECT_EQ(GetWindowAnimPtr(nullptr), nullptr);
    TGameItem* lamp = Item("lamp");
    lamp->StartAnimating();
    ASSERT_NE(gGameClock, nullptr);
    EXPECT_EQ(GetWindowAnimPtr(lamp), gGameClock);
    // A window without a task gets one, on its modal's clock.
    TWindow* plain = Add(mSquare, "Window { name = 'plain' }");
    ASSERT_EQ(plain->GetAnimation() != nullptr, true);
    EXPECT_EQ(GetWindowAnimPtr(plain), plain->GetModal()->GetClock());
}

TEST_F(AniFunctionsTest, ItemGeometryEdgeCases)
{
    // The square stands at (20, 10) on the screen; "post" is 5 pixels wide at left 10.
    MakeSquare({"GameItem { name = 'post', x = 10, y = 4, w = 5, h = 6, scale = 0.5 }",
                "GameItem { name = 'crate', x = 0, y = 0, w = 400, h = 200 }",
                "GameItem { name = 'box', x = 0, y = 0, w = 50, h = 40 }",
                "GameItemEx { name = 'moth', x = 0, y = 0 }"});
    mSquare->SetPosition(20, 10);
    Add(mGame, "GameItem { name = 'far', x = 0, y = 0, w = 4, h = 4 }");
    mQuad = std::make_unique<TWindow3D>();
    TWindow3D* quad = mQuad.get();
    quad->SetName("quad");
    mMain->AddChild(quad, false);
    struct Case {
        const char* chunk;
        const char* expected;
    };
    const Case cases[] = {
        {"local p = { x = 7, y = 7 } GetItemPosPoint('nobody', p) local c = { x = 7 } GetItemCenterPoint('nobody', c) "
         "return GetItemPos('nobody', 0), GetItemCenter('nobody', 1), GetItemSize('nobody', 0), p.x, p.y, c.x, c.y",
         "0 0 0 0 0 0 0"},
        // Parent coordinates for the position, screen coordinates with halves for the centre.
        {"return GetItemPos('post', 0), GetItemPos('post', 1), GetItemCenter('post', 0), GetItemCenter('post', 1), "
         "GetItemSize('post', 0), GetItemSize('post', 7)",
         "10 4 32.5 17 5 6"},
        {"local p = {} GetItemPosPoint('post', p) local s = {} GetItemSizePoint('post', s) local c = {} "
         "GetItemCenterPoint('post', c) return p.x, p.y, s.x, s.y, c.x, c.y",
         "10 4 5 6 32.5 17"},
        // Truncation toward zero, the stored centre following.
        {"SetItemPos('post', 10.9, -3.7) return GetItemPos('post', 0), GetItemPos('post', 1)", "10 -3"},
        {"SetItemCenter('post', 100, 0) return GetItemPos('post', 0), GetItemPos('post', 1)", "97 -3"},
        {"SetWindowPosition('post', 1, 2) SetItemPosDelta('post', 2.5, -1) return GetItemPos('post', 0), "
         "GetItemPos('post', 1)",
         "3 1"},
        // The shift counts from where the description put the item.
        {"SetItemShift('post', 3, 1) SetItemShift('post', 3, 1) return GetItemPos('post', 0), GetItemPos('post', 1)",
         "13 5"},
        // A spline item keeps its floats and reads them truncated, the centre too.
        {"SetItemPos('moth', 10.9, -3.7) return GetItemPos('moth', 0), GetItemPos('moth', 1), "
         "GetItemCenter('moth', 0), GetItemCenter('moth', 1)",
         "10 -3 10 -3"},
        {"SetItemAngle('post', 90) SetItemAngle('moth', -45) return GetItemAngle('post'), GetItemAngle('moth'), "
         "GetItemAngle('quad'), GetItemAngle('nobody')",
         "90 -45 0 0"},
        // The scale resizes from the natural size about the centre; the description's stays.
        {"SetItemScale('post', 1.5) return GetItemSize('post', 0), GetItemSize('post', 1), GetItemScale('post'), "
         "GetItemScale('moth')",
         "6 8 0.5 0"},
        {"SetItemScaleXY('post', 2, 1) return GetItemSize('post', 0), GetItemSize('post', 1)", "10 6"},
        {"SetItemAlpha('post', -0.5) SetItemAlpha('quad', -0.5) SetItemAlpha('far', 0.75) SetItemAlpha('moth', -1) "
         "return GetItemAlpha('post'), GetItemAlpha('far'), GetItemAlpha('moth')",
         "0.5 0.75 0"},
        {"SetItemAlpha('Square:post', 0.25) SetItemAlpha('Square:far', 0.5) return GetItemAlpha('post'), "
         "GetItemAlpha('far')",
         "0.25 0.75"},
        // Fitted into the box, never enlarged, and centred on the point either way.
        {"SetItemMaxSize('crate', 100, 100, 50, 60, false) return GetItemSize('crate', 0), GetItemSize('crate', 1), "
         "GetItemPos('crate', 0), GetItemPos('crate', 1)",
         "100 50 0 35"},
        {"SetItemMaxSize('box', 100, 100, 11, 20, true) return GetItemSize('box', 0), GetItemSize('box', 1), "
         "GetItemPos('box', 0), GetItemPos('box', 1)",
         "50 40 -14 0"},
        {"SetItemMaxSize('crate', 30, 100, 0, 0, false) return GetItemSize('crate', 0), GetItemSize('crate', 1)",
         "30 15"},
        {"SetItemMaxSize('box', 100, 20, 0, 0, false) return GetItemSize('box', 0), GetItemSize('box', 1)", "25 20"},
        // No range limits: a negative box gives a negative size.
        {"SetItemMaxSize('box', -10, 100, 0, 0, false) return GetItemSize('box', 0), GetItemSize('box', 1)", "-10 -8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
    EXPECT_FLOAT_EQ(quad->GetAlpha(), -0.5f);
    EXPECT_EQ(Item("box")->GetHudImageWidth(), 0);

    TGameItem* post = Item("post");
    TGameItemEx* moth = AsGameItemEx(mSquare->FindByName("moth"));
    ASSERT_NE(moth, nullptr);
    EXPECT_FLOAT_EQ(post->GetAngle(), 90.0f * 3.1415927f / 180.0f);
    EXPECT_FLOAT_EQ(moth->GetX(), 10.9f);
    // A spline item's zoom compounds on its transform; a scene item's is set.
    EXPECT_EQ(Eval("SetItemZoom('moth', 2) SetItemZoom('moth', 2) SetItemZoom('post', 2) SetItemZoom('post', 3) "
                   "SetItemZoomXY('post', 1.5, 0.5) SetItemSkew('post', 180, -90) SetItemHFlip('post', true) "
                   "SetItemColor('post', 0.1, 0.2, 0.3) SetItemOrigin('post', 1, 2) MoveItemOrigin('post', 1, 1)"),
              "");
    EXPECT_FLOAT_EQ(moth->GetZoom(), 2.0f);
    EXPECT_FLOAT_EQ(moth->GetTextureRecord().mMatrix.m[0], 4.0f);
    EXPECT_FLOAT_EQ(post->GetDrawScale(), 3.0f);
    EXPECT_FLOAT_EQ(post->GetZoomX(), 1.5f);
    EXPECT_FLOAT_EQ(post->GetZoomY(), 0.5f);
    EXPECT_NEAR(post->GetSkew().x, 3.1415927f, 1e-6f);
    EXPECT_NEAR(post->GetSkew().y, -3.1415927f / 2.0f, 1e-6f);
    EXPECT_EQ(post->GetColor(), TColor(0.1f, 0.2f, 0.3f, 0.25f));
    EXPECT_FLOAT_EQ(post->GetOrigin().x, 2.0f);
    EXPECT_FLOAT_EQ(post->GetOrigin().y, 3.0f);
}

} // namespace
