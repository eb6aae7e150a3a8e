// The installed game hooks and their calls.
#include "core/app/tgamehooks.h"

#include "core/foundation/tlog.h"

namespace LF50 {

namespace {

// Holds the one set of hooks for the whole process, made on first use, and guards every call
// through it. SetGameHooks replaces the set as a whole, so a hook left out of the new set is gone.
TGameHooks& Hooks()
{
    static TGameHooks hooks;
    return hooks;
}

} // namespace

void SetGameHooks(const TGameHooks& hooks)
{
    Hooks() = hooks;
}

bool CallGameMain(const char* commandLine)
{
    if (!Hooks().mGameMain) {
        LogLine("[TPlatformImpl::StartGame] No game start entry is installed.");
        return false;
    }
    return Hooks().mGameMain(commandLine ? commandLine : "");
}

bool CallOnSystemEvent(TInputEvent& event)
{
    // True is the answer without a hook because false would make TInputHandler::Send destroy the
    // window.
    return Hooks().mOnSystemEvent ? Hooks().mOnSystemEvent(event) : true;
}

bool CallStartDisplay(int32_t& width, int32_t& height, bool& fullScreen, bool& letterbox)
{
    return Hooks().mStartDisplay && Hooks().mStartDisplay(width, height, fullScreen, letterbox);
}

void CallShutdownGameSingletons()
{
    if (Hooks().mShutdownGameSingletons)
        Hooks().mShutdownGameSingletons();
}

} // namespace LF50
