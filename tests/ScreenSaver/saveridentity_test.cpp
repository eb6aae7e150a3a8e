// The saver's identity step: its keys in order over what the settings file said, without the
// game's "gamename" from "gamenamece" and without "vsync".
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ScreenSaver/saverstartup.h"
#include "core/foundation/tsettings.h"

using namespace LF50;

namespace {

std::vector<std::pair<std::string, std::string>>& SaverWritten()
{
    static std::vector<std::pair<std::string, std::string>> written;
    return written;
}

void RecordSaverSetting(const TString& key, const TString& value)
{
    // The cheat-mode switch re-runs when the key is written; it is not the identity's own.
    if (key != SettingKeys::kCheatMode)
        SaverWritten().emplace_back(key.CStr(), value.CStr());
}

TEST(SaverIdentityTest, WritesTheSaversKeysInOrderAndLeavesTheGamesOwnAlone)
{
    TSettingsStore::Instance().Clear();
    SaverWritten().clear();
    SetConfigValue(SettingKeys::kGameNameCe, "Wispvale");
    SetConfigValue(SettingKeys::kVsync, "0");
    SetSettingChangedHook(&RecordSaverSetting);
    Saver::SetGameIdentitySettings();
    SetSettingChangedHook(nullptr);

    // The deployment's key, a build setting: twelve characters, as in the game.
    const std::string key = GetConfigValue(SettingKeys::kEncryptionKey, "").CStr();
    EXPECT_EQ(key.size(), 12u);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(SaverWritten(), (Pairs{
                                  {"publisher", "Ashgrove"},
                                  {"gamename", "ScreenSaver"},
                                  {"fullscreenhotkeydisabled", "1"},
                                  {"softwaretextureculling", "1"},
                                  {"encryptionkey", key},
                                  {"cvgamehandle", "lanternfield-skeleton"},
                                  {"cvgamemodename1", "lanternfield-skeleton_gamemode1"},
                                  {"cvgamemodename2", "lanternfield-skeleton_gamemode2"},
                                  {"cvgamemedalname1", "lanternfield-skeleton_medal1"},
                                  {"cvgamemedalname2", "lanternfield-skeleton_medal2"},
                              }));
    EXPECT_STREQ(GetConfigValue(SettingKeys::kVsync, "").CStr(), "0");
    TSettingsStore::Instance().Clear();
}

} // namespace
