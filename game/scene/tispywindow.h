// TISpyWindow (window type "ISpyWindow"): the hidden-object scene. It builds its items from script
// text when first shown, keeps a list of at most 12 items to find, shown on the HUD as texts or
// as contour pictures, reacts to each find with HUD effects, reports hidden-object events to the
// achievements and finishes when the list is exhausted. Hidden items come into play through their
// trigger items; a hint points at a listed item (or its trigger).
// TISpyWindowBW (window type "ISpyWindowBW"): the variant whose picture is divided into polygon
// areas; an area's dark cover fades and its items swap to their coloured picture once revealed.
//
// Depends on: the scene items, the game windows' base, the achievements, the HUD emitters, the
// game core's delayed commands and mini-game completion. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tcolor.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "game/anim/tanilist.h"
#include "game/base/titemlink.h"
#include "game/base/twindowrgba.h"

namespace LF50 {
class TLuaFunction;
class TLuaTable;
class TScript;
class TText;
} // namespace LF50

class TFxEmitter;
class TGameItem;

// A typed link to a window of the scene tree: null once that window is destroyed, so a script
// that destroys a listed item or a HUD entry mid-search leaves no dangling pointer behind. Get
// needs the complete type.
template <class T>
class TISpyLink {
public:
    TISpyLink() = default;
    TISpyLink(T* window) : mLink(window) { }
    T* Get() const { return static_cast<T*>(mLink.Get()); }

private:
    TItemLink mLink;
};

class TISpyWindow : public TWindowRGBA {
public:
    // List positions and HUD entries.
    static constexpr int32_t kMaxListed = 12;
    // Contour mode shows this many HUD icons; the other positions wait for a freed one.
    static constexpr int32_t kContourSlots = 7;
    static constexpr int32_t kHudEffectCount = 5;
    // A found count of this marks a finished scene.
    static constexpr int32_t kFinishedCount = 12;
    // Seconds of the HUD icon's fade and of the delayed HUD texts.
    static constexpr float kHudDelaySeconds = 0.3f;
    static const LF50::TColor kNormalColor;
    static const LF50::TColor kFoundColor;
    static const LF50::TColor kHiddenColor;

    TISpyWindow();
    // Deletes the Lua function handles and the animation actions.
    ~TISpyWindow() override;

    // The creator of the window type "ISpyWindow"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TISpyWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads "image", "w", "h", "isContours", "OnDone", "OnLoaded", "OnItemsInit",
    // "OnItemsReset", "childrenItems" and "enabled".
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Blend 0 and no texture scaling for the items, then the HUD refresh when it is dirty.
    void Draw() override;
    // A click no item took: the captured item goes back, the lock screen counts the click.
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseUp(const LF50::TPoint& /*point*/) override { return true; }
    bool OnMouseMove(const LF50::TPoint& /*point*/) override { return true; }

    // Ends the scene: the local item hides, found count 12, "OnDone" (else the game's
    // mini-game completion) and the finished event.
    virtual void Finish();

    // Registers the hidden-object Lua functions and MaxISpyItemsCount in the window script.
    static void RegisterLua();

    // Showing and hiding (the game core's order: PrepareScene, the saved state, OnLoaded,
    // SetVisible(true); save, ClearItems, SetVisible(false)).
    // Builds the children and the list once; nothing for an empty children text.
    void PrepareScene();
    // Every scene item below the window asks for its picture (queued for the loader).
    void RequestItemPictures();
    // Finds the HUD effects and entries, collects the available items and fills the list.
    void UpdateHudEffects();
    // Sends the started (once), entered or exited event, then sets the visible flag.
    void SetVisible(bool shown);
    // Destroys the built children and the actions: the next show builds them again.
    void ClearItems();
    // Restores every item, clears the found count and fills the list again.
    void Restart();
    // Runs the "OnLoaded" function when there is one.
    void RunOnLoaded();

