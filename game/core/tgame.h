// TGame: the game controller, the one window of type "GameWindow" (named "GameField") through
// which the scripts drive the game. It owns the game's per-run state, runs one frame of game
// logic on the game clock, with TGameThread beside it on the platform's time, handles the input
// that reaches the game window itself and binds the game's Lua API (the rows of game/rows) in Init.
// Main thread only; nothing here is locked.
#pragma once

#include <array>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/tcolor.h"
#include "core/foundation/tmtrandom.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"
#include "core/gui/twindow.h"
#include "game/anim/tanilist.h"
#include "game/anim/tbaseanitask.h"
#include "game/base/gamecontext.h"
#include "game/base/titemlink.h"
#include "game/base/tgametimer.h"
#include "game/base/toolservices.h"
#include "game/core/thintanimation.h"

namespace LF50 {
class TAnimatedSprite;
class TAnimatedTexture;
class TClock;
class TLuaTable;
class TScript;
class TSound;
class TSprite;
class TTaskList;
class TTexture;
} // namespace LF50

class TFxSprite;
class TGame;
struct TGameLuaRow;

class TGameInventory;
class TGameItem;

// Seconds until the next sparkle search: one countdown for the run, which a new game window
// takes over where the last one left it.
inline constexpr float kFirstSparkleSeconds = 30.0f;
extern float gSparkleCountdown;

// The game's animation task on the platform's time: the unpausable anis every step, the
// pausable ones, the scripts' Common_GameProcess and the master-volume fade while the game
// clock runs.
class TGameThread : public TBaseAniTask {
public:
    explicit TGameThread(TGame* game) : mGame(game) { }
    bool Animate() override;
    TAniList& GetGlobalAnis() { return mGlobalAnis; }
    TGame* GetGame() const { return mGame; }
    // The seconds of the last step.
    float GetLastFrameTime() const { return mDelta; }

private:
    TGame* mGame;
    TAniList mGlobalAnis;
};

class TGame : public LF50::TWindow, public TGameContext {
public:
    LF50::TWindow* GetWindow() override { return this; }
    // The owner codes of the animation functions, set as Lua globals by Init.
    static constexpr int kParentGameScene = 0;
    static constexpr int kActiveGameScene = 1;
    static constexpr int kMainGameScene = 2;
    static constexpr int kGlobal = 3;
    static constexpr int32_t kGameTaskPeriod = 20;

    TGame();
    ~TGame() override;

    // The creator of the window type "GameWindow"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TGame"; }
    LF50_WINDOW_CLASS_PROTOCOL

