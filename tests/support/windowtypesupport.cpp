// The program's window types for test fixtures.
#include "tests/support/windowtypesupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/gui/twindowmanager.h"
#include "game/app/gamehooks.h"
#include "game/app/gamemain.h"

namespace WispTest {

// Looks up each requested name in the game's window table and passes the matching entry's creator
// to the manager, once the hooks are in place.
void RegisterProgramWindowTypes(LF50::TWindowManager& manager, std::initializer_list<const char*> names)
{
    InstallGameHooks();
    const std::span<const TGameWindowType> table = GameWindowTypes();
    const TGameWindowType* types = table.data();
    const TGameWindowType* end = types + table.size();
    for (const char* name : names) {
        // Names are compared by text, because equal strings may have different addresses.
        const TGameWindowType* type =
            std::find_if(types, end, [name](const TGameWindowType& t) { return std::strcmp(t.mName, name) == 0; });
        if (type == end) {
            // This failure is non-fatal, so one run reports every missing name, and the continue
            // keeps the end pointer from being dereferenced.
            ADD_FAILURE() << "The game's table has no window type \"" << name << "\".";
            continue;
        }
        manager.RegisterWindowType(type->mName, type->mCreate);
    }
}

} // namespace WispTest
