// TAniList: the animation actions of one owner (the game thread's global list, a scene's list),
// stepped one pause class per pass, saved and restored by class name. A list may be changed
// from the Lua its own anis run: anis appended during a pass run from the next one, and anis
// taken out during a pass are parked and freed after it, so the ani whose step is running is
// never freed under it. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "game/base/tani.h"

class TAniPredicate;

class TAniList {
public:
    TAniList() = default;
    // Deletes every ani.
    ~TAniList();
    TAniList(const TAniList&) = delete;
    TAniList& operator=(const TAniList&) = delete;

    // One pass: steps the anis of the pause class that are not stopped by dt seconds, then
    // deletes every stopped ani of either class. Does nothing while paused or inside a pass.
    void Process(float dt, int pauseClass);
    // Appends the ani; the list owns it.
    void Add(std::unique_ptr<TAni> ani);

    // The index of the first slot that is empty or holds an ani whose target is the window;
    // without one, a new empty slot at the end when append is set, else -1.
    int FindByTarget(const LF50::TWindow* window, bool append);
    // The same for the first TAction of that table name.
    int FindAction(const LF50::TString& tableName, bool append);
    // The ani in a slot; null for an empty slot or an index out of range.
    TAni* GetAt(int index) const;
    // Puts the ani into the slot; an ani there before is freed (after the pass when one runs).
    void SetAt(int index, std::unique_ptr<TAni> ani);

    // Stops every matching ani; true when one matched.
    bool StopMatching(const TAniPredicate& predicate);
    // Takes every matching ani out of the list and frees it; true when one matched.
    bool RemoveMatching(const TAniPredicate& predicate);
    // The first matching ani, or null.
    TAni* FindMatching(const TAniPredicate& predicate) const;
    // Takes out every ani whose target is the window.
    bool RemoveByTarget(const LF50::TWindow* window);
    // Deletes every ani.
    void Clear();

    // Appends the list record (the ani whose step is running left out).
    void Serialize(TBuffer& buffer);
    // Appends the anis of a list record. Stops at the first bad record with one log line
    // (the buffer marked), keeping the anis restored before it.
    void Deserialize(TBuffer& buffer);

    // Slots, empty ones included.
    int GetCount() const { return static_cast<int>(mAnis.size()); }
    bool IsProcessing() const { return mProcessing; }

private:
    // Takes the ani out of its slot: freed now outside a pass, parked until its end inside one.
    void Discard(int index);
    void Sweep();

    std::vector<std::unique_ptr<TAni>> mAnis;
    // Anis taken out during a pass, freed when it ends.
    std::vector<std::unique_ptr<TAni>> mParked;
    int mCurrentIndex = -1;
    bool mProcessing = false;
    // A slot was emptied during the running pass.
    bool mSlotEmptied = false;
    bool mPaused = false;
};