    void Init(LF50::TWindowStyle& style) override;
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    void Draw() override;
    bool Animate() override;
    void SetAnimationSuspended(bool suspended) override;
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseButton(const LF50::TPoint& point, int32_t code) override;
    bool OnMouseUp(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;
    bool OnKeyDown(int8_t key, int32_t modifiers) override;

    // Operations of the other parts of the game.
    bool IsSerializing() const override { return mSerializeState != 0; }
    // 0 outside saves and loads (1 saving, 2 loading).
    void SetSerializeState(int state) { mSerializeState = state; }
    int GetSerializeState() const { return mSerializeState; }
    int GetMouseClickLockCount() const override { return mClickLockCount; }
    // One call of the scripts' Common_GameProcess with dt.
    void CallGameProcess(float dt);
    // Runs "name='value'" in the window script, the value quoted as a Lua string.
    void SetLuaString(const LF50::TString& name, const LF50::TString& value) override;
    // The window an ani's or a predicate's "target" names (scenes, close-ups, items); null when
    // none. Built with the animation functions.
    LF50::TWindow* FindItemWindow(const LF50::TString& name) override;
    // Sets the window script's global to the number (an action step's "time"); false without a
    // script.
    bool SetLuaNumber(const LF50::TString& name, double value) override;
    // The cursor and the tip (drawn by Draw; the system-event hook asks with false).
    void UpdateCursor(bool drawing) override;
    // The cursor index the next cursor update applies; ResetCursor also forgets the applied one.
    void RequestCursor(int index) override { mCursorUpdateRequest = index; }
    void ResetCursor() override
    {
        mCursorUpdateRequest = 0;
        mCursorApplied = 0;
    }
    // Shows the tip text at its anchor, the "Tip" window sized to the text and moved in from the
    // screen's edges so that it shows whole; or hides it.
    void DrawTip();
    // The windows that draw the tip ("Tip", "TipButton", "TipBack"); null where one is missing.
    std::array<LF50::TWindow*, 3> FindTipWindows() const;
    float GetFrameDelta() const override { return mFrameDelta; }
    void SetFrameDelta(float seconds) { mFrameDelta = seconds; }
    TGameTimer& GetGameTimer() { return mGameTimer; }
    // The music of PlayMusic and StopMusic; it goes with the window.
    std::shared_ptr<LF50::TSound>& GetMusic() { return mMusic; }
    LF50::MtRandom& GetRandom() override { return mRandom; }
    TGameThread* GetGameThread() const { return mGameThread; }
    LF50::TScript* GetScript() const override { return mScript; }
    bool IsRunCE() const { return mRunCE; }
    const LF50::TString& GetOnClickText() const { return mOnClickText; }
    // The picture of the screen the game took last (null before the first), and the item that
    // shows it.
    const std::shared_ptr<LF50::TTexture>& GetScreenshotTexture() const override { return mScreenshot; }
    void SetScreenshotTexture(std::shared_ptr<LF50::TTexture> texture) { mScreenshot = std::move(texture); }
    const LF50::TString& GetScreenshotItemName() const { return mScreenshotItemName; }
    void SetScreenshotItemName(const LF50::TString& name) override { mScreenshotItemName = name; }
    LF50::TWindow* GetCapturedItem() const override { return mCapturedItem.Get(); }
    // A drag-only item taken is held in the pointer's hand (the window manager's held window)
    // until it is let go.
    void SetCapturedItem(LF50::TWindow* item) override;
    // The items flying into the inventory: an entry equal to the last one is not added again.
    void AddMovingItem(LF50::TWindow* item) override;
    void RemoveMovingItem(LF50::TWindow* item) override;
    bool HasMovingItem(const LF50::TWindow* item) const;
    // True while ProcessMovingToInventoryItems or FinishMergedFlights finishes flights.
    bool IsFinishingMovingItems() const override { return mProcessingMovingItems; }
    // Starts the throw effect that follows item between the scene and the inventory.
    void StartThrowEffect(LF50::TWindow* item) override;
    // Set while the throw effect follows an item or a drag from a slot runs.
    void SetInventoryDrag(bool on) override { mInventoryBusy = on; }
    bool IsInventoryDrag() const override { return mInventoryBusy; }
    // Offers the item to the scripts' PutItemToWindow for window (a fetch window): taken, it moves
    // under the window keeping its screen place; refused, it goes to the inventory. Either way
    // the drag ends. False only when the item is there already.
    bool DropItemIntoWindow(LF50::TWindow* item, LF50::TWindow* window) override;
    // The game window whose Init bound the Lua API under that serial while it lives, else null.
    static TGame* FromBindingSerial(uint64_t serial);
    // The same, searched among every live game window (FromBindingSerial tries gGame first).
    static TGame* FindBoundGame(uint64_t serial);

    // The Lua functions that set and ask the state word of the items a path names.
    void SetItemState(LF50::TString path, int state);
    bool IsItemState(LF50::TString path, int state);
    // The progress saves are virtual so that every caller (rows, a close by signal, scene
    // switches) keeps a controller's progress in that controller's own save form.
    // Applies what is kept of the scene: its saved state, then a scene window's item-state log.
    virtual void LoadScene(LF50::TWindow* scene);
    // Saves the scene and the common record before its content goes.
    virtual void SaveSceneAndCommon(LF50::TWindow* scene);
    // Progress saves in the current player's profile (game/core/tgameprogress.cpp).
    virtual void SaveScene(LF50::TWindow* scene);
    virtual void SaveCommon();
    // False only when a damaged blob stopped the load (what was applied before stays).
    virtual bool LoadCommon();
    // The active scene and the common record in one commit; true once they are committed, false
    // (one log line) when the store did not take them or a save still open around this one
    // commits them later.
    virtual bool SaveGameProgress();
    // SaveGameProgress at the end of this frame's update, once every click and animation step of
    // the frame has run: a step reached inside one (an item still held, a puzzle's own walk) is
    // kept without the save disturbing it, and a program that ends after the frame has it.
    void SaveGameProgressAtFrameEnd();
    virtual void ResetGameProgress();
    LF50::TString GetSaveSuffix() const;
    LF50::TString GetSaveCommonKey() const;
    LF50::TString MakeSavedSceneKey(const LF50::TString& sceneName) const;
    // One pass of the pause class over the active scene's list, then the main scene's (once
    // when they are the same list).
    void ProcessSceneAnis(int pauseClass, float dt);
    bool IsSceneSaved(LF50::TString name) { return mSavedScenes.count(name) != 0; }
    // The controller's part of a progress save, for a save form other than the game's.
    struct TProgressFields {
        int& mClickLockCount;
        bool& mClickForceLocked;
        std::set<LF50::TString>& mSavedScenes;
        std::map<LF50::TString, bool, LF50::TStringOrder>& mActions;
    };
    TProgressFields GetProgressFields()
    {
        return {mClickLockCount, mClickForceLocked, mSavedScenes, mActions};
    }
    // Changes an existing trigger entry of an image window; nothing otherwise.
    static void SetImageWindowTrigger(LF50::TWindow* window, const LF50::TString& trigger, bool available);
    // Seconds until the next sparkle.
    float GetSparkleCountdown() const { return gSparkleCountdown; }

    // Item lookups: FindItemAs (the context's) downcasts the window an item path names.
    using TGameContext::FindItemAs;
    // The window named child under the window named parent under root; no scope.
    static LF50::TWindow* FindChildWindow(LF50::TWindow* root, const LF50::TString& parent,
                                          const LF50::TString& child);
    // The active window of that name below root (not root itself): the deepest, and of equally
    // deep ones the one nearest the first child; a match's own subtree is not searched.
    static LF50::TWindow* GetEnabledChild(LF50::TWindow* root, const LF50::TString& name);
    // Item states and fades by path.
    void ResetItemState(LF50::TString path, int state);
    void ShowItem(LF50::TString path, bool show);
    void AppearItem(LF50::TString path, float seconds) override;
    void DisappearItem(LF50::TString path, float seconds) override;
    void MorphAlpha(LF50::TString path, float alpha, float seconds);
    // Fades the windows called name below root: mode 0 out, 1 in, 2 to alpha. The saver
    // dispatches on the window's class instead.
    virtual void FadeNamedWindows(LF50::TWindow* root, const LF50::TString& name, float seconds, float alpha,
                                  int mode);
    // Ends every flight into the inventory at once, each item in its slot; empties the list.
    void ProcessMovingToInventoryItems();
    // Ends the flights of merged copies at once (their landing counts them into their entry);
    // the other flights run on, and a save records them as landed.
    void FinishMergedFlights();

    // The click lock, the quit lock, the item drop, the pause and the frame timer.
    void SetItemDropEnabled(bool enabled) { mItemDropEnabled = enabled; }
    void LockMouseClick();
    void UnlockMouseClick();
    void ForceLockMouseClick();
    void ForceUnlockMouseClick();
    bool IsMouseClickLocked() override { return mClickLockCount != 0; }
    void SetQuitLocked(bool locked) { mQuitLocked = locked; }
    bool IsQuitLocked() const { return mQuitLocked; }
    void SetGamePause(bool pause) override;
    void ResetTimer();

    // The effect sprites the debug window draws, in its order: the inventory effect's, then
    // each hint effect's and each named effect's that has one.
    std::vector<LF50::TSprite*> GetEffectSprites() const;
    // The same into sprites (emptied first), whose storage a caller drawing every frame keeps.
    void CollectEffectSprites(std::vector<LF50::TSprite*>& sprites) const;
    // The tip's anchor point; nothing without a window "Tip".
    void SetTipPos(const LF50::TPoint& point) override;
    const LF50::TString& GetTipText() const { return mTipText; }
    std::pair<int, int> GetTipPos() const { return mTipPos; }
    // While set the tip stays at its anchor point instead of following the cursor.
    void SetTipFixed(bool fixed) override { mTipFixed = fixed; }
    bool IsTipFixed() const { return mTipFixed; }
    // The tip that a shown or hidden window puts away.
    void ClearTip();
    // The scene items' side of the cursor, the tip and the captured item (tgameitemuse.cpp).
    void SetCursorKind(int kind) override { mCursorUpdateRequest = kind; }
    int GetCursorKind() const { return mCursorUpdateRequest; }
    // The tooltip's text (empty clears it) and colour (all zero: the "Tip" window's own).
    void SetTip(const LF50::TString& text, const LF50::TColor& color) override;
    const LF50::TColor& GetTipColor() const override { return mTipColor; }
    bool IsItemDropEnabled() const override { return mItemDropEnabled; }
    // The use of the captured item on target: its OnUse first, then the scripts' ItemUse.
    bool TryUseCapturedItem(LF50::TWindow* target) override;
    bool UseCapturedItemOn(const LF50::TString& targetName) override;
    bool IsItemInUseTable(LF50::TWindow* target) override;
    void OnItemWrongUse() override;
    // Offers the captured item to the scene items under it in root's subtree (the game
    // window's when null); true when one took it.
    bool TryDropOnOverlappedItem(LF50::TWindow* root = nullptr) override;
    void ReturnCapturedItem() override;
    // Runs the game window's click text with thisItem set to its name; false when it has none.
    bool SetThisItem();
    // Tells the scripts' MiniGameDone that the hidden-object or mini-game window name ended.
    bool OnMiniGameDone(const LF50::TString& name) override;
    // Ends the carried item's drag where it is (its OnEndDrag runs).
    void EndDrag();
    // The window lost the focus: what the player holds is let go as on a release where it
    // cannot land. A dragged piece goes back where its drag began; a carried item goes back as
    // a right click sends it.
    void LetGoOfHeldItem();
    // The window the trail follows while it flies.
    LF50::TWindow* GetThrownItem() const { return mThrownItem.Get(); }

    // The actions map: one flag per use key, true while that use is still open
    // (game/core/tgameactionmap.cpp).
    // Changes an existing key only.
    void SetActionFlag(const LF50::TString& key, bool flag);
    // Sets the key's flag, adding the key when it is missing.
    void AddActionAvailable(LF50::TString key, bool flag) { mActions[key] = flag; }
    // The same for a key given as a view (text up to its first NUL); builds no string.
    bool IsActionAvailable(std::string_view key) const;
    // Rebuilds the map from the scripts' UseTable, closing the keys of DisabledUsesTable.
    void LoadTables();
    const std::map<LF50::TString, bool, LF50::TStringOrder>& GetActions() const { return mActions; }

    // Cursors (game/core/tgamecursor.cpp). The kind of a cursor name, which picks the system
    // cursor while the custom cursor is off.
    static int GetCursorKindOf(const LF50::TString& name);
    // The system cursor of the name's kind, or with the custom cursor on the name's picture
    // (its "main" animation, the hot spot at the mouse); a picture that does not load shows the
    // system arrow.
    void ChangeCursor(LF50::TString name, int x, int y);
    void ChangeCursorTipShift(int x, int y);
    // The system cursor wanted shown or hidden, kept in step with the application's flags.
    void ShowSystemCursor();
    void HideSystemCursor();
    // Hands the pointer back as the game found it: the system cursor shown and the custom cursor
    // rid of the game's picture, so that a menu after the game shows no hand left over.
    void ReleaseCursor();
    int GetAppliedCursor() const { return mCursorApplied; }
    std::pair<int, int> GetCursorHotSpot() const { return mCursorHotSpot; }
    // Cursor pictures loaded so far, one per name.
    size_t GetCursorImageCount() const { return mCursors.size(); }
    void HideHintFx() override;
    // A delayed Lua command on the main scene's list (game/core/tgameanicalls.cpp); without the
    // list nothing is queued.
    void DelayedCommand(float delay, LF50::TString command) override;
    TAniList* GetActiveSceneAnis() override;

    // Hints (game/core/tgamehints.cpp). The trigger item of the active scene whose close-up
    // holds something to do now; "" when there is none or no active scene.
    LF50::TString GetEnlargeToHint();
    // For each link of the last search in order, the first item to hint in its close-up and the
    // link's trigger; ("", "") when no close-up has one.
    std::pair<LF50::TString, LF50::TString> CollectItemsToHintInEnlarge(LF50::TWindow* scene);
    // The (trigger, close-up) links of the last search, in order.
    const std::list<std::pair<LF50::TString, LF50::TString>>& GetEnlargesToHint() const { return mEnlargesToHint; }
    // The hint effects (game/core/tgamefx.cpp): count clamped to 1..8, idle ones appended or the
    // last ones destroyed.
    void HintSetFxCount(unsigned int count);
    // Draws every hint effect in order (the debug window's draw, over the whole screen).
    void DrawHintFx();
    const std::vector<std::unique_ptr<THintAnimation>>& GetHintFx() const { return mHintFx; }
    // Sparkles and effect windows (game/core/tgamefx.cpp).
    // The item the sparkle timer would choose among root's children (null when none): the one
    // that sparkled longest ago, the later visited on equal times, children before parents.
    static TGameItem* FindSparkleItem(LF50::TWindow* root);
    // The item sparkle every item shares, made on first use.
    std::shared_ptr<TFxSprite> CreateItemSparkleFx() override;
    // The item the sparkle timer chose last, while it lives.
    LF50::TWindow* GetSparklingItem() const override { return mSparklingItem.Get(); }
    // The trail of items flying into the inventory; null before PostChildrenInit.
    const std::shared_ptr<TFxSprite>& GetInventoryFx() const { return mInventoryFx; }
    // Glitters over the opaque pixels of the scene item of that name for time seconds.
    void AnimateFxOpaque(LF50::TString name, float time);
    // The opaque sparkle's item while it runs, and its effect (null before the first).
    LF50::TWindow* GetOpaqueFxItem() const { return mOpaqueFxItem.Get(); }
    TFxSprite* GetOpaqueFx() const;
    // Flies the effect window of that name to (x, y) on a wobbling path over time seconds.
    void MoveAbilityFx(LF50::TString name, float x, float y, float time);
    const LF50::TString& GetAbilityFxName() const { return mAbilityFxName; }

protected:
    // The animation task Init schedules; a program's own controller gives its own.
    virtual TGameThread* CreateGameThread() { return new TGameThread(this); }
    // A program's revision of the registration table (see ReviseGameLuaRows); the game's is
    // empty.
    virtual std::span<const TGameLuaRow> GetLuaRowRevisions() const;
    // The edition flag Init reads from "runCE".
    void SetRunCE(bool on) { mRunCE = on; }

private:
    // The game window's effects: the inventory trail, the sparkles, the throw, the hint and
    // ability effects.
    void CreateInventoryFx();
    void UpdateSparkles();
    void StartThrow();
    void UpdateHintEffects(float dt);
    void UpdateAbilityFxMove(float dt);
    void UpdateSparkleFx();
    // The opaque sparkle goes idle: its item, mask and times are let go and its effect switched off.
    void EndOpaqueFx();
    // Moves the inventory effect, which trails the flying item, and switches it on or off.
    void PlaceThrowTrail(bool active, float x, float y);
    // A named cursor picture; the texture is null when it does not load.
    struct TCursorEntry {
        LF50::TString mName;
        std::shared_ptr<LF50::TAnimatedTexture> mTexture;
    };
    const TCursorEntry& FindCursor(const LF50::TString& name);
    void CallOnSetCursor(int index);
    // Calls the scripts' global function name with one number. A hook the scripts do not define
    // is skipped, said once per run.
    void CallScriptHook(const char* name, double argument);
    // Binds every row of the registration table, as the window's revision changes it, on the
    // window script.
    void RegisterLuaFunctions();
    // Unbinds this window's serial: its closures log and do nothing from now on.
    void ForgetBinding();

    float mFrameDelta = 0.0f;
    TItemLink mSparklingItem;
    bool mItemDropEnabled = true;
    bool mInventoryBusy = false;
    TItemLink mCapturedItem;
    std::vector<TCursorEntry> mCursors;
    std::shared_ptr<LF50::TAnimatedSprite> mCursorSprite;
    std::pair<int, int> mCursorTipShift{0, 0};
    LF50::MtRandom mRandom;
    TGameTimer mGameTimer;
    TItemLink mThrownItem;
    TItemLink mOpaqueFxItem;
    std::unique_ptr<uint8_t[]> mOpaqueMask;
    int mOpaqueMaskWidth = 0;
    int mOpaqueMaskRows = 0;
    float mOpaqueFxDuration = 0.0f;
    float mOpaqueFxElapsed = 0.0f;
    LF50::TString mAbilityFxName;
    LF50::TVec3 mAbilityFxStart;
    LF50::TVec3 mAbilityFxEnd;
    float mAbilityFxElapsed = 0.0f;
    float mAbilityFxDuration = 0.0f;
    LF50::TString mTipText;
    LF50::TColor mTipColor{0.0f, 0.0f, 0.0f, 0.0f};
    LF50::TColor mTipDefaultColor{0.0f, 0.0f, 0.0f, 0.0f};
    std::pair<int, int> mTipPos{0, 0};
    bool mTipFixed = false;
    int mCursorUpdateRequest = 0;
    int mCursorApplied = 0;
    std::pair<int, int> mCursorHotSpot{0, 0};
    bool mTimerResetPending = false;
    int mSerializeState = 0;
    std::shared_ptr<LF50::TTexture> mBackgroundImage;
    std::shared_ptr<LF50::TTexture> mScreenshot;
    LF50::TString mScreenshotItemName;
    std::shared_ptr<LF50::TSound> mMusic;
    LF50::TString mOnClickText;
    int mClickLockCount = 0;
    bool mClickForceLocked = false;
    bool mQuitLocked = false;
    std::list<std::pair<LF50::TString, LF50::TString>> mEnlargesToHint;
    std::map<LF50::TString, bool, LF50::TStringOrder> mActions;
    std::vector<std::unique_ptr<THintAnimation>> mHintFx;
    std::shared_ptr<TFxSprite> mSparkleFx;
    std::shared_ptr<TFxSprite> mInventoryFx;
    // The game's named effects; the opaque sparkle uses the first.
    std::vector<std::pair<LF50::TString, std::shared_ptr<TFxSprite>>> mOpaqueFx;
    // Owned, but held by the platform's task list while it runs there.
    TGameThread* mGameThread = nullptr;
    // The list that runs it (the platform's, which outlives the window tree).
    LF50::TTaskList* mGameTaskList = nullptr;
    std::set<LF50::TString> mSavedScenes;
    std::list<TItemLink> mMovingToInventory;
    bool mProcessingMovingItems = false;
    LF50::TScript* mScript = nullptr;
    bool mRunCE = false;
    uint64_t mBindingSerial = 0;
};

// The one game window; null before the first and after the last.
extern TGame* gGame;
TGame* GetGame();

inline TGame* TGame::FromBindingSerial(uint64_t serial)
{
    if (gGame != nullptr && gGame->mBindingSerial == serial)
        return gGame;
    return FindBoundGame(serial);
}
