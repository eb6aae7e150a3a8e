// The mini-games' services until the mini-games are built.
#include "game/minigames/minigameservices.h"

#include "game/core/notbuilt.h"

void RegisterBox2dLua()
{
    LogNotBuiltOnce("RegisterBox2dLua", "no physics functions");
}
