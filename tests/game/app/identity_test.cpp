// The game's identity step and the single-instance mutex name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/tsettings.h"
#include "game/app/gameidentity.h"
#include "game/app/singleinstance.h"

using namespace LF50;

namespace {

// Checks which settings the identity step writes, in what order, and how the mutex name is built.
// A change hook appends each reported write to the one static list here, and the test compares
// that list whole, so a missing, extra or reordered key fails. The settings store, the hook and
// the list outlive a single test, so the fixture resets them around each one.
std::vector<std::pair<std::string, std::string>>& Written()
{
    static std::vector<std::pair<std::string, std::string>> written;
    return written;
}

void Record(const TString& key, const TString& value)
{
    // The cheat-mode switch re-runs when the key is written; it is not the identity's own.
    if (key != SettingKeys::kCheatMode)
        Written().emplace_back(key.CStr(), value.CStr());
}

class GameIdentityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TSettingsStore::Instance().Clear();
        Written().clear();
    }
    // Runs even when an ASSERT ends the test body early, so the hook cannot stay installed for a
    // later test.
    void TearDown() override
    {
        SetSettingChangedHook(nullptr);
        TSettingsStore::Instance().Clear();
    }
};

TEST_F(GameIdentityTest, WritesTheNineKeysInOrderOverTheSettingsFilesValues)
{
    // Without a gamenamece value the step must still write gamename, as an empty text that
    // replaces "from the file".
    const std::optional<const char*> gameNames[] = {"Lantern Vale", std::nullopt};
    for (const std::optional<const char*>& gameName : gameNames) {
        SCOPED_TRACE(gameName.value_or("(no gamenamece)"));
        TSettingsStore::Instance().Clear();
        Written().clear();
        // What a settings file may have said before the step.
        SetConfigValue(SettingKeys::kGameName, "from the file");
        // Both switches start at the opposite value, so the expected "1" proves an overwrite.
        SetConfigValue(SettingKeys::kVsync, "0");
        SetConfigValue(SettingKeys::kSoftwareTextureCulling, "0");
        if (gameName)
            SetConfigValue(SettingKeys::kGameNameCe, *gameName);
        // Hooked only after the values above are set, so they do not enter the list.
        SetSettingChangedHook(&Record);
        SetGameIdentitySettings();
        SetSettingChangedHook(nullptr);

        // Read back instead of spelled out: the list checks the key's place, the loop below its
        // form.
        const std::string key = GetConfigValue(SettingKeys::kEncryptionKey, "").CStr();
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"gamename", gameName.value_or("")},
            {"vsync", "1"},
            {"softwaretextureculling", "1"},
            {"encryptionkey", key},
            {"cvgamehandle", "lanternfield-skeleton"},
            {"cvgamemodename1", "lanternfield-skeleton_gamemode1"},
            {"cvgamemodename2", "lanternfield-skeleton_gamemode2"},
            {"cvgamemedalname1", "lanternfield-skeleton_medal1"},
            {"cvgamemedalname2", "lanternfield-skeleton_medal2"},
        };
        EXPECT_EQ(Written(), expected);
        // The build's key: eight lower-case letters, then four capitals.
        ASSERT_EQ(key.size(), 12u);
        for (size_t i = 0; i < key.size(); ++i)
            EXPECT_TRUE(i < 8 ? (key[i] >= 'a' && key[i] <= 'z') : (key[i] >= 'A' && key[i] <= 'Z')) << key;
        EXPECT_EQ(GetConfigValue(SettingKeys::kCheatMode, "").CStr(), std::string("0"))
            << "the switch re-ran with the new key";
    }
}

TEST(SingleInstanceTest, TheMutexNameIsTheGuidTextThenTheProductName)
{
    const std::u16string guid = u"{B39CF0F4-742C-475B-9CF9-7D73B161C8C8} ";
    // The GUID with its braces has 38 characters; the space makes 39 and stays even when the
    // product name is empty.
    EXPECT_EQ(guid.size(), 39u);
    EXPECT_EQ(SingleInstanceMutexName(""), guid);
    EXPECT_EQ(SingleInstanceMutexName("Wispvale"), guid + u"Wispvale");
}

} // namespace
