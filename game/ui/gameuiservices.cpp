// The game windows' services until their windows are built.
#include "game/ui/gameuiservices.h"

#include "game/core/notbuilt.h"

void RegisterEmitterFxLua()
{
    LogNotBuiltOnce("RegisterEmitterFxLua", "no emitter effect functions");
}

void RegisterLockScreenClick(LF50::TWindow* lockScreen, const LF50::TPoint& /*point*/)
{
    if (lockScreen != nullptr)
        LogNotBuiltOnce("TLockScreen", "clicks are not counted");
}
