// TGameState: values, handlers, the mute of the master volume and the teardown.
#include "core/media/tgamestate.h"

#include "core/media/tsoundmanager.h"

namespace LF50 {

namespace {

// Keeps the game-state values as text and runs each read and write past the handlers in list
// order. A write is stored first and then offered around, so a value a handler takes can still be
// read back. A mute that no handler takes ends in ApplyMute. The flag below decides whether Get
// may create the object.
bool gPlatformExists = false;

bool IsOn(const TString& value)
{
    return value.ToInt() != 0;
}

} // namespace

TGameState::~TGameState()
{
    // All handlers are shut down before the first is deleted, so a Shutdown may still use another
    // handler.
    for (const std::unique_ptr<TGameStateHandler>& handler : mHandlers)
        handler->Shutdown();
    // Deleted in list order too, which clearing the vector does not promise.
    for (std::unique_ptr<TGameStateHandler>& handler : mHandlers)
        handler.reset();
    mHandlers.clear();
}

TGameState* TGameState::Get()
{
    return gPlatformExists ? CreateIfMissing() : nullptr;
}

void TGameState::SetPlatformExists(bool exists)
{
    gPlatformExists = exists;
}

void TGameState::Teardown()
{
    // Cleared before Destroy, so a handler that calls Get while being shut down receives null.
    gPlatformExists = false;
    Destroy();
}

TString TGameState::GetState(const TString& key)
{
    TString value = mValues[key];
    for (const std::unique_ptr<TGameStateHandler>& handler : mHandlers)
        value = handler->TransformValue(key, value);
    return value;
}

void TGameState::SetState(const TString& key, const TString& value)
{
    TString name = key;
    TString text = value;
    if (key.Find("++", 0, TString::kAnchored) == 0) {
        name = key.Substr(2);
        // Counts from what GetState answers, handlers' rewriting included: when "level" reads 3,
        // "++level" stores 4 under "level".
        text = TString::Format("%d", GetState(name).ToInt() + 1);
    }
    const bool isMute = name == GameStateKeys::kMute;
    // Read before the next line overwrites it; ApplyMute needs both sides of the change, as muting
    // twice would save a volume of 0.
    const bool wasMuted = isMute && IsOn(mValues[name]);
    mValues[name] = text;
    for (const std::unique_ptr<TGameStateHandler>& handler : mHandlers) {
        if (handler->OnSetState(name, text))
            return;
    }
    if (isMute)
        ApplyMute(wasMuted, IsOn(text));
}

void TGameState::SetState(const TString& key, int32_t value)
{
    SetState(key, TString::Format("%d", value));
}

void TGameState::ApplyMute(bool wasOn, bool on)
{
    TSoundManager* sound = TSoundManager::Instance();
    if (sound == nullptr || wasOn == on)
        return;
    if (on) {
        mSavedVolume = sound->GetMasterVolume();
        sound->SetMasterVolume(0.0f);
    } else {
        sound->SetMasterVolume(mSavedVolume);
        mSavedVolume = 0.0f;
    }
}

bool TGameState::QueryMuteGame()
{
    for (const std::unique_ptr<TGameStateHandler>& handler : mHandlers) {
        if (handler->QueryMuteGame())
            return true;
    }
    return IsOn(GetState(GameStateKeys::kMute));
}

bool TGameState::QueryRestartMode()
{
    for (const std::unique_ptr<TGameStateHandler>& handler : mHandlers) {
        if (handler->QueryRestartMode())
            return true;
    }
    return false;
}

bool TGameState::QueryJumpToMenu()
{
    for (const std::unique_ptr<TGameStateHandler>& handler : mHandlers) {
        if (handler->QueryJumpToMenu())
            return true;
    }
    return false;
}

void TGameState::AddHandler(std::unique_ptr<TGameStateHandler> handler)
{
    // Null is dropped because the loops call handlers unchecked. Do not add one from a handler's
    // callback: growing the vector invalidates the running loop.
    if (handler != nullptr)
        mHandlers.push_back(std::move(handler));
}

} // namespace LF50
