// The cheat-mode switch over the settings store.
#include "core/foundation/tcheatmode.h"

#include "core/foundation/keycipher.h"
#include "core/foundation/tsettings.h"

namespace LF50 {

// Recomputes the stored cheat-mode flag from three other settings; when the cheat code or the key
// is not set, the cipher is skipped and "0" replaces any earlier flag.
void UpdateCheatMode()
{
    const TString cheatCode = GetConfigValue(SettingKeys::kCheatCode, TString());
    const TString key = GetConfigValue(SettingKeys::kEncryptionKey, TString());
    bool on = false;
    if (cheatCode.IsSet() && key.IsSet())
        on = KeyCipher(key).Transform(cheatCode) == GetConfigValue(SettingKeys::kComputerId, TString());
    SetConfigValue(SettingKeys::kCheatMode, on ? "1" : "0");
}

} // namespace LF50
