// The game's process-wide objects at exit: a run that ends without the game's shutdown (a
// benchmark, a tool) leaves the sound controller, the player profiles with their achievements,
// the loading screen, the 2D text, the console, a game window and a scene item alive, and a static
// of another file may hold a game timer. The process still ends cleanly, whatever order the
// files' statics go in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tcolor.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tluaconsole.h"
#include "game/base/draw2d.h"
#include "game/base/loadingscreen.h"
#include "game/base/tgametimer.h"
#include "game/scene/shareditemimage.h"
#include "game/ui/tachievements.h"
#include "game/ui/tsettings.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/gamedrawsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Made before the game library's statics (this program's own files come first), so destroyed
// after them: a timer that outlives the list of timers.
std::unique_ptr<TGameTimer> gTimerOfAnotherFile;

using ExitOrderTest = TGameDrawTest;

TEST_F(ExitOrderTest, AProcessLeftWithTheGamesObjectsAliveEndsCleanly)
{
    // A new process of this program, which runs the fixture and this statement, then exits.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            mFiles.MakeFolder("user");
            const std::string user = mFiles.Path("user");
            SetFileFolders(user.c_str(), user.c_str(), user.c_str(), user.c_str(), user.c_str());
            SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
            TSettings* settings = TSettings::Create();
            if (settings == nullptr)
                std::_Exit(2);
            if (settings->GetNumUsers() == 0)
                settings->CreateNewUser("Ada");
            settings->ApplyUserSoundSettings();
            TAchievementsManager::Instance();
            GetLoadingScreen();
            if (MakeGame() == nullptr)
                std::_Exit(3);
            WriteImage("images/key.png", 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
            MakeItemUnder(mScreen, "name = 'key', x = 1, y = 1, w = 4, h = 4, image = 'images/key.png'");
            GetSharedItemImage("images/key.png");
            TLuaConsole::Instance();
            DrawText2D(10, 10, "x", 10, TColor32(0xFFFFFFFF));
            gTimerOfAnotherFile = std::make_unique<TGameTimer>();
            std::exit(TSoundContoller::Exists() ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
