// TAniList: the animation actions of one owner (the game thread's global list, a scene's list),
// stepped one pause class per pass, saved and restored by class name. A list may be changed
// from the Lua its own anis run: anis appended during a pass run from the next one, and anis
// taken out during a pass are parked and freed after it, so the ani whose step is running is
// never freed under it. Under the saver's flavour a list holds at most its flavour's capacity,
// steps every ani in one pass, finds exactly TAction by name and removes one slot by target.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "game/base/tani.h"

class TAniPredicate;

class TAniList {
public:
    // Takes the installed flavour's capacity and revision.
    TAniList();
    // Deletes every ani.
    ~TAniList();
    TAniList(const TAniList&) = delete;
    TAniList& operator=(const TAniList&) = delete;

    // One pass: steps the anis of the pause class that are not stopped by dt seconds, then
    // deletes every stopped ani of either class. Does nothing while paused or inside a pass. The
    // saver's lists step every ani whatever the class.
    void Process(float dt, int pauseClass);
    // The same for every ani, whatever its pause class (the saver's pass).
    void Process(float dt);
    // Appends the ani, which the list then owns; false, the ani freed, for a null ani or when
    // the list is full (the caller logs).
    bool Add(std::unique_ptr<TAni> ani);
    // Steps every ani without a skip mark by dt (results ignored), then clears every mark.
    void StepAll(float dt);
    void MarkAllSkip();
    void ClearSkipMarks();
    // A paused list takes no pass.
    void SetPaused(bool paused) { mPaused = paused; }
    bool IsPaused() const { return mPaused; }
    bool IsFull() const { return mCapacity != 0 && mAnis.size() >= mCapacity; }

    // The index of the first slot that is empty or holds an ani whose target is the window;
    // without one, a new empty slot at the end when append is set and the list is not full,
    // else -1.
    int FindByTarget(const LF50::TWindow* window, bool append);
    // The same for the first TAction of that table name (in the saver exactly a TAction, and
    // empty slots are passed over).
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
    // Takes out every ani whose target is the window; in the saver the first slot that is empty
    // or holds such an ani. True when one was found.
    bool RemoveByTarget(const LF50::TWindow* window);
    // Deletes every ani.
    void Clear();

    // Appends the list record (the ani whose step is running left out).
    void Serialize(TBuffer& buffer);
    // Appends the anis of a list record. Stops at the first bad record with one log line
    // (the buffer marked), keeping the anis restored before it; anis past a full list are read
    // and dropped.
    void Deserialize(TBuffer& buffer);

    // Slots, empty ones included.
    int GetCount() const { return static_cast<int>(mAnis.size()); }

private:
    // Takes the ani out of its slot: freed now outside a pass, parked until its end inside one.
    void Discard(int index);
    void Sweep();
    void Pass(float dt, const int* pauseClass);

    std::vector<std::unique_ptr<TAni>> mAnis;
    // Anis taken out during a pass, freed when it ends.
    std::vector<std::unique_ptr<TAni>> mParked;
    int mCurrentIndex = -1;
    bool mProcessing = false;
    // A slot was emptied during the running pass.
    bool mSlotEmptied = false;
    bool mPaused = false;
    // 0: no limit.
    size_t mCapacity;
    bool mSaverRevision;
};

// Appends a started command running the text after delay seconds (a negative delay as 0);
// dropped with a log line when the list is full.
void AddDelayedCommand(TAniList& list, float delay, const LF50::TString& command);
// Takes out every command whose text is exactly command; true when one was.
bool RemoveDelayedCommands(const LF50::TString& command, TAniList& list);
