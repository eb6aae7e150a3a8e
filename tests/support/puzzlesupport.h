// A game window ready for a puzzle board: the apply sound, the item and board window types, and a
// test script whose note() collects every text and call the board makes (names as they come).
#pragma once

#include <memory>
#include <string>

#include "tests/support/gamesupport.h"

namespace LF50 {
class TWindow;
}

namespace WispTest {

class TPuzzleTest : public TGameTest {
protected:
    void TearDown() override;

    // Sets up the game window with "GameItem" and boardType registered from the program's table;
    // script adds Lua to the test script (the callbacks the board's texts call, noting into the
    // trace).
    void SetUpPuzzle(const char* boardType, const std::string& script);
    // Runs "MakeDialog { text }" under the game window; the new dialog or null.
    LF50::TWindow* MakeDialog(const std::string& text);
    // The trace noted since the last call, entries joined by ", "; empties it.
    std::string Trace();
    // Whether the board's apply sound is playing.
    bool SoundPlayed() const;

    std::unique_ptr<TGameSounds> mSounds;
    TGame* mGame = nullptr;
};

} // namespace WispTest
