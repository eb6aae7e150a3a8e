// WispvaleSaver: the screen saver program. Until the saver's own start-up exists it runs the
// application with the settings file alone: no game identity and no single-instance test.
#include "core/foundation/tconfigfile.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "game/app/rungameapplication.h"
#include "platform/win32/win32_signals.h"

int main(int argc, char** argv)
{
    // First of all: from here on a close signal asks for the program's own shutdown.
    InstallCloseSignalHandler();
    // Before any engine object: the engine and the game read what differs from the flavour.
    LF50::TFlavour::Install(LF50::TFlavour::ScreenSaver());
    // Until the saver's modes, display set-up and input filter exist, it runs the game as is.
    LF50::LogLine("[WispvaleSaver] Not built yet: no screen-saver modes, display set-up or input filter; "
                  "running the game.");
    LF50::LoadConfigFile();
    return RunApplication(CommandLineOf(argc, argv).c_str(), nullptr);
}
