// The game's hooks. Placeholders until the game core is built: the start entry installs the
// sample start screen and applies the display (windowed 1024 x 768) so that the window opens
// and shows it, every event goes to the window manager, a close request then ends the program
// where the quit-verify script will ask first, and there are no game singletons to delete.
#include "game/core/gamemain.h"

#include "core/app/tplatform.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/gui/tluaconsole.h"
#include "core/gui/twindowmanager.h"
#include "game/core/tsamplescreen.h"

using namespace LF50;

namespace {

constexpr bool kStartFullScreen = false;
constexpr bool kStartLetterbox = true;

} // namespace

bool GameMain(const char*)
{
    LogLine("[GameMain] Not built yet: no game services, window types or scripts.");
    // Installed before the display, which makes a plain root screen only when there is none.
    if (TWindowManager* windowManager = GetWindowManager(); windowManager != nullptr && !windowManager->GetScreen()) {
        windowManager->SetScreen(new TSampleScreen());
        windowManager->GetScreen()->SetSize(kDesignWidth, kDesignHeight);
    }
    if (TPlatform* platform = TPlatform::Instance())
        platform->SetDeviceSize(kStartFullScreen, kStartLetterbox);
    TLuaConsole::Instance().Open();
    return true;
}

bool StartDisplay(bool& fullScreen, bool& letterbox)
{
    fullScreen = kStartFullScreen;
    letterbox = kStartLetterbox;
    return true;
}

bool OnSystemEvent(TInputEvent& event)
{
    // The developer console sees every event first; what it consumes goes no further.
    if (TLuaConsole::Instance().HandleKey(event))
        return true;
    if (TWindowManager* windowManager = GetWindowManager())
        windowManager->HandleEvent(event);
    if (event.mKind == kEventCloseRequest) {
        if (TPlatformImpl* platform = GetPlatformState())
            platform->Quit();
    }
    return true;
}

void ShutdownGameSingletons()
{
}
