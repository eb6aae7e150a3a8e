// The animation actions on the two item kinds: scene items turn, scale and zoom; spline items
// zoom and take moves and paths at their float position; the SetThisItem functions a function
// ani defines for its item, and what they do once the item is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <lua.hpp>

#include "core/gui/twindowmanager.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "game/anim/anitypes.h"
#include "game/app/gamemain.h"
#include "game/anim/tanilua.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

constexpr float kItemPi = 3.1415927f;

class ItemAnisTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "GameItemEx"});
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        mManager->RunScriptWithParent(mGame, "MakeDialog { GameItem { name = 'box', x = 100, y = 50, w = 40, h = 20 } }");
        mManager->RunScriptWithParent(mGame, "MakeDialog { GameItemEx { name = 'moth', x = 10, y = 20 } }");
        mItem = AsGameItem(mGame->FindByName("box"));
        mItemEx = AsGameItemEx(mGame->FindByName("moth"));
        ASSERT_NE(mItem, nullptr);
        ASSERT_NE(mItemEx, nullptr);
    }
    void TearDown() override
    {
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }
    std::unique_ptr<TLuaTable> Table(const std::string& expression)
    {
        lua_State* L = mScript->GetOwnLuaState();
        EXPECT_EQ(Eval("aniTable = " + expression), "") << expression;
        lua_getglobal(L, "aniTable");
        std::unique_ptr<TLuaTable> table = TLuaTable::FromStack(L, -1);
        lua_pop(L, 1);
        return table;
    }
    // A function ani on window whose function is the Lua text's body.
    std::unique_ptr<TAniFunc> FunctionAni(TWindow* window, const std::string& body)
    {
        auto ani = std::make_unique<TAniFunc>();
        ani->Setup(window, Table("{ func = function() " + body + " end }")->GetFunction("func"));
        ani->Start();
        return ani;
    }

    TGame* mGame = nullptr;
    TGameItem* mItem = nullptr;
    TGameItemEx* mItemEx = nullptr;
};

TEST_F(ItemAnisTest, SceneItemsTurnFromTheirAngleLinearlyEasedOrByASpeed)
{
    struct Case {
        const char* table;
        float step;
        float turned;
    };
    const Case cases[] = {
        {"{ angle = 90, time = 1 }", 0.5f, 45.0f},
        {"{ angle = 90, time = 1, acc = true }", 0.5f, 22.5f},
        {"{ angle = 90, time = 1 }", 1.5f, 90.0f},
        // A negative time turns at angle / |time| degrees a second for ever.
        {"{ angle = 90, time = -2 }", 3.0f, 135.0f},
    };
    for (const Case& c : cases) {
        mItem->SetAngle(0.25f);
        TAniRotate rotate;
        rotate.SetTarget(mItem);
        ASSERT_TRUE(rotate.InitFromTable(*Table(c.table))) << c.table;
        rotate.Start();
        EXPECT_TRUE(rotate.Process(c.step)) << c.table;
        EXPECT_NEAR(mItem->GetAngle(), 0.25f + c.turned * kItemPi / 180.0f, 1e-5f) << c.table;
    }
    // A spline item does not turn.
    TAniRotate rotate;
    EXPECT_FALSE(rotate.Setup(mItemEx, 90, 1));
}

TEST_F(ItemAnisTest, SceneItemsScaleAroundTheirCentre)
{
    TAniScale scale;
    scale.SetTarget(mItem);
    ASSERT_TRUE(scale.InitFromTable(*Table("{ scale = 1, time = 1 }")));
    scale.Start();
    scale.Process(0.5f);
    EXPECT_EQ(mItem->GetRect().GetWidth(), 60);
    EXPECT_EQ(mItem->GetRect().GetHeight(), 30);
    scale.Process(0.5f);
    EXPECT_EQ(mItem->GetRect().GetWidth(), 80);
    // The centre stays where it was.
    EXPECT_EQ(mItem->GetRect().left + mItem->GetRect().GetWidth() / 2, 120);

    TAniScale spline;
    spline.SetTarget(mItemEx);
    EXPECT_FALSE(spline.InitFromTable(*Table("{ scale = 1, time = 1 }")));
}

