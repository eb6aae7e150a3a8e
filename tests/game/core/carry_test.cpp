// The carried item on the game window: the mini-game report, the window's click text, lifting an
// item to the game window. The scripts' hooks write into a Lua trace that the tests read back.
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/tassetmanager.h"
#include "core/gui/twindowmanager.h"
#include "game/core/gamemain.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;

namespace {

const char* const kCarryTraceScript = "trace = {} "
                                      "function note(s) trace[#trace + 1] = s end "
                                      "function MiniGameDone(n) note('done:' .. tostring(n)) end";

class CarryTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        mManager->RegisterWindowType("GameItem", &TGameItem::Create);
        mGame = MakeGame(mGameKeys);
        ASSERT_NE(mGame, nullptr);
        ASSERT_EQ(Eval(kCarryTraceScript), "");
        gScreenMouseCaptured = false;
    }
    void TearDown() override
    {
        gScreenMouseCaptured = false;
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    // A scene item under parent (the game window when null); its fields in Lua.
    TGameItem* Make(const std::string& fields, TWindow* parent = nullptr)
    {
        TWindow* under = parent != nullptr ? parent : mGame;
        const size_t before = under->GetChildren().size();
        mManager->RunScriptWithParent(under, ("MakeDialog { GameItem { " + fields + " } }").c_str());
        EXPECT_EQ(under->GetChildren().size(), before + 1) << fields;
        return under->GetChildren().size() > before ? AsGameItem(under->GetChildren().front()) : nullptr;
    }
    // The trace since the last read, joined by spaces.
    std::string Trace() { return Eval("local r = table.concat(trace, ' ') trace = {} return r"); }

    std::string mGameKeys;
    TAssetManager mAssets;
    TGame* mGame = nullptr;
};

class CarryClickTextTest : public CarryTest {
protected:
    CarryClickTextTest() { mGameKeys = ", OnClick = \"note('click:' .. thisItem)\""; }
};

TEST_F(CarryTest, MiniGameDoneTellsTheScriptsTheWindowsName)
{
    EXPECT_TRUE(mGame->OnMiniGameDone("ISpy_barn"));
    EXPECT_EQ(Trace(), "done:ISpy_barn");

    // Without the scripts' function the report still counts as made; the script layer logs it.
    ASSERT_EQ(Eval("MiniGameDone = nil"), "");
    WispTest::TLogCapture log;
    EXPECT_TRUE(mGame->OnMiniGameDone("GameWheels"));
    EXPECT_FALSE(log.Lines().empty());
}

TEST_F(CarryTest, SetThisItemIsFalseWithoutAClickText)
{
    EXPECT_FALSE(mGame->SetThisItem());
    EXPECT_EQ(Eval("return thisItem"), "nil");
}

TEST_F(CarryClickTextTest, SetThisItemRunsTheClickTextAsTheGameWindow)
{
    ASSERT_EQ(Eval("thisItem = 'lantern'"), "");
    EXPECT_TRUE(mGame->SetThisItem());
    EXPECT_EQ(Trace(), "click:GameField");
}

TEST_F(CarryTest, ToGlobalItemLiftsTheItemToTheGameWindowKeepingItsScreenPlace)
{
    TGameItem* scene = Make("name = 'square', x = 100, y = 50, w = 600, h = 400");
    ASSERT_NE(scene, nullptr);
    TGameItem* shelf = Make("name = 'shelf', x = 30, y = 20, w = 200, h = 100", scene);
    ASSERT_NE(shelf, nullptr);
    TGameItem* can = Make("name = 'oilcan', x = 7, y = 9, w = 30, h = 30", shelf);
    ASSERT_NE(can, nullptr);
    const TRect before = can->GetGlobalRect();

    ASSERT_EQ(Eval("ToGlobalItem('oilcan')"), "");
    EXPECT_EQ(can->GetParent(), mGame);
    const TRect after = can->GetGlobalRect();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);

    // A direct child of the game window and a missing name stay as they are.
    ASSERT_EQ(Eval("ToGlobalItem('oilcan') ToGlobalItem('nothing')"), "");
    EXPECT_EQ(can->GetParent(), mGame);

    // An item below a nested window named "GameField" stops there.
    shelf->SetName("GameField");
    TGameItem* cup = Make("name = 'cup', x = 1, y = 2, w = 10, h = 10", can);
    ASSERT_NE(cup, nullptr);
    can->ReparentKeepPosition(shelf);
    mGame->ToGlobalItem("cup");
    EXPECT_EQ(cup->GetParent(), shelf);

    // With no "GameField" above it the item is left where it is.
    shelf->SetName("shelf");
    mGame->SetName("board");
    mGame->ToGlobalItem("cup");
    EXPECT_EQ(cup->GetParent(), shelf);
    mGame->SetName("GameField");
}

} // namespace
