// TGameContext: the game controller as the windows below it see it. Scene items, dialogs, HUD
// windows and puzzles reach the controller only through these calls, so that they stand on the
// floors below the controller and never include it. The controller implements them; the running
// one is found with GetGameContext. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"
#include "core/gui/twindow.h"
#include "core/gui/windowas.h"

namespace LF50 {
class MtRandom;
class TClock;
class TScript;
class TTexture;
} // namespace LF50

class TAniList;
class TFxSprite;

class TGameContext {
public:
    // The controller's own window: the focus a modal hands back, the link a pause holds.
    virtual LF50::TWindow* GetWindow() = 0;
    virtual LF50::TScript* GetScript() const = 0;
    // Seconds of game time of the frame being processed.
    virtual float GetFrameDelta() const = 0;
    // True while a save or a load walks the windows.
    virtual bool IsSerializing() const = 0;
    // The game's random generator, seeded alike for every game window: the sparkles and the
    // random sounds of the scripts and the puzzles draw from it, in one sequence.
    virtual LF50::MtRandom& GetRandom() = 0;

    // Lua globals of the window script.
    virtual void SetLuaString(const LF50::TString& name, const LF50::TString& value) = 0;
    virtual bool SetLuaNumber(const LF50::TString& name, double value) = 0;
    virtual void DelayedCommand(float delay, LF50::TString command) = 0;
    // The action list of the active scene; null when no scene is active.
    virtual TAniList* GetActiveSceneAnis() = 0;

    // The scene, close-up or item an ani or a script names; null when none.
    virtual LF50::TWindow* FindItemWindow(const LF50::TString& name) = 0;
    template <class T>
    T* FindItemAs(const LF50::TString& path);

    // The item the player carries and what it may do.
    virtual LF50::TWindow* GetCapturedItem() const = 0;
    virtual void SetCapturedItem(LF50::TWindow* item) = 0;
    virtual void ReturnCapturedItem() = 0;
    virtual bool TryUseCapturedItem(LF50::TWindow* target) = 0;
    virtual bool UseCapturedItemOn(const LF50::TString& targetName) = 0;
    virtual bool TryDropOnOverlappedItem(LF50::TWindow* root = nullptr) = 0;
    virtual bool DropItemIntoWindow(LF50::TWindow* item, LF50::TWindow* window) = 0;
    virtual bool IsItemDropEnabled() const = 0;
    virtual bool IsItemInUseTable(LF50::TWindow* target) = 0;
    virtual void OnItemWrongUse() = 0;

    // Items flying into the inventory and the inventory's drag.
    virtual void AddMovingItem(LF50::TWindow* item) = 0;
    virtual void RemoveMovingItem(LF50::TWindow* item) = 0;
    virtual bool IsFinishingMovingItems() const = 0;
    virtual void StartThrowEffect(LF50::TWindow* item) = 0;
    virtual bool IsInventoryDrag() const = 0;
    virtual void SetInventoryDrag(bool on) = 0;

    // Items that appear and vanish, puzzles that end.
    virtual void AppearItem(LF50::TString path, float seconds) = 0;
    virtual void DisappearItem(LF50::TString path, float seconds) = 0;
    virtual bool OnMiniGameDone(const LF50::TString& name) = 0;

    // The cursor, the tip and the click lock.
    virtual void UpdateCursor(bool drawing) = 0;
    virtual void RequestCursor(int index) = 0;
    virtual void ResetCursor() = 0;
    virtual void SetCursorKind(int kind) = 0;
    virtual void SetTip(const LF50::TString& text, const LF50::TColor& color) = 0;
    virtual void SetTipPos(const LF50::TPoint& point) = 0;
    virtual void SetTipFixed(bool fixed) = 0;
    virtual const LF50::TColor& GetTipColor() const = 0;
    virtual bool IsMouseClickLocked() = 0;
    virtual int GetMouseClickLockCount() const = 0;

    // The pause, hints, sparkles and the screenshot an item may show.
    virtual void SetGamePause(bool pause) = 0;
    virtual void HideHintFx() = 0;
    virtual std::shared_ptr<TFxSprite> CreateItemSparkleFx() = 0;
    virtual LF50::TWindow* GetSparklingItem() const = 0;
    virtual const std::shared_ptr<LF50::TTexture>& GetScreenshotTexture() const = 0;
    virtual void SetScreenshotItemName(const LF50::TString& name) = 0;

protected:
    ~TGameContext() = default;
};

// The running controller; null before the first game window and after the last.
TGameContext* GetGameContext();
// Called by the controller as it starts and ends.
void SetGameContext(TGameContext* context);

// While true the game window and the scene items ignore left-button presses.
extern bool gScreenMouseCaptured;

// The game clock, made by the controller's Init; it outlives the controller.
extern std::shared_ptr<LF50::TClock> gGameClock;

template <class T>
T* TGameContext::FindItemAs(const LF50::TString& path)
{
    LF50::TWindow* window = FindItemWindow(path);
    return LF50::WindowAs<T>(window);
}
