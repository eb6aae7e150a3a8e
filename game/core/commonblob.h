// The parts of the common blob that the game's progress storage and the saver's write and read
// alike: the head (click lock, saved scenes), the scripts' variables, the search for where the
// scripts' window-tree blocks end, the records after the scenes' part, and the batch that keeps
// one save in one commit. What differs between the two (the window-tree record format, the
// scenes' part, the log lines' origin) is passed in. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/foundation/tstring.h"
#include "game/core/luavariables.h"

namespace LF50 {
class TWindow;
} // namespace LF50

class TBuffer;
class TGameInventory;
class TGameTaskManager;
class TSettings;

// A profile blob grows in chunks of this size.
constexpr int32_t kProgressBlobChunk = 65535;
// The controller's serialize states during a save or a load.
constexpr int kProgressIdle = 0;
constexpr int kProgressSaving = 1;
constexpr int kProgressLoading = 2;

// The profile store, or null with a line naming origin when there are no player profiles.
TSettings* ProgressProfileStore(const char* origin);

// Keeps the blob writes of one save in one commit of the profile store; a refusal of the store
// (a full disk) is logged under origin as it starts, once until a save is taken again. A batch
// that ends by its destructor is a save nobody is told of (a scene's on leaving it): its commit is
// handed to the store's writer, and the frame goes on without waiting for the disk. A save
// someone is told of ends by Commit, which waits.
class TBlobBatch {
public:
    TBlobBatch(TSettings* settings, const char* origin);
    ~TBlobBatch();
    TBlobBatch(const TBlobBatch&) = delete;
    TBlobBatch& operator=(const TBlobBatch&) = delete;
    // Ends the batch now: true once its writes, and every save before them, are in the file;
    // false (a line under origin when a refusal starts) when the store did not take them, or when
    // they wait for the commit of a batch still open around this one. The destructor then does
    // nothing.
    bool Commit();

private:
    TSettings* mSettings;
    const char* mOrigin;
};

// The common blob read whole before any of it applies: the values of its head and of its
// variables, and where its parts lie.
struct TStagedCommon {
    int32_t mLockCount = 0;
    bool mForceLocked = false;
    std::set<LF50::TString> mScenes;
    // The scripts' window-tree blocks, which their hook reads back: [begin, end).
    int32_t mScriptBegin = 0;
    int32_t mScriptEnd = 0;
    std::vector<TLuaVariable> mVariables;
    LF50::TString mVariablesText;
    // Where the records after the variables (the scenes' part first) start.
    int32_t mRestAt = 0;
};

// A window-tree block's reader (reads one block and drops it; false when refused, short or
// damaged) and writer (appends the block of root's subtree), in one record format.
using TCheckTreeBlock = bool (*)(TBuffer& buffer, bool rootVisible);
using TWriteTreeBlock = std::function<void(TBuffer& buffer, LF50::TWindow* root)>;
using TReadTreeBlock = std::function<bool(TBuffer& buffer, LF50::TWindow* root)>;

// The head: click lock count, forced lock byte, the count and names of the saved scenes.
void WriteCommonHead(TBuffer& buffer, int32_t lockCount, bool forceLocked, const std::set<LF50::TString>& scenes);

// The captured variables: their count, then each name, type and value by type.
void WriteLuaVariableRecords(TBuffer& buffer, const std::vector<TLuaVariable>& variables);
// What a variables record may hold: any record of the layout, each applied on its own (the
// game's: a capture keeps any global's key, and a record that cannot apply is skipped), or only
// what a capture that leaves out every name but Lua names writes (the saver's), anything else
// being damage.
enum class TVariableRecords { kAnyName, kAsCaptured };
// Reads a variables record into variables; false (buffer marked) when it is short, or, as
// captured, when a record holds a name that is not a Lua name, a type other than the three or a
// boolean byte other than 0 and 1.
bool ReadLuaVariableRecords(TBuffer& buffer, std::vector<TLuaVariable>& variables,
                            TVariableRecords records = TVariableRecords::kAnyName);

// Reads the head and finds where the scripts' blocks end, without applying anything. The blocks
// carry no count: they are the window-tree blocks after the head, and readTail (from a block end
// to the blob's end, null when all of it reads, else the name of where it stops) must succeed
// after them. The longest run is tried first; fewer in case the variables' count happens to read
// as a block's version. Null when a run reads (staged filled), else the name of where the
// longest run's rest stops, or damagedBlockSection when it is given and a block is damaged.
const char* ReadStagedCommon(const TBuffer& blob, TStagedCommon& staged, TCheckTreeBlock checkTree,
                             const std::function<const char*(TBuffer& tail)>& readTail,
                             const char* damagedBlockSection);

// Lays the staged head over the controller's click lock and saved scenes (moved out of staged).
void ApplyCommonHead(TStagedCommon& staged, int& lockCount, bool& forceLocked, std::set<LF50::TString>& scenes);
// Empties the task list before a load fills it again, and tells its listener; the task manager.
TGameTaskManager& ClearTasksForLoad();

// The records after the scenes' part: the actions map, the main scene's animations (always, so
// that a main scene present at one end only cannot misalign the blob), the inventory's items and
// window tree, and the tasks.
void WriteCommonEnd(TBuffer& buffer, const std::map<LF50::TString, bool, LF50::TStringOrder>& actions,
                    TGameInventory* inventory, const TWriteTreeBlock& writeTree);
// Reads those records and drops them: null when they read and end with the blob, else the name of
// the first that does not.
const char* CheckCommonEnd(TBuffer& buffer, TCheckTreeBlock checkTree);
// Reads those records and applies them (the animations replace the main scene's list): null when
// all apply, else the name of the first that does not.
const char* ApplyCommonEnd(TBuffer& buffer, std::map<LF50::TString, bool, LF50::TStringOrder>& actions,
                           TGameInventory& inventory, TGameTaskManager& tasks, const TReadTreeBlock& readTree);
