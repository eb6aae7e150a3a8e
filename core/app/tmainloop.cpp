// The application's idle turns.
#include "core/app/tmainloop.h"

#include "core/app/tapplication.h"
#include "platform/win32/win32_timer.h"

namespace LF50 {

// Drives frames from the message pump; without an application an idle turn does nothing, and a
// stopped loop sleeps.
void TMainLoop::Idle()
{
    if (TApplication* application = TApplication::Instance())
        application->Tick();
}

void TFastMainLoop::Idle()
{
    if (mRunning)
        TMainLoop::Idle();
    else
        Sleep(1);
}

} // namespace LF50
