// The game windows' services until their windows are built.
#include "game/ui/gameuiservices.h"

#include "game/core/notbuilt.h"

void RegisterEmitterFxLua()
{
    LogNotBuiltOnce("RegisterEmitterFxLua", "no emitter effect functions");
}
