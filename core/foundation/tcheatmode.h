// The cheat-mode switch: "cheatmode" is "1" when the cheat code, transformed with the cipher of
// "encryptionkey", equals "computerid"; else "0". Re-run whenever one of the three changes.
#pragma once

namespace LF50 {

void UpdateCheatMode();

} // namespace LF50