    // The scene items' calls.
    // Counts the found item, moves its HUD slot, reveals and finishes (a found fade's end).
    void ProcessFoundItem(TGameItem* item);
    // Whether the item is at a list position (false for a hidden item).
    bool IsListed(const TGameItem* item) const;
    // Gives a revealed hidden item's HUD entry its normal look; false without an entry.
    bool HighlightEntry(TGameItem* item);
    // Centre of the item's HUD entry, the target of its found flight; (0, 0) without one.
    LF50::TPoint GetHudEntryCenter(const TGameItem* item);
    // Starts the next of the five HUD effects at the item, once per item in a row.
    void MoveHudEffect(TGameItem* item);
    // Shows or hides the child "sceneBackArea", counting the hide requests.
    void SetSceneBackAreaShown(bool shown);

    // The HUD.
    // The HUD icon that holds the slot of the item's list position, or null.
    TGameItem* GetHudIcon(const TGameItem* item) const;
    // Contour-mode refresh: icons of found slots hide, others show the listed item's contour.
    void SetContourImages();
    // Text-mode refresh: labels and their normal, found or hidden colour.
    void RefreshListEntries();
    // The HUD refresh of the current mode.
    void RefreshHud();
    void CollectHudIcons();
    void CollectHudTexts();

    // The list (tispylist.cpp).
    // Fills the list at random, the named local item first.
    void RebuildList(const LF50::TString& localName);
    // Sets the local item by name (nothing for an empty name); it becomes available.
    void SetLocalItem(const LF50::TString& name);
    // Gives positions their HUD slots; contour positions past the visible ones wait.
    void LimitListLength();
    // 7 in contour mode, 12 in text mode.
    int32_t GetVisibleEntryCount() const { return mContourMode ? kContourSlots : kMaxListed; }
    // The waiting position that takes the next freed slot, or -1.
    int32_t NextQueuedPosition() const;
    bool IsNameListed(const LF50::TString& name) const;
    // Fills targetPos, targetName (and targetTrigger) for the first listed item a hint can show;
    // false, table untouched, when none qualifies.
    bool ReadTargets(LF50::TLuaTable& table);
    // The centre of the first findable listed item (its trigger's for a hidden one); (-1000,
    // -1000) when none.
    LF50::TPoint GetHintPoint();
    // While set a list fill keeps the items already placed, so a restart lists others.
    void SetKeepListed(bool keep) { mKeepListed = keep; }
    bool IsKeepListed() const { return mKeepListed; }

    // The save record (the window base's where it has one, then the list; a finished scene
    // writes its count and its list's names and loads finished, its names struck).
    void Serialize(TBuffer& buffer) override;
    // False (the scene restarted, one log line) when the record is short or damaged.
    bool Deserialize(TBuffer& buffer) override;
    // The five scene names of the common save: local item, world item, item text, trigger, icon.
    void SaveNames(TBuffer& buffer) const;
    // False (names unchanged, one log line) when the record is short.
    bool LoadNames(TBuffer& buffer);

