// The ani list until the animation framework exists.
#include "game/core/tanilist.h"

#include "game/core/notbuilt.h"

void TAniList::Process(float /*dt*/, int /*pauseClass*/)
{
    LogNotBuiltOnce("TAniList", "no anis to process");
}
