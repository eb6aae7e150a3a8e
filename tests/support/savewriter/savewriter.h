// The game the save kill test and its writer program both build: a game window, a HUD and two
// scenes of items on a profile store in a user folder, and where the writer puts each item in a
// round, so that the test can tell which round a loaded scene comes from.
#pragma once

#include <functional>
#include <string>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/twindowmanager.h"
#include "game/rows/gameglobals.h"
#include "game/core/tgame.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/ui/tachievements.h"
#include "game/ui/tsettings.h"
#include "tests/support/gamesupport.h"
#include "tests/support/windowtypesupport.h"

namespace WispTest {

constexpr int kSaveWriterScenes = 2;
constexpr int kSaveWriterItems = 24;

// The scene a round saves: rounds alternate between the two.
inline int SaveWriterSceneOf(int round)
{
    return round % kSaveWriterScenes;
}

inline std::string SaveWriterSceneName(int scene)
{
    return "Hall" + std::to_string(scene);
}

// Where round puts item of its scene: every item moves in every round.
inline int SaveWriterItemLeft(int round, int item)
{
    return (round * 37 + item * 11) % 1000;
}

inline int SaveWriterItemTop(int round, int item)
{
    return (round * 13 + item * 29) % 700;
}

class TSaveWriterGame : public TGameTest {
protected:
    // The game on the profiles of userFolder, the scripts' hooks saving the HUD and the round.
    // registerTypes, when given, registers more window types before the game is made (the
    // screen saver's).
    bool SetUpSaveGame(const std::string& userFolder,
                       const std::function<void(LF50::TWindowManager&)>& registerTypes = nullptr)
    {
        using namespace LF50;
        SetFileFolders(userFolder.c_str(), userFolder.c_str(), userFolder.c_str(), userFolder.c_str(),
                       userFolder.c_str());
        SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
        TAchievementsManager::Destroy();
        if (TSettings::Create() == nullptr)
            return false;
        if (TSettings::Instance()->GetNumUsers() == 0)
            TSettings::Instance()->CreateNewUser("Ada");
        RegisterProgramWindowTypes(*mManager, {"GameItem", "ImageWindow", "GameInventory"});
        if (registerTypes)
            registerTypes(*mManager);
        mGame = MakeGame();
        if (mGame == nullptr)
            return false;
        RegisterGameGlobalFunctions();
        if (Eval("FillExclusionVariables()") != "")
            return false;
        mManager->RunScriptWithParent(mGame, "MakeDialog { GameInventory { name = 'bar', x = 100, y = 600, "
                                             "w = 700, h = 100 } }");
        mManager->RunScriptWithParent(mGame, "MakeDialog { Window { name = 'Hud', x = 0, y = 0, w = 100, h = 20 } }");
        for (int scene = 0; scene < kSaveWriterScenes; ++scene) {
            std::string items;
            for (int item = 0; item < kSaveWriterItems; ++item)
                items += "GameItem{ name = 'item" + std::to_string(item) + "', x = 0, y = 0, w = 4, h = 4 }, ";
            const std::string description = "MakeDialog { ImageWindow { name = '" + SaveWriterSceneName(scene) +
                                            "', x = 0, y = 0, w = 1024, h = 768, childrenItems = \"" + items +
                                            "\" } }";
            mManager->RunScriptWithParent(mGame, description.c_str());
            mScenes[scene] = AsImageWindow(mGame->FindByName(SaveWriterSceneName(scene).c_str()));
            if (mScenes[scene] == nullptr)
                return false;
            mScenes[scene]->LoadImages();
        }
        return Eval("function Common_Serialize() SerializeWindow('Hud') end "
                    "function Common_Deserialize() DeserializeWindow('Hud') end round = 0") == "";
    }

    TGame* mGame = nullptr;
    TImageWindow* mScenes[kSaveWriterScenes] = {};
};

} // namespace WispTest
