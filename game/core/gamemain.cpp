// The game's hooks. Placeholders until the game core is built: the start entry installs the
// sample start screen, applies the display (windowed 1024 x 768) so that the window opens and
// shows it, opens the developer console and runs the loading-screen and main-loop scripts,
// every event goes to the console and then the window manager, a close request then ends the program
// where the quit-verify script will ask first, and the game's 2D drawing record is the one game
// singleton to release.
#include "game/core/gamemain.h"

#include "core/app/tplatform.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/gui/tluaconsole.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "game/core/tsamplescreen.h"
#include "game/ui/draw2d.h"

using namespace LF50;

namespace {

constexpr bool kStartFullScreen = false;
constexpr bool kStartLetterbox = true;
constexpr const char* kLoadingScreenScript = "scripts/levels/loadscreen/ingame.lua";
constexpr const char* kMainLoopScript = "scripts/base/mainloop.lua";

} // namespace

bool GameMain(const char*)
{
    LogLine("[GameMain] Not built yet: no game services or window types.");
    // Installed before the display, which makes a plain root screen only when there is none.
    if (TWindowManager* windowManager = GetWindowManager(); windowManager != nullptr && !windowManager->GetScreen()) {
        windowManager->SetScreen(new TSampleScreen());
        windowManager->GetScreen()->SetSize(kDesignWidth, kDesignHeight);
    }
    if (TPlatform* platform = TPlatform::Instance())
        platform->SetDeviceSize(kStartFullScreen, kStartLetterbox);
    TLuaConsole::Instance().Open();
    if (TWindowManager* windowManager = GetWindowManager(); windowManager != nullptr && windowManager->GetScript()) {
        for (const char* script : {kLoadingScreenScript, kMainLoopScript}) {
            if (!windowManager->GetScript()->RunScriptFile(script))
                LogLine(TString::Format("[GameMain] The script \"%s\" did not run.", script));
        }
    }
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
    // Its text graphic holds fonts, which must go before the engine's font layer.
    ShutdownDraw2D();
}
