// Window-tree save states: the state record of one window, the window-tree block that saves a
// scene's windows and lays them back over the fresh scene, the scenes-common block that keeps the
// scene-independent part of every scene window, and the string-to-boolean map record; and the
// parts the saver's own record format shares (the fields every record keeps, the block reader,
// the record search and the walk). Readers are bounds-checked and answer false on a bad block.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/gui/twindowspider.h"
#include "core/script/tscript.h"
#include "game/base/tserializeentity.h"

namespace LF50 {
class TWindow;
} // namespace LF50

class TGame;
class TGameInventory;

// The buffer the save or load in progress writes or reads; null outside them. Not owned.
extern TBuffer* gSaveBuffer;

// Points gSaveBuffer at a save's or a load's buffer for the scope and gives the one before back on
// every way out, so that neither an early return nor a save nested in a script hook leaves it at a
// buffer that is gone or belongs to another save. The scripts are held meanwhile: the hooks the
// save or load runs go to their end, and no waiting script goes on inside it.
class TSaveBufferScope {
public:
    explicit TSaveBufferScope(TBuffer& buffer) : mPrevious(gSaveBuffer) { gSaveBuffer = &buffer; }
    ~TSaveBufferScope() { gSaveBuffer = mPrevious; }
    TSaveBufferScope(const TSaveBufferScope&) = delete;
    TSaveBufferScope& operator=(const TSaveBufferScope&) = delete;
    // Moves to another buffer of the same save (a block read apart) until the scope ends.
    void Switch(TBuffer& buffer) { gSaveBuffer = &buffer; }

private:
    TBuffer* mPrevious;
    LF50::TScriptHold mHold;
};

// Version written into every window-tree block; kWindowTreeVersionAlike is read the same way.
constexpr int32_t kWindowTreeVersion = 102;
constexpr int32_t kWindowTreeVersionAlike = 103;

inline bool IsWindowTreeVersion(int32_t version)
{
    return version == kWindowTreeVersion || version == kWindowTreeVersionAlike;
}

// What every window-state record format keeps of a window besides how it names it, and how it
// writes and lays it back.
struct TWinStateFields {
    explicit TWinStateFields(bool visible) : mVisible(visible) { }

    // The data buffer (chunk 128), made on first use.
    TBuffer& CreateDataBuffer();
    // Left and top, clamped to kMaxSavedWindowOffset: scripts may place a window anywhere, the
    // record keeps what the reader takes, so that a save always loads.
    void WritePosition(TBuffer& buffer) const;
    // Left and top; one beyond kMaxSavedWindowOffset marks the buffer: no window lies that far,
    // and such a position would overflow the rectangle sums of the window it lands on.
    void ReadPosition(TBuffer& buffer);
    // The has-data byte, then the data as a nested buffer when there is some.
    void WriteData(TBuffer& buffer) const;
    void ReadData(TBuffer& buffer);
    // Takes the window's position, in-inventory (a usable scene item in a bar slot), and as data
    // the entity's record or a plain text window's text; the visible flag is the caller's.
    void Capture(LF50::TWindow* window, TSerializeEntity* entity);
    // Lays the visible flag, the position and the data back over the window.
    void Apply(LF50::TWindow* window, TSerializeEntity* entity) const;

    // The same for fields held elsewhere: data, when not null, is read from its start.
    static void ApplyTo(LF50::TWindow* window, TSerializeEntity* entity, bool visible, int32_t left, int32_t top,
                        TBuffer* data);
    // Left and top as WritePosition writes them.
    static void WriteClampedPosition(TBuffer& buffer, int32_t left, int32_t top);
    // Whether ReadPosition takes the position.
    static bool IsSavedPosition(int32_t left, int32_t top)
    {
        return left >= -kMaxSavedWindowOffset && left <= kMaxSavedWindowOffset && top >= -kMaxSavedWindowOffset &&
               top <= kMaxSavedWindowOffset;
    }
    // A usable scene item in a bar slot.
    static bool IsInInventory(LF50::TWindow* window);

    bool mVisible;
    bool mInInventory = false;
    int32_t mLeft = 0;
    int32_t mTop = 0;
    std::unique_ptr<TBuffer> mData;
};

// Reads one window-tree block's head and records, applying and logging nothing. False for a
// refused version (nothing read past it) or a short or damaged block.
template <class TState>
bool ReadWindowTreeBlock(TBuffer& buffer, bool rootVisible, int32_t recordMinBytes, int32_t& version, bool& visible,
                         std::vector<std::unique_ptr<TState>>& states)
{
    version = buffer.ReadInt();
    if (!IsWindowTreeVersion(version))
        return false;
    visible = rootVisible ? buffer.ReadBool() : false;
    const int32_t count = buffer.ReadInt();
    if (count < 0 || count > buffer.GetBytesLeft() / recordMinBytes)
        buffer.MarkError();
    for (int32_t i = 0; i < count && !buffer.HasError(); ++i) {
        auto state = std::make_unique<TState>();
        state->Deserialize(buffer);
        states.push_back(std::move(state));
    }
    return !buffer.HasError();
}

// Appends a block's version and, when rootVisible, the root's visible byte.
void WriteWindowTreeHead(TBuffer& buffer, LF50::TWindow* root, bool rootVisible);

