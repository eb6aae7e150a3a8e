/*
 * Stores the shared game clock, the mouse flag and an unowned context pointer that setting merely
 * replaces.
 */
#include "game/base/gamecontext.h"

#include "core/foundation/tclock.h"

std::shared_ptr<LF50::TClock> gGameClock;
bool gScreenMouseCaptured = false;

namespace {
TGameContext* gContext = nullptr;
}

TGameContext* GetGameContext()
{
    return gContext;
}

void SetGameContext(TGameContext* context)
{
    gContext = context;
}
