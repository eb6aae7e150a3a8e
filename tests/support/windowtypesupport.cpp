// The program's window types for test fixtures.
#include "tests/support/windowtypesupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/gui/twindowmanager.h"
#include "game/app/gamemain.h"

namespace WispTest {

void RegisterProgramWindowTypes(LF50::TWindowManager& manager, std::initializer_list<const char*> names)
{
    int count = 0;
    const TGameWindowType* types = GameWindowTypes(count);
    const TGameWindowType* end = types + count;
    for (const char* name : names) {
        const TGameWindowType* type =
            std::find_if(types, end, [name](const TGameWindowType& t) { return std::strcmp(t.mName, name) == 0; });
        if (type == end || type->mCreate == nullptr) {
            ADD_FAILURE() << "The game's table has no built window type \"" << name << "\".";
            continue;
        }
        manager.RegisterWindowType(type->mName, type->mCreate);
    }
}

} // namespace WispTest
