// TGameState: the process-wide game-state values (level, score, pause, mute...) shared by the
// game and its scripts, with the handlers that observe them. The platform start-up allows it
// and its shutdown tears it down; in between it is made on first use. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/foundation/tsingleton.h"
#include "core/foundation/tstring.h"
#include "core/media/tgamestatehandler.h"

namespace LF50 {

// Keys the engine gives a meaning of its own.
namespace GameStateKeys {
constexpr const char* kMute = "mute";
} // namespace GameStateKeys

class TGameState : public TSingleton<TGameState> {
public:
    ~TGameState();
    TGameState(const TGameState&) = delete;
    TGameState& operator=(const TGameState&) = delete;

    // The game state, made on first use; null while the platform does not exist (before its
    // start-up and from the teardown on).
    static TGameState* Get();
    // The platform start-up allows the game state (true); its shutdown uses Teardown.
    static void SetPlatformExists(bool exists);
    // Forbids the game state and destroys it: every handler, in order, is shut down and then
    // deleted.
    static void Teardown();

    // The stored value (a key never set is entered empty) through every handler's
    // TransformValue, in order.
    TString GetState(const TString& key);
    // Stores the value and offers it to the handlers in order until one takes it. A key
    // starting "++" counts the rest of the key up by one (the value is ignored). "mute" that
    // no handler took mutes or restores the sound manager's master volume.
    void SetState(const TString& key, const TString& value);
    void SetState(const TString& key, int32_t value);
    // True when a handler answers true (asked in order); the mute query also when "mute" is on.
    bool QueryMuteGame();
    bool QueryRestartMode();
    bool QueryJumpToMenu();

    // Appends a handler, which the game state then owns.
    void AddHandler(std::unique_ptr<TGameStateHandler> handler);

private:
    friend class TSingleton<TGameState>;
    TGameState() = default;

    void ApplyMute(bool wasOn, bool on);

    std::map<TString, TString> mValues;
    // The master volume when the game was muted.
    float mSavedVolume = 0.0f;
    std::vector<std::unique_ptr<TGameStateHandler>> mHandlers;
};

} // namespace LF50
