// The identity step. The encryption key is deployment configuration: the build supplies it
// (WISP_ENCRYPTION_KEY), so no key is written into the code.
#include "game/app/gameidentity.h"

#include "core/foundation/tsettings.h"

using namespace LF50;

namespace {

// Also the stem of the mode and medal names below, so changing it renames them all.
constexpr const char* kGameHandle = "lanternfield-skeleton";
constexpr int kNumberedNames = 2;

} // namespace

void WriteIdentitySettings(std::span<const TIdentityValue> programValues)
{
    for (const TIdentityValue& value : programValues)
        SetConfigValue(value.mKey, value.mValue);
    SetConfigValue(SettingKeys::kSoftwareTextureCulling, "1");
    SetConfigValue(SettingKeys::kEncryptionKey, WISP_ENCRYPTION_KEY);
    SetConfigValue(SettingKeys::kCvGameHandle, kGameHandle);
    // The number goes into both the key and the value: for 1 the value is
    // "lanternfield-skeleton_gamemode1". Counting starts at 1, so kNumberedNames is the last
    // number as well as the count.
    for (int number = 1; number <= kNumberedNames; ++number)
        SetConfigValue(TString::Format("%s%d", SettingKeys::kCvGameModeName, number),
                       TString::Format("%s_gamemode%d", kGameHandle, number));
    for (int number = 1; number <= kNumberedNames; ++number)
        SetConfigValue(TString::Format("%s%d", SettingKeys::kCvGameMedalName, number),
                       TString::Format("%s_medal%d", kGameHandle, number));
}

void SetGameIdentitySettings()
{
    // The game's name is copied from another setting, which must be in the store before this runs;
    // without it the name is written empty.
    const TIdentityValue values[] = {
        {SettingKeys::kGameName, GetConfigValue(SettingKeys::kGameNameCe, "")},
        {SettingKeys::kVsync, "1"},
    };
    WriteIdentitySettings(values);
}
