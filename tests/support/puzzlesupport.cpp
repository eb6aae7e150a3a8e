// The puzzle boards' shared fixture.
#include "tests/support/puzzlesupport.h"

#include <gtest/gtest.h>

#include "core/gui/twindowmanager.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace WispTest {

// Puts up a game window with one board type, runs a Lua test script in it and hands back what the
// script noted. SetUpPuzzle comes first: MakeDialog builds under the game it makes, and Trace
// reads the table its script creates. An ASSERT that fails here leaves only this method, so the
// calling test goes on unless it checks for the failure.
void TPuzzleTest::SetUpPuzzle(const char* boardType, const std::string& script)
{
    mSounds = std::make_unique<TGameSounds>();
    WriteAsset("scripts/base/common/default_sounds.lua", "Musics = {} Ambients = {} ISpyMusics = {} ISpyAmbients = {}");
    WriteAsset("audio/common/apply_item1.ogg", OggToneFile(0.2));
    RegisterProgramWindowTypes(*mManager, {"GameItem", boardType});
    mGame = MakeGame();
    ASSERT_NE(mGame, nullptr);
    ASSERT_EQ(Eval("trace = {} function note(s) trace[#trace + 1] = s end "
                   "function Common_WindowClick(n) note('click ' .. n) end " +
                   script),
              "");
    // The capture flag is a global, so one left set by an earlier test must not reach this board.
    gScreenMouseCaptured = false;
}

void TPuzzleTest::TearDown()
{
    mSounds.reset();
    TGameTest::TearDown();
    ShutdownGameSingletons();
}

TWindow* TPuzzleTest::MakeDialog(const std::string& text)
{
    return MakeDialogUnder(mGame, text);
}

std::string TPuzzleTest::Trace()
{
    return TakeTrace(", ");
}

bool TPuzzleTest::SoundPlayed() const
{
    return TSoundContoller::Instance().FindSound("audio/common/apply_item1?group=0") != nullptr;
}

} // namespace WispTest
