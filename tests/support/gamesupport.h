// Game-core fixtures: a window manager with a window script over a temporary assets folder, the
// game window type registered, the game state with a handler that records every value, and the
// engine's time moved by hand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/gui/twindowscript.h"
#include "core/media/tgamestatehandler.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/guisupport.h"

class TGame;
class TGameItem;

namespace LF50 {
class TAssetManager;
}

namespace WispTest {

// Records every game-state value it sees as "key=value", and takes none.
class TRecordingStateHandler : public LF50::TGameStateHandler {
public:
    explicit TRecordingStateHandler(std::vector<std::string>* seen) : mSeen(seen) { }
    bool OnSetState(const LF50::TString& key, const LF50::TString& value) override;

private:
    std::vector<std::string>* mSeen;
};

// The sound side of a game test, made after the test's file layer: the Ogg builder, an asset
// manager with its loader and an installed sound manager (on the null device), the sound random
// generator seeded. The sound controller and the manager go with it.
class TGameSounds {
public:
    TGameSounds();
    ~TGameSounds();
    TGameSounds(const TGameSounds&) = delete;
    TGameSounds& operator=(const TGameSounds&) = delete;

private:
    std::unique_ptr<LF50::TAssetManager> mAssets;
};

// A mono tone of the given seconds at 8 kHz, as Ogg Vorbis bytes.
std::string OggToneFile(double seconds);

class TGameTest : public TGuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a chunk in the window script; its results joined by " " (each through tostring), or
    // "error: " and the message.
    std::string Eval(const std::string& chunk);
    // Writes an asset file (under the temporary assets folder, indexed at once).
    void WriteAsset(const std::string& name, const std::string& text);
    // A game window made by the script, with BeginGame counting into beginGames and
    // Common_GameProcess adding its steps to GameTotalTime; keys are more description fields.
    TGame* MakeGame(const std::string& keys = "");
    // One frame of the window manager, ms later.
    void Frame(int32_t ms = 20);
    // Runs "MakeDialog { text }" under a window; the new front child, or null (a failure noted)
    // when none was made.
    LF50::TWindow* MakeDialogUnder(LF50::TWindow* under, const std::string& text);
    // A scene item made from its GameItem fields under a window.
    TGameItem* MakeItemUnder(LF50::TWindow* under, const std::string& fields);
    // The test script's Lua list "trace" joined by separator, emptied.
    std::string TakeTrace(const char* separator = " ");

    TManualClock mClock{5000};
    TTempTree mFiles;
    std::unique_ptr<TCurrentFolder> mHere;
    LF50::TWindowScript* mScript = nullptr;
    std::vector<std::string> mStates;
};

} // namespace WispTest
