// The listing of a scene window's scene children under both flavours: the saver also leaves out
// "hint_item".
#include <gtest/gtest.h>

#include <string>

#include "core/gui/twindowmanager.h"
#include "game/core/tgame.h"
#include "game/scene/timagewindow.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// Lists the scene children of one image window under each flavour and compares the names. The
// flavour scope is a member, so it is in force before SetUp makes the game.
class SceneNamesTest : public WispTest::TGameTest, public WispTest::TFlavourParam {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"ImageWindow"});
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
    }

    WispTest::TFlavourScope mFlavour{GetParam()};
    TGame* mGame = nullptr;
};

TEST_P(SceneNamesTest, LeftOutChildrenFollowTheFlavour)
{
    TWindow* scene = MakeDialogUnder(mGame, "ImageWindow { name = 'square', x = 0, y = 0 }");
    ASSERT_NE(scene, nullptr);
    // Made back to front: each new child is the front one.
    for (const char* name : {"LockLayer", "room1", "hint_item", "WindowLayer"})
        ASSERT_NE(MakeDialogUnder(scene, std::string("ImageWindow { name = '") + name + "', x = 0, y = 0 }"), nullptr);
    // This child is the front one but not an image window, so it must be missing from both
    // listings.
    ASSERT_NE(MakeDialogUnder(scene, "Window { name = 'plain' }"), nullptr);
    // Names come front to back, each followed by a space. Both flavours drop the two layer names,
    // so the game gives "hint_item room1 " and the saver "room1 ".
    EXPECT_EQ(TImageWindow::CollectSceneNames(scene),
              TString(GetParam()->IsScreenSaver() ? "room1 " : "hint_item room1 "));
}

INSTANTIATE_TEST_SUITE_P(Flavours, SceneNamesTest, ::testing::Values(&TFlavour::Game(), &TFlavour::ScreenSaver()),
                         WispTest::FlavourParamName);

} // namespace
