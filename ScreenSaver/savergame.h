// Saver::TSaverGame: the saver's game window (window type "GameWindow" in the saver). It is the game's
// controller with the saver's differences: vsync on, no edition flag, a task that steps every
// action without pause classes and redraws every running tick, the developer keys (only with
// the setting cheatmode on), ShowWindow that switches scenes with their saves, sparkles and
// emitters, and an asset map of the controller's sounds and loose items' textures that stays
// loaded until PurgeResources or ReleaseResources empties it.
#pragma once

#include <memory>

#include "ScreenSaver/saverprogress.h"
#include "ScreenSaver/saverscenesaves.h"
#include "core/media/tassetmap.h"
#include "game/core/tgame.h"

namespace LF50 {
class TSound;
} // namespace LF50

namespace Saver {

// The saver's game task: no pause classes and no pause checks; inactive, the frame time is 0.
class TGameThread : public ::TGameThread {
public:
    explicit TGameThread(::TGame* game) : ::TGameThread(game) { }
    // The elapsed seconds; inactive: frame time 0 and nothing more. Otherwise every action,
    // Common_GameProcess, the master-volume fade and a redraw.
    bool Animate() override;
};

class TSaverGame : public ::TGame {
public:
    // Shown in the scene-item lists of the asset map's users.
    static constexpr float kItemShowSeconds = 0.25f;
    static constexpr float kSparkleDelaySeconds = 15.0f;

    // The game's construction, then the setting vsync "1".
    TSaverGame();
    // The creator of the saver's window type "GameWindow".
    static LF50::TWindow* Create();

    // The game's Init without the edition flag; its Lua functions are the saver's revision of the
    // game's table (saverluarows.h).
    void Init(LF50::TWindowStyle& style) override;
    // The developer keys (see the key table in the .cpp); Esc answers true whatever the mode.
    bool OnKeyDown(int8_t key, int32_t modifiers) override;
    // The grave accent opens the Lua console (cheat mode only); true then.
    bool OnChar(const LF50::TString& character) override;
    // Pausing as the game; resuming does nothing while the game state "kPause" is "1" or the
    // program is inactive, else restarts the timer, zeroes the frame time and resumes the clock.
    void SetGamePause(bool pause) override;

    // The Lua ShowWindow: the window of that name on screen shown or hidden by its kind, its
    // scene items' sparkles and its emitters following, luaText run last. Nothing for a name no
    // window has. The first scene a resumed run shows (its progress holds saved scenes) shows at
    // once, without its fade.
    void ShowWindow(const LF50::TString& name, bool show, const LF50::TString& luaText);
    // Where the item's scope is a scene that keeps records (a hidden one), records it shown and
    // not hidden, as ShowItem does; otherwise fades it in.
    void AppearItem(LF50::TString path, float seconds) override;
    // Empties the asset map (a playing sound plays on: its voice holds it).
    void PurgeResources();
    // The game's release (its music stopped), then the asset map emptied.
    void ReleaseResources();

    LF50::TAssetMap& GetAssetMap() { return mAssetMap; }
    // The sound of the controller's sound functions under name (with its group suffix): kept in
    // the asset map, loaded into it when missing; null, logged, when there is none.
    std::shared_ptr<LF50::TSound> GetControllerSound(const LF50::TString& name);
    // The game's progress saves in the saver's own form (saverprogress.h), whoever calls them.
    void LoadScene(LF50::TWindow* scene) override;
    void SaveSceneAndCommon(LF50::TWindow* scene) override;
    void SaveScene(LF50::TWindow* scene) override;
    void SaveCommon() override;
    bool LoadCommon() override;
    // True once the show has read its stored progress (whatever the read found): from then on
    // what it does is its progress, which the saver keeps as it ends.
    bool HasReadProgress() const { return mReadProgress; }
    bool SaveGameProgress() override;
    void ResetGameProgress() override;
    // The scene saves ShowWindow calls (the saver's own form unless replaced).
    void SetSceneSaves(std::unique_ptr<TSceneSaves> saves) { mSceneSaves = std::move(saves); }

protected:
    ::TGameThread* CreateGameThread() override { return new TGameThread(this); }
    std::span<const TGameLuaRow> GetLuaRowRevisions() const override;
    // Each class its own fade (saveritemappear.cpp).
    void FadeNamedWindows(LF50::TWindow* root, const LF50::TString& name, float seconds, float alpha, int mode) override;

private:
    // The developer keys' parts.
    void ToggleSceneEditor();
    void ToggleSplineEditor();
    void RunCheat(const char* text, bool press);
    void MoveCapturedItem(int8_t key);

    LF50::TAssetMap mAssetMap;
    TSaverProgress mProgress;
    std::unique_ptr<TSceneSaves> mSceneSaves = std::make_unique<TSaverSceneSaves>(mProgress);
    bool mReadProgress = false;
    // Set once a scene with content has been shown in this run.
    bool mSceneShown = false;
};

} // namespace Saver
