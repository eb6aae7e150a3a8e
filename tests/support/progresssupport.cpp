// Helpers of the progress-save tests.
#include "tests/support/progresssupport.h"

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "game/app/gamemain.h"
#include "game/core/luavariables.h"
#include "game/core/windowtreesave.h"
#include "game/rows/gameglobals.h"
#include "game/ui/tachievements.h"
#include "game/ui/tsettings.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace WispTest {

// Builds the expected bytes of saved records and puts up a game on a profile store of its own.
// SetUpProgressGame goes in order: folders and key, the profile store, the game through
// MakeSaveGame, and last the exclusion list, whose Lua call needs the game. The teardowns chain:
// the progress fixture drops its own state, then calls the save fixture's, which ends the game's
// test before the singletons.
std::vector<uint8_t> WrittenBytes(const TBuffer& buffer)
{
    if (buffer.GetPosition() == 0)
        return {};
    return {buffer.GetData(), buffer.GetData() + buffer.GetPosition()};
}

void AppendWord(std::vector<uint8_t>& out, int32_t value)
{
    // Lowest byte first: 258 goes out as 02 01 00 00, and -2 as FE FF FF FF.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

void AppendText(std::vector<uint8_t>& out, const std::string& text)
{
    AppendWord(out, static_cast<int32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

TGame* TSaveGameTest::MakeSaveGame(std::initializer_list<const char*> windowTypes,
                                   const std::function<void(TWindowManager&)>& registerTypes)
{
    RegisterProgramWindowTypes(*mManager, windowTypes);
    if (registerTypes)
        registerTypes(*mManager);
    return MakeGame();
}

void TSaveGameTest::TearDown()
{
    // A global outlives the fixture, so it is cleared here, or the next test would start with this
    // one's buffer.
    gSaveBuffer = nullptr;
    TGameTest::TearDown();
    ShutdownGameSingletons();
}

TGame* TProgressGameTest::SetUpProgressGame(const std::string& userFolder, const std::string& tempFolder,
                                            std::initializer_list<const char*> windowTypes,
                                            const std::function<void(TWindowManager&)>& registerTypes)
{
    // Four of the five folders are the user folder; the fourth alone is the temporary one.
    SetFileFolders(userFolder.c_str(), userFolder.c_str(), userFolder.c_str(), tempFolder.c_str(), userFolder.c_str());
    SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
    TAchievementsManager::Destroy();
    if (TSettings::Create() == nullptr)
        return nullptr;
    // A folder that already holds players keeps them, so a second set-up on it goes on with the
    // stored profiles.
    if (TSettings::Instance()->GetNumUsers() == 0)
        TSettings::Instance()->CreateNewUser("Ada");
    TGame* game = MakeSaveGame(windowTypes, registerTypes);
    if (game == nullptr)
        return nullptr;
    // As the game's start-up does: the engine's own globals stay out of the saves.
    RegisterGameGlobalFunctions();
    // Any text returned counts as a failure.
    if (Eval("FillExclusionVariables()") != "")
        return nullptr;
    return game;
}

void TProgressGameTest::TearDown()
{
    ResetExcludedVariables();
    TSettings::Destroy();
    gLuaVariablesString = TString();
    gCapturedLuaVariables.clear();
    TSaveGameTest::TearDown();
}

} // namespace WispTest
