// TBaseDialog: the game's dialog and scene window. It builds its content (a full-size background
// item and the windows of its "childrenItems" description) when shown and destroys it when
// hidden, fades in and out with its Lua hooks, answers clicks on its empty parts, drives its skip
// and GameInfo buttons (found by name on every use) and keeps the item-state log: while its
// content is not built, the changes the game makes to its items are recorded, answer queries and
// are replayed when the content is built.
//
// With plain dialogs (the saver's) on a colour-only window base the dialog carries its own fade
// over "showTime" on the game's frame delta, runs every hook as Lua text, lets mouse buttons
// through while "blend" is set, runs no GameInfo click hooks, and is named "noname" when its
// description names it not.
//
// Depends on: the game window base, the scene items, the window manager and its script, the game
// controller (frame delta, serialising state, captured item). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tstring.h"
#include "game/base/twindowrgba.h"

namespace LF50 {
class TLuaFunction;
class TScript;
} // namespace LF50

// One recorded change to an item of a scene whose content is not built.
struct TItemStateRecord {
    // The kinds of change.
    static constexpr int32_t kShown = 1;
    static constexpr int32_t kState = 2;
    static constexpr int32_t kAppear = 3;

    LF50::TString mName;
    int32_t mKind = 0;
    int32_t mSetMask = 0;
    int32_t mClearMask = 0;
    bool mSet = false;
};

class TBaseDialog : public TWindowRGBA {
public:
    // The visible flag the skip and GameInfo windows are shown and hidden by.
    static constexpr uint32_t kButtonVisible = kFlagVisible;

    TBaseDialog();
    ~TBaseDialog() override;

    // Makes a TBaseDialog; its address is the class id. No window type names it.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TBaseDialog"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads the dialog's keys ("w" and "h" as raw pixels, default 1 each); hidden unless "show"
    // or "enabled" is true; starts the 20 ms animation task. Plain dialogs also read "name"
    // again with a default, "blend", "OnLoaded" as text and "serializable".
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Draws nothing: the content draws itself.
    void Draw() override { }
    // The fade, then the skip timer; a plain dialog the skip timer, then its own fade. Always
    // true.
    bool Animate() override;
    // Drops or returns a carried item, runs the click texts and counts the press towards the
    // click-flood lock; always true. A plain dialog with "blend" answers false at once; else it
    // runs only the locate text and "Common_WindowClick".
    bool OnMouseDown(const LF50::TPoint& point) override;
    // True; false for a plain dialog with "blend", so the release reaches the windows below.
    bool OnMouseUp(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& /*point*/) override { return false; }
    // Seconds 0 switches at once with the show or hide hook and no OnFadeFinished; a timed fade
    // in runs the show hook when it starts. A plain dialog fades by its own fade.
    void FadeTo(float alpha, float seconds) override;
    // The hide hook when a fade ends at alpha 0.
    void OnFadeFinished() override;

    // Builds the background item and the content once; nothing without a description.
    virtual void LoadImages();
    // Destroys every child (depth first, deferred by the window manager).
    virtual void UnloadImages();
    virtual void RunOnLoaded();
    virtual void RunOnShow();
    virtual void RunOnHide();

    // Fades in or out over the show time; at once while the game saves or loads. A plain dialog
    // does nothing when show equals IsActive, and fades from 0 or 1, or from where a running
    // fade stands.
    void ShowDialog(bool show);
    // The developer's skip: enables the skip and GameInfo buttons, shows the skip windows and
    // fills the skip timer. PressSkip then presses "skip_" + name (nothing without one).
    void CompleteSkip();
    void PressSkip();

    void SetupSkipButtons();
    void SetupGameInfoButtons();
    void ShowSkipButtons();
    void HideSkipButtons();
    void EnableSkipButton(bool on);
    void ShowGameInfoButtons();
    void HideGameInfoButtons();
    void EnableGameInfoButton(bool on);
    // Disables the skip and GameInfo buttons and hides all five windows.
    void ResetButtons();

