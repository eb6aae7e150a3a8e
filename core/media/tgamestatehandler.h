// TGameStateHandler: an observer of the game-state values. It sees every value set, may take
// it over, may rewrite what is read back, and answers the game's per-frame questions. The game
// state owns its handlers: it shuts each one down and deletes it when it is destroyed.
// Main thread only.
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {

class TGameStateHandler {
public:
    TGameStateHandler() = default;
    virtual ~TGameStateHandler() = default;
    TGameStateHandler(const TGameStateHandler&) = delete;
    TGameStateHandler& operator=(const TGameStateHandler&) = delete;

    // Sees a value after the game state stored it; true takes it over (no later handler sees
    // it, and the game state does nothing more with it).
    virtual bool OnSetState(const TString& key, const TString& value) = 0;
    // What a read of key answers, given the previous handler's answer.
    virtual TString TransformValue(const TString& /*key*/, const TString& value) { return value; }
    virtual bool QueryRestartMode() { return false; }
    virtual bool QueryJumpToMenu() { return false; }
    virtual bool QueryMuteGame() { return false; }
    // Called once, before the game state deletes the handler.
    virtual void Shutdown() { mShutDown = true; }

private:
    bool mShutDown = false;
};

} // namespace LF50
