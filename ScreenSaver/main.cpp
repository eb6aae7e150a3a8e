// WispvaleSaver: the screen saver program, run as WispvaleSaver [/s | /c | /p id | /a].
#include "ScreenSaver/saverdisplay.h"
#include "ScreenSaver/saverstartup.h"
#include "core/foundation/tflavour.h"
#include "game/app/rungameapplication.h"
#include "platform/win32/win32_signals.h"
#include "platform/win32/win32_version.h"
#include "platform/win32/win32_window.h"

int main(int argc, char** argv)
{
    // First of all: from here on a close signal asks for the program's own shutdown.
    InstallCloseSignalHandler();
    // Before any engine object: the engine and the game read what differs from the flavour, and
    // the shell takes the saver's display and activation policies.
    LF50::TFlavour::Install(LF50::TFlavour::ScreenSaver());
    Saver::InstallSaverPolicies();
    // Its own product name: the game and the saver never hold each other's single-instance lock.
    SetProgramProductName(WISP_SAVER_PRODUCT_NAME);
    return Saver::WinMain(nullptr, nullptr, CommandLineOf(argc, argv).c_str(), SW_SHOWNORMAL);
}
