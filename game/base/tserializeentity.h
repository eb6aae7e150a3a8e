// TSerializeEntity: the interface of every game window and object that writes a save record of
// itself, the window identities by which save data finds a window again (the MD5 digest of its
// name path) and the bound on the positions the records keep. Main thread only.
#pragma once

#include <cstdint>

#include "core/foundation/tstring.h"
#include "game/base/tbuffer.h"

namespace LF50 {
class TWindow;
} // namespace LF50

// The farthest a saved window may lie from its parent's origin, either way on either axis, and
// its largest saved size. Far past any scene, and small enough that the sums of nested offsets
// and sizes stay in an int32. Writers clamp to it and readers refuse what lies beyond.
constexpr int32_t kMaxSavedWindowOffset = 1 << 20;

class TSerializeEntity {
public:
    TSerializeEntity() = default;
    virtual ~TSerializeEntity() = default;

    // Appends the object's own record.
    virtual void Serialize(TBuffer& buffer) = 0;
    // Reads the same record back, in the same order; false when the buffer ran short or held a
    // bad value (the buffer is then marked).
    virtual bool Deserialize(TBuffer& buffer) = 0;

    // False leaves the window and its subtree out of window-tree saves.
    bool IsSerializable() const { return mSerializable; }
    void SetSerializable(bool serializable) { mSerializable = serializable; }

    // Set once when the window finishes its initialisation, kept through later renames.
    const WindowId& GetCachedId() const { return mCachedId; }
    void SetCachedId(const WindowId& id) { mCachedId = id; }

private:
    bool mSerializable = true;
    WindowId mCachedId;
};

// The digest of the window's name, then each ancestor's name up to the topmost, without
// separators; not valid for a null window.
WindowId ComputeWindowId(const LF50::TWindow* window);
// The id a window named name would have under parent: the digest of name, then each name from
// parent up to the topmost.
WindowId ComputeWindowIdUnder(const LF50::TString& name, const LF50::TWindow* parent);
// The window's cached id when it is a TSerializeEntity holding a valid one, else computed now.
WindowId GetWindowId(const LF50::TWindow* window);
// The window's serialisable part, or null when it has none.
TSerializeEntity* AsSerializeEntity(LF50::TWindow* window);