TEST_F(ItemAnisTest, BothItemKindsZoomFromTheirOwnZoom)
{
    mItem->SetDrawScale(2.0f);
    mItemEx->SetScale(0.5f);
    struct Case {
        TWindow* window;
        float source;
    };
    for (const Case& c : {Case{mItem, 2.0f}, Case{mItemEx, 0.5f}}) {
        TAniZoom zoom;
        zoom.SetTarget(c.window);
        ASSERT_TRUE(zoom.InitFromTable(*Table("{ zoom = 4, time = 1 }")));
        EXPECT_EQ(zoom.GetSourceZoom(), c.source);
        zoom.Start();
        zoom.Process(0.5f);
        const float expected = c.source + (4.0f - c.source) * 0.5f;
        EXPECT_FLOAT_EQ(zoom.GetCurrentZoom(), expected);
        EXPECT_FLOAT_EQ(c.window == mItem ? mItem->GetDrawScale() : mItemEx->GetZoom(), expected);
    }
    // With acc above 0 the zoom eases in by the cube of the progress.
    TAniZoom eased;
    eased.SetTarget(mItem);
    ASSERT_TRUE(eased.InitFromTable(*Table("{ zoom = 3, time = 1, acc = 1, sourceZoom = 1 }")));
    eased.Start();
    eased.Process(0.5f);
    EXPECT_FLOAT_EQ(mItem->GetDrawScale(), 1.25f);
}

TEST_F(ItemAnisTest, SplineItemsMoveAndFollowPathsAtTheirFloatPosition)
{
    mItemEx->SetPosition(10.75f, 20.5f);
    TAniMove move;
    move.SetTarget(mItemEx);
    ASSERT_TRUE(move.InitFromTable(*Table("{ pos = { x = 15, y = 21 }, time = 1 }")));
    move.Start();
    move.Process(0.5f);
    // The start is the float position truncated; the steps keep their fractions.
    EXPECT_EQ(mItemEx->GetX(), 12.5f);
    EXPECT_EQ(mItemEx->GetY(), 20.5f);
    EXPECT_EQ(mItemEx->GetRect(), TRect(0, 0, 1024, 768)) << "the window itself stays";

    TAniPathMove path;
    path.SetTarget(mItemEx);
    ASSERT_TRUE(path.InitFromTable(
        *Table("{ path = { { x = 0, y = 0, time = 1 }, { x = 3, y = 1, time = 1 } } }")));
    path.Start();
    path.Process(0.5f);
    EXPECT_EQ(mItemEx->GetX(), 12.0f + 1.5f);
    EXPECT_EQ(mItemEx->GetY(), 20.0f + 0.5f);
}

TEST_F(ItemAnisTest, FunctionAnisDefineTheSetThisItemFunctionsForTheirItem)
{
    std::unique_ptr<TAniFunc> onBox = FunctionAni(
        mItem, "SetThisItemAngle(90) SetThisItemAlpha(-0.5) SetThisItemZoom(2) SetThisItemShift(3, 4) "
               "keptAngle = SetThisItemAngle");
    EXPECT_TRUE(onBox->Process(0.02f));
    EXPECT_EQ(Eval("return thisItem"), "box");
    EXPECT_FLOAT_EQ(mItem->GetAngle(), kItemPi / 2.0f);
    EXPECT_EQ(mItem->GetAlpha(), 0.5f);
    EXPECT_EQ(mItem->GetDrawScale(), 2.0f);
    EXPECT_EQ(mItem->GetRect().left, mItem->GetBasePosition().x + 3);
    EXPECT_EQ(mItem->GetRect().top, mItem->GetBasePosition().y + 4);

    // A spline item gets no shift of its own: the one defined last stays the box's.
    std::unique_ptr<TAniFunc> onMoth = FunctionAni(
        mItemEx, "SetThisItemAngle(180) SetThisItemAlpha(0.25) SetThisItemZoom(3) SetThisItemShift(5, 6)");
    EXPECT_TRUE(onMoth->Process(0.02f));
    EXPECT_FLOAT_EQ(mItemEx->GetAngle(), kItemPi);
    EXPECT_EQ(mItemEx->GetAlpha(), 0.25f);
    EXPECT_EQ(mItemEx->GetZoom(), 3.0f);
    EXPECT_EQ(mItemEx->GetX(), 10.0f);
    EXPECT_EQ(mItem->GetRect().left, mItem->GetBasePosition().x + 5);

    // The box's function kept from before does nothing once the box is gone, and says so once.
    onBox.reset();
    mManager->SafeDestroyWindow(mItem);
    mManager->Update();
    WispTest::TLogCapture log;
    EXPECT_EQ(Eval("keptAngle(45) keptAngle(45)"), "");
    EXPECT_EQ(log.Matching("SetThisItemAngle: its item is gone").size(), 1u);
}

} // namespace