    // Appends the change while the dialog has a description and no content (the saver: and is
    // hidden, content or not): true. False when the caller must change the item itself.
    bool RecordItemState(const LF50::TString& name, int32_t kind, int32_t bits, bool set);
    // The log's answer. Kind 2: true when any queried bit's newest record has the queried set
    // flag. Other kinds: the newest record of the name and kind has the set flag and its mask
    // equals bits.
    bool QueryItemState(const LF50::TString& name, int32_t kind, int32_t bits, bool set) const;
    void ClearItemStates() { mItemStates.clear(); }
    // Replays the log onto the windows below, oldest first, and empties it. A record whose
    // window is not below the dialog goes to the window of that name below reach when one is
    // given (the saver's game window: a scene's item that has left it still takes its records).
    // A plain dialog's appear records touch effect emitters only.
    void ApplyItemStates(LF50::TWindow* reach = nullptr);
    // int32 count, then per record name, kind, set mask, clear mask and the set byte.
    void SerializeItemStates(TBuffer& buffer) const;
    // Replaces the log; false (log empty, one log line) when the record is short or damaged.
    bool DeserializeItemStates(TBuffer& buffer);
    // Reads such a record into records, applying and logging nothing; false when it is short or
    // damaged.
    static bool ReadItemStates(TBuffer& buffer, std::vector<TItemStateRecord>& records);

    // When serializable: the base record (none on a colour-only base), the skip-held byte and
    // the skip timer.
    void Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;

    const LF50::TString& GetChildrenDescription() const { return mChildrenDescription; }
    bool IsContentLoaded() const { return mContentLoaded; }
    const std::vector<TItemStateRecord>& GetItemStates() const { return mItemStates; }
    const LF50::TString& GetImage() const { return mImage; }
    const LF50::TString& GetSkipText() const { return mSkipText; }
    const LF50::TString& GetDoneText() const { return mDoneText; }
    float GetShowTime() const { return mShowTime; }
    void SetShowTime(float seconds) { mShowTime = seconds; }
    int32_t GetBlend() const { return mBlend; }
    const LF50::TString& GetLocateText() const { return mLocateText; }
    bool IsOwnFadeRunning() const { return mFadeRunning; }
    bool IsSkipHeldByScript() const { return mSkipHeldByScript; }
    void SetSkipHeldByScript(bool held) { mSkipHeldByScript = held; }
    float GetSkipTimer() const { return mSkipTimer; }
    void SetSkipTimer(float seconds) { mSkipTimer = seconds; }
    float GetSkipTime() const { return mSkipTime; }
    LF50::TWindow* GetSkipButton() const { return mSkipButton; }
    LF50::TWindow* GetSkipDisabledButton() const { return mSkipDisabledButton; }

protected:
    // Runs text in the window script when it is not empty.
    static void RunText(const LF50::TString& text);
    // With an item carried: drops it on what it overlaps under this dialog, or sends it back;
    // true when dropped.
    bool DropCapturedItem();
    // The children and their children, removed and handed to deferred destruction.
    void DestroyChildren();

private:
    void StepSkipTimer();
    void ShowPlain(bool show);
    void StepOwnFade();

    LF50::TString mChildrenDescription;
    bool mContentLoaded = false;
    std::vector<TItemStateRecord> mItemStates;
    LF50::TString mLocateText;
    std::unique_ptr<LF50::TLuaFunction> mLoadedHook;
    LF50::TString mShowText;
    LF50::TString mHideText;
    LF50::TString mImage;
    LF50::TString mSkipText;
    LF50::TString mDoneText;
    float mShowTime = 0.25f;
    bool mSkipHeldByScript = false;
    float mSkipTimer = 0.0f;
    bool mSkipTimerStarted = false;
    // Found by name on every use; owned by the window tree.
    LF50::TWindow* mSkipButton = nullptr;
    LF50::TWindow* mSkipDisabledButton = nullptr;
    LF50::TWindow* mSkipProgress = nullptr;
    // The skip windows' names, made again only when the dialog's name changes (the skip timer
    // looks the windows up at every step).
    LF50::TString mSkipNamesFor;
    bool mSkipNamesMade = false;
    LF50::TString mSkipProgressName;
    LF50::TString mSkipButtonName;
    LF50::TString mSkipDisabledName;
    LF50::TWindow* mGameInfoButton = nullptr;
    LF50::TWindow* mGameInfoDisabledButton = nullptr;
    float mSkipTime = 1.0f;
    // Plain dialogs: the on-loaded text, "blend" and the own fade.
    LF50::TString mLoadedText;
    int32_t mBlend = 0;
    bool mFadeRunning = false;
    float mFadeElapsed = 0.0f;
    float mFadeFrom = 0.0f;
    float mFadeTo = 0.0f;
    float mFadeTime = 0.25f;
};

// The window as a TBaseDialog, or null when it is none (or null).
TBaseDialog* AsBaseDialog(LF50::TWindow* window);
// Registers the Lua global "LoadSceneImages" (window name) on the script; nothing for null.
void RegisterLoadSceneImages(LF50::TScript* script);
