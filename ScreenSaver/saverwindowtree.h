// The saver's window-tree saves: a window's record names the window, its owner (the window a scene
// item was made in, else its parent) and how many items of the same name and owner came just
// before it, in place of the game's name-path digest. The game's records stay beside these for
// the game's saves. Readers are bounds-checked; a damaged block is read whole before any of it
// applies, so it changes no window. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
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

// A record as a load finds it in its block: the names and the data stay in the block's bytes, so
// that a load makes no string and no buffer per record.
struct TSavedWinState {
    std::string_view mName;
    std::string_view mParentName;
    bool mVisible = false;
    bool mInInventory = false;
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mVisitIndex = 0;
    int32_t mDuplicateIndex = 0;
    bool mHasData = false;
    std::string_view mData;
    // A read of the data failed: a window taking the record again reads it marked, as it would
    // read a record's own buffer that a failed read left marked.
    bool mDataDamaged = false;
};

// The owner names of a walk, as GetOwnerName gives them: the parent's name is taken once for all
// its children. A walk renames no window before its children are done (a load renames a taken
// item when its own turn comes), so a parent keeps its name while its children are walked.
class TSaverOwnerNames {
public:
    const LF50::TString& Of(LF50::TWindow* window, const ::TGameItem* item);

private:
    LF50::TWindow* mParent = nullptr;
    bool mKnown = false;
    LF50::TString mParentName;
};

// The walk of every save and load of a window tree: in capture mode each window's record goes
// straight into the block as the walk meets it; in apply mode the records read from a block are
// laid over the windows.
class SerializeSpider : public TSaverTreeSpider {
public:
    // Capture into out.
    explicit SerializeSpider(TBuffer& out) : mOut(&out) { }
    // Apply records that point into a block's bytes, which must outlive the walk.
    explicit SerializeSpider(std::vector<TSavedWinState>& records) : mRecords(&records) { }

    bool IsCapturing() const { return mOut != nullptr; }
    // The records written so far (capture mode).
    int32_t GetCount() const { return mCount; }

private:
    void Record(LF50::TWindow* window, TSerializeEntity* entity) override;

    friend void CaptureWindowState(SerializeSpider& spider, LF50::TWindow* window, TSerializeEntity* entity);
    friend void ApplySavedWindowState(SerializeSpider& spider, LF50::TWindow* window, TSerializeEntity* entity);
    friend TSavedWinState* GetSavedWindowState(SerializeSpider& spider, const LF50::TString& name,
                                               const LF50::TString& parentName);

    TBuffer* mOut = nullptr;
    int32_t mCount = 0;
    std::vector<TSavedWinState>* mRecords = nullptr;
    TBuffer mData{128};
    TSaverOwnerNames mOwners;
};

// The owner name a record keeps: the window a scene item was made in, else the current parent's
// name (empty without a parent).
LF50::TString GetOwnerName(LF50::TWindow* window);

// Writes the record of window (its save part entity, or null) with the spider's counters.
void CaptureWindowState(SerializeSpider& spider, LF50::TWindow* window, TSerializeEntity* entity);
// Lays the record of window over it; an item without one is hidden and renamed with "_removed".
void ApplySavedWindowState(SerializeSpider& spider, LF50::TWindow* window, TSerializeEntity* entity);
// The record of that name whose owner matches (or that was in the bar) and whose duplicate index
// is the spider's: the one at the visit index first, else the first in the list. Null when none
// or in capture mode.
TSavedWinState* GetSavedWindowState(SerializeSpider& spider, const LF50::TString& name,
                                    const LF50::TString& parentName);

// The window-tree save of the game (game/core/windowtreesave.h), in the saver's record form and
// with its parameters in the same order. A call names them Saver:: (lookup by the buffer's type
// finds the game's too).

// Appends version 102, the root's visible byte when writeRootVisible, the record count and the
// records of root's subtree. A null root writes no records.
void SerializeWindowTree(TBuffer& out, LF50::TWindow* root, bool writeRootVisible);
// Reads a block and lays it over root's subtree. False when the version is neither 102 nor 103
// or the block is short or damaged (logged); no window is changed then and the controller's
// serialize state (when there is a controller) goes to 0.
bool DeserializeWindowTree(TBuffer& in, ::TGame* game, LF50::TWindow* root, bool readRootVisible);
// Reads one block without applying or logging anything; false when refused, short or damaged.
bool CheckWindowTree(TBuffer& in, bool readRootVisible);

} // namespace Saver