// Appends a block's record count and records.
template <class TState>
void WriteWindowTreeRecords(TBuffer& buffer, const std::vector<std::unique_ptr<TState>>& states)
{
    buffer.WriteInt(static_cast<int32_t>(states.size()));
    for (const std::unique_ptr<TState>& state : states)
        state->Serialize(buffer);
}

// A record in a list of records held by pointer or by value.
template <class TState>
TState& SavedRecordOf(const std::unique_ptr<TState>& state)
{
    return *state;
}
template <class TState>
TState& SavedRecordOf(std::unique_ptr<TState>& state)
{
    return *state;
}
template <class TState>
TState& SavedRecordOf(TState& state)
{
    return state;
}

// The record a window takes: the one at the visit count first (most trees come back in the order
// they were saved), else the first in the list that accept takes. Null when none does.
template <class TStates, class TAccept>
auto* FindSavedRecord(TStates& states, int32_t visits, TAccept accept)
{
    using TRecord = std::remove_reference_t<decltype(SavedRecordOf(states[0]))>;
    if (visits >= 0 && static_cast<size_t>(visits) < states.size()) {
        TRecord& guess = SavedRecordOf(states[static_cast<size_t>(visits)]);
        if (accept(guess))
            return &guess;
    }
    for (auto& state : states) {
        if (accept(SavedRecordOf(state)))
            return &SavedRecordOf(state);
    }
    return static_cast<TRecord*>(nullptr);
}

// A scene item without a record was taken away before the save: renamed with "_removed" (the
// hint search passes over the suffix) and hidden. False, nothing changed, for another window.
bool HideItemTakenBeforeSave(LF50::TWindow* window);

// The walk that captures or applies a block's records: children before the window, subtrees of
// windows that are not serialisable left out, the texts and emitters of a hidden-object window
// passed over (it rebuilds them) yet counted.
class TWindowTreeSpider : public LF50::TWindowSpider {
public:
    bool Visit(LF50::TWindow* window) final;
    // The windows visited so far.
    int32_t GetVisitIndex() const { return mVisits; }

protected:
    // Once the window's children are walked, before its record.
    virtual void OnChildrenWalked(LF50::TWindow*) { }
    // Captures or applies the window's record.
    virtual void Record(LF50::TWindow* window, TSerializeEntity* entity) = 0;

private:
    // The window's save part. Windows of one class come in runs (a scene's plain windows, its
    // texts): the last class found to have none is answered without a cast.
    TSerializeEntity* EntityOf(LF50::TWindow* window);

    int32_t mVisits = 0;
    const std::type_info* mPlainClass = nullptr;
};

// The saved state of one window.
class TWinState : public TSerializeEntity, public TWinStateFields {
public:
    TWinState() : TWinStateFields(true) { }

    // Name, 17-byte id, visible, in-inventory, left, top, a has-data byte, then the data as a
    // nested buffer when there is some. The position is written clamped to kMaxSavedWindowOffset;
    // a record read with one beyond it is damaged and marks the buffer.
    void Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;

    LF50::TString mName;
    WindowId mId;
    // In memory only: the state was laid onto a window during this load.
    bool mApplied = false;
};

// Appends the window-tree block of root's subtree (children first, root last), with the root's
// visible byte when rootVisible. A null root writes an empty block, so that readers stay aligned.
void SerializeWindowTree(TBuffer& buffer, LF50::TWindow* root, bool rootVisible);
// The inventory's window-tree block: its windows as SerializeWindowTree writes them, then each item
// still flying in as it will be once landed (SaveItems records its slot the same way).
void SerializeInventoryTree(TBuffer& buffer, TGameInventory* inventory);
// Reads one window-tree block and lays it over root's subtree (a null root reads and drops it).
// False, with one log line, when the version is refused (the game's serialize state then goes to
// 0) or the block is short; nothing of the block is applied then.
bool DeserializeWindowTree(TBuffer& buffer, TGame* game, LF50::TWindow* root, bool rootVisible);

// Settles the running transitions of the scene items under root (root itself left out), so that
// their records show the end state. Fades out and eliminations run on: see IsGoingHidden.
void ItemsSerializePrepare(LF50::TWindow* root);
// Whether the window is a scene item fading out or being eliminated (a find excepted, which the
// settling ends): its record shows it hidden, as the running transition will leave it.
bool IsGoingHidden(const LF50::TWindow* window);

// Appends the scenes-common block of every serializable scene window under root (root included).
void SaveScenesCommon(TBuffer& buffer, LF50::TWindow* root);
// Reads a scenes-common block and gives each scene window under root the first unused record
// of its id; false (one log line, nothing applied) when the block is short.
bool LoadScenesCommon(TBuffer& buffer, LF50::TWindow* root);

// The map record: count, then each key (string) and value (byte) in the map's key order.
void WriteStringBoolMap(TBuffer& buffer, const std::map<LF50::TString, bool, LF50::TStringOrder>& map);
// Replaces map's content with a record read; a key read twice keeps its first value. False (map
// left empty) when the record is short.
bool ReadStringBoolMap(std::map<LF50::TString, bool, LF50::TStringOrder>& map, TBuffer& buffer);

// The checks of a blob before anything of it is applied: each reads one record and drops it,
// without a log line. False when the record is refused, short or damaged.
bool CheckWindowTree(TBuffer& buffer, bool rootVisible);
bool CheckScenesCommon(TBuffer& buffer);
bool CheckStringBoolMap(TBuffer& buffer);
