// The saver's window-tree saves: a window's record names the window, its owner (the window a scene
// item was made in, else its parent) and how many items of the same name and owner came just
// before it, in place of the game's name-path digest. The game's records stay beside these for
// the game's saves. Readers are bounds-checked; a damaged block is read whole before any of it
// applies, so it changes no window. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tstring.h"
#include "game/core/windowtreesave.h"

namespace LF50 {
class TWindow;
} // namespace LF50

class TGame;
class TGameItem;

namespace Saver {

// The saved state of one window.
class TWinState : public TSerializeEntity, public TWinStateFields {
public:
    TWinState() : TWinStateFields(false) { }

    // Name, owner name, visible, in-inventory, left, top, visit index, duplicate index, a has-data
    // byte, then the data's length and bytes when there is some. The class name is not written.
    // Positions are written clamped to kMaxSavedWindowOffset; one read beyond it is damaged.
    void Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;

    LF50::TString mName;
    LF50::TString mParentName;
    // In memory only.
    LF50::TString mClassName;
    int32_t mVisitIndex = 0;
    int32_t mDuplicateIndex = 0;
};

using TWinStates = std::vector<std::unique_ptr<TWinState>>;

// The window-tree walk that also counts the items of the same name and owner that came just
// before the window.
class TSaverTreeSpider : public TWindowTreeSpider {
public:
    int32_t GetDuplicateIndex() const { return mDuplicateIndex; }

protected:
    void OnChildrenWalked(LF50::TWindow* window) final;

private:
    const ::TGameItem* mPreviousItem = nullptr;
    int32_t mDuplicateIndex = 0;
};

// The walk that captures records into states or lays them back.
class SerializeSpider : public TSaverTreeSpider {
public:
    SerializeSpider(bool capture, TWinStates& states) : mCapture(capture), mStates(states) { }

    TWinStates& GetStates() { return mStates; }

private:
    void Record(LF50::TWindow* window, TSerializeEntity* entity) override;

    bool mCapture;
    TWinStates& mStates;
};

// The owner name a record keeps: the window a scene item was made in, else the current parent's
// name (empty without a parent).
LF50::TString GetOwnerName(LF50::TWindow* window);

// Appends one record of window with the spider's counters.
void CaptureWindowState(SerializeSpider& spider, LF50::TWindow* window);
// Lays the record of window over it; an item without one is hidden and renamed with "_removed".
void ApplySavedWindowState(SerializeSpider& spider, LF50::TWindow* window);
// The record of that name whose owner matches (or that was in the bar) and whose duplicate index
// is the spider's: the one at the visit index first, else the first in the list. Null when none.
TWinState* GetSavedWindowState(SerializeSpider& spider, const LF50::TString& name, const LF50::TString& parentName);

// Appends version 102, the root's visible byte when writeRootVisible, the record count and the
// records of root's subtree. A null root writes no records.
void SerializeWindowTree(LF50::TWindow* root, bool writeRootVisible, TBuffer& out);
// Reads a block and lays it over root's subtree. False when the version is neither 102 nor 103
// or the block is short or damaged (logged); no window is changed then and the controller's
// serialize state (when there is a controller) goes to 0.
bool DeserializeWindowTree(::TGame* game, LF50::TWindow* root, TBuffer& in, bool readRootVisible);
// Reads one block without applying or logging anything; false when refused, short or damaged.
bool CheckWindowTree(TBuffer& in, bool readRootVisible);

} // namespace Saver
