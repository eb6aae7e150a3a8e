// The game program's entry. Registers the main thread first, so that it has index 0.
#include "game/core/rungameapplication.h"

#include "core/foundation/tthreadregistry.h"

int RunGameApplication(int, char**)
{
    LF50::TThreadRegistry::Instance().SetMainThread();
    return 0;
}