    // Accessors.
    bool IsPrepared() const { return mPrepared; }
    bool IsContourMode() const { return mContourMode; }
    // The description's "isContours"; for windows made without one.
    void SetContourMode(bool on) { mContourMode = on; }
    int32_t GetFoundCount() const { return mFoundCount; }
    bool IsStartedSent() const { return mStartedSent; }
    int32_t GetListCount() const { return mListCount; }
    TGameItem* GetListed(int32_t position) const;
    int32_t GetHudSlot(int32_t position) const;
    bool IsSlotDone(int32_t slot) const;
    LF50::TText* GetHudText(int32_t slot) const;
    TGameItem* GetHudIconAt(int32_t slot) const;
    TFxEmitter* GetHudEffect(int32_t index) const;
    int32_t GetNextEffect() const { return mNextEffect; }
    int32_t GetBackAreaHideCount() const { return mBackAreaHideCount; }
    // The available items that still exist.
    std::vector<TGameItem*> GetAvailableItems() const;
    bool IsAvailable(const TGameItem* item) const;
    // Makes the item a candidate of later list fills (once).
    void AddAvailableItem(TGameItem* item);
    TGameItem* GetLocalItem() const;
    TAniList& GetSceneAnis() { return mSceneAnis; }
    const LF50::TString& GetImage() const { return mImage; }
    const LF50::TString& GetLocalItemName() const { return mLocalItemName; }
    void SetLocalItemName(const LF50::TString& name) { mLocalItemName = name; }
    // No local item, by name or window, until a name is set again.
    void ClearLocalItem()
    {
        mLocalItemName = LF50::TString();
        mLocalItem = {};
    }
    const LF50::TString& GetWorldItemName() const { return mWorldItemName; }
    const LF50::TString& GetItemText() const { return mItemText; }
    void SetWorldItem(const LF50::TString& name, const LF50::TString& text)
    {
        mWorldItemName = name;
        mItemText = text;
    }
    const LF50::TString& GetIcon() const { return mIcon; }
    void SetIcon(const LF50::TString& icon) { mIcon = icon; }
    const LF50::TString& GetTrigger() const { return mTrigger; }
    void SetTrigger(const LF50::TString& trigger) { mTrigger = trigger; }

protected:
    // How far above the item's centre the HUD effect starts.
    virtual int32_t GetHudEffectLift() const { return 0; }
    // How many hidden and how many ordinary candidates one fill draws from (0: all).
    virtual int32_t GetCandidateLimit() const { return 0; }
    // Whether a fill that came out empty runs once more.
    virtual bool RetriesEmptyFill() const { return true; }
    // The Lua text in the window script; nothing for an empty text.
    void RunText(const LF50::TString& text);
    // Sends the hidden-object event with the window's name (the manager is made on first use).
    void SendEvent(uint32_t event);
    // The base's Finish steps, for subclasses that override it.
    void FinishScene();

private:
    // The available items afresh (direct children, bottom-most first) and the items' neighbours.
    void CollectAvailableItems();
    // One fill: false when the list came out empty (step 6 decides on a second try).
    bool FillOnce(const LF50::TString& localName, bool& hadCandidates, int32_t& hiddenChosen);
    void ScatterHidden(int32_t hiddenChosen);
    // The list position of the item among those with a HUD slot, or -1.
    int32_t FindSlottedPosition(const TGameItem* item) const;
    // The first list position holding the item, or -1.
    int32_t FindPosition(const TGameItem* item) const;
    // The first available item of that name, or null.
    TGameItem* FindAvailableByName(const LF50::TString& name) const;
    // The search's own item of that name (a direct child), or null: a record may name a HUD
    // picture or an item inside another window, and neither is ever on the list.
    TGameItem* OwnItemNamed(const LF50::TString& name) const;
    // Whether an item qualifies for a hint, and the item the hint points at.
    TGameItem* HintTargetOf(TGameItem* item) const;
    bool IsChosen(const TGameItem* item) const;
    // False when the item was chosen already.
    bool Choose(TGameItem* item);
    void ResetListAfterDamage();
    // Lays a finished record over the scene built afresh: the listed names (or, for a record
    // that kept none, the items found) listed and struck, the contour icons and the local item
    // hidden, the back area shown.
    void ShowFinished(const std::vector<LF50::TString>* listed);
    // The list's item names: the count, then each name (empty for a vanished item).
    void WriteListedNames(TBuffer& buffer) const;
    // The names as written; marks the buffer when the count cannot fit in what is left.
    static std::vector<LF50::TString> ReadListedNames(TBuffer& buffer);

