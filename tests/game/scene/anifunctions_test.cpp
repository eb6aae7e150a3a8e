// The game's animation functions on the manual clock: delayed commands on the main and the
// active scene's lists; then the item geometry functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"
#include "game/core/anitypes.h"
#include "game/core/gamemain.h"
#include "game/core/gamemath.h"
#include "game/core/gamescenes.h"
#include "game/core/tani.h"
#include "game/core/tanilua.h"
#include "game/core/tgame.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/timagewindow.h"
#include "tests/support/gamesupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;

namespace {

class AniFunctionsTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        mManager->RegisterWindowType("GameItem", &TGameItem::Create);
        mManager->RegisterWindowType("GameItemEx", &TGameItemEx::Create);
        mManager->RegisterWindowType("ImageWindow", &TImageWindow::Create);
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
