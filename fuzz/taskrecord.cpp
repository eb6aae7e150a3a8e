// Fuzz target: bytes read as the task list's record into an empty list. A failed read must leave
// the list empty; a good one is written and read again into an empty list, which must come back
// the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>

#include "game/base/tbuffer.h"
#include "game/ui/tgametasks.h"

namespace {

bool SameTasks(const std::list<TGameTask>& a, const std::list<TGameTask>& b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (!(i->mName == j->mName) || !(i->mText == j->mText) || i->mCompleted != j->mCompleted)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    TGameTaskManager& tasks = TGameTaskManager::Instance();
    ClearGameTaskList(tasks);
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    if (!tasks.Deserialize(input)) {
        if (!tasks.GetTasks().empty())
            std::abort();
        return 0;
    }
    TBuffer saved;
    tasks.Serialize(saved);
    const std::list<TGameTask> read = tasks.GetTasks();
    ClearGameTaskList(tasks);
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetSize());
    if (saved.HasError() || !tasks.Deserialize(again) || again.GetBytesLeft() != 0 ||
        !SameTasks(read, tasks.GetTasks()))
        std::abort();
    return 0;
}
