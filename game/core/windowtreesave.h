// Window-tree save states: the state record of one window, the window-tree block that saves a
// scene's windows and lays them back over the fresh scene, the scenes-common block that keeps the
// scene-independent part of every scene window, and the string-to-boolean map record. Readers
// are bounds-checked and answer false on a bad block. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/foundation/tstring.h"
#include "game/base/tserializeentity.h"

namespace LF50 {
class TWindow;
} // namespace LF50

class TGame;

// The buffer the save or load in progress writes or reads; null outside them. Not owned.
extern TBuffer* gSaveBuffer;

// Points gSaveBuffer at a save's or a load's buffer for the scope and gives the one before back on
// every way out, so that neither an early return nor a save nested in a script hook leaves it at a
// buffer that is gone or belongs to another save.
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
};

// Version written into every window-tree block; kWindowTreeVersionAlike is read the same way.
constexpr int32_t kWindowTreeVersion = 102;
constexpr int32_t kWindowTreeVersionAlike = 103;

// The saved state of one window.
class TWinState : public TSerializeEntity {
public:
    // Name, 17-byte id, visible, in-inventory, left, top, a has-data byte, then the data as a
    // nested buffer when there is some. The position is written clamped to kMaxSavedWindowOffset;
    // a record read with one beyond it is damaged and marks the buffer.
    void Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    // The data buffer (chunk 128), made on first use.
    TBuffer& CreateDataBuffer();

    LF50::TString mName;
    WindowId mId;
    bool mVisible = true;
    bool mInInventory = false;
    int32_t mLeft = 0;
    int32_t mTop = 0;
    std::unique_ptr<TBuffer> mData;
    // In memory only: the state was laid onto a window during this load.
    bool mApplied = false;
};

// Appends the window-tree block of root's subtree (children first, root last), with the root's
// visible byte when rootVisible. A null root writes an empty block, so that readers stay aligned.
void SerializeWindowTree(TBuffer& buffer, LF50::TWindow* root, bool rootVisible);
// Reads one window-tree block and lays it over root's subtree (a null root reads and drops it).
// False, with one log line, when the version is refused (the game's serialize state then goes to
// 0) or the block is short; nothing of the block is applied then.
bool DeserializeWindowTree(TBuffer& buffer, TGame* game, LF50::TWindow* root, bool rootVisible);

// Settles the running transitions of the scene items under root (root itself left out), so that
// their records show the end state.
void ItemsSerializePrepare(LF50::TWindow* root);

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