    LF50::TString mChildrenText;
    bool mPrepared = false;
    LF50::TString mLocalItemName;
    LF50::TString mWorldItemName;
    LF50::TString mItemText;
    LF50::TString mIcon;
    LF50::TString mTrigger;
    // Links, not pointers: scripts may destroy any of these windows while the scene is shown; a
    // vanished entry keeps its position and is skipped.
    TISpyLink<TGameItem> mLocalItem;
    std::vector<TISpyLink<TGameItem>> mAvailable;
    std::array<TISpyLink<TGameItem>, kMaxListed> mList{};
    int32_t mListCount = 0;
    std::array<TISpyLink<LF50::TText>, kMaxListed> mHudTexts{};
    std::array<TISpyLink<TGameItem>, kMaxListed> mHudIcons{};
    std::array<int32_t, kMaxListed> mHudSlots{};
    std::array<uint8_t, kContourSlots> mSlotDone{};
    std::vector<TISpyLink<TGameItem>> mChosen;
    LF50::TString mImage;
    LF50::TString mOnDone;
    std::unique_ptr<LF50::TLuaFunction> mOnItemsInit;
    std::unique_ptr<LF50::TLuaFunction> mOnItemsReset;
    std::unique_ptr<LF50::TLuaFunction> mOnLoaded;
    std::unique_ptr<LF50::TLuaFunction> mFoundFunction;
    bool mContourMode = false;
    int32_t mFoundCount = 0;
    bool mHudDirty = false;
    int32_t mBackAreaHideCount = 0;
    TISpyLink<TGameItem> mLastEffectItem;
    int32_t mNextEffect = 0;
    std::array<TISpyLink<TFxEmitter>, kHudEffectCount> mHudEffects{};
    bool mStartedSent = false;
    bool mKeepListed = false;
    TAniList mSceneAnis;
};

class TISpyWindowBW : public TISpyWindow {
public:
    static constexpr int32_t kMaxAreas = 10;
    static constexpr int32_t kMaxAreaPoints = 8;
    // Seconds of a cover's fade and of the items' swap.
    static constexpr float kRevealSeconds = 1.5f;

    struct TArea {
        std::array<LF50::TPoint, kMaxAreaPoints> mPoints{};
        int32_t mCount = 0;
    };

    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TISpyWindowBW"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // The base's keys, then the areas from the Lua global window name + "Polygons".
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // The base's drawing, then the areas' outlines in developer mode.
    void Draw() override;
    void Finish() override;

    // Strictly inside the area (a point on an edge is outside; the points' winding matters);
    // an area without points contains every point, an index out of range none.
    bool PolygonContains(int32_t area, const LF50::TPoint& point) const;
    // Reveals every unrevealed area containing the point (children's coordinates), in order.
    void RevealAt(const LF50::TPoint& point);
    // Fades the area's cover "it_back_<area + 1>" and swaps the items inside the area.
    void RevealArea(int32_t area);

    // Appends an area (at most 10, the points past 8 dropped); for tests and the reader.
    void AddArea(const std::vector<LF50::TPoint>& points);
    int32_t GetAreaCount() const { return mAreaCount; }
    const TArea& GetArea(int32_t index) const { return mAreas[index]; }
    bool IsRevealed(int32_t area) const { return area >= 0 && area < mAreaCount && mRevealed[area] != 0; }

private:
    std::array<TArea, kMaxAreas> mAreas{};
    int32_t mAreaCount = 0;
    std::array<int32_t, kMaxAreas> mRevealed{};
};

// The window as a hidden-object window, or null.
TISpyWindow* AsISpyWindow(LF50::TWindow* window);
TISpyWindowBW* AsISpyWindowBW(LF50::TWindow* window);

// Whether a direct child counts among its parent's available items: a scene item enabled and
// visible, not on its way out, and (unless takeAll) available.
bool IsAvailableSceneItem(LF50::TWindow* child, bool takeAll);
// Whether a load found no record of the item: it was taken away before the save, renamed with
// "_removed" and hidden, and takes no part in the search again.
bool IsTakenAwayItem(const TGameItem& item);
