// Wispvale: the game program.
#include "core/foundation/tflavour.h"
#include "game/app/rungameapplication.h"
#include "platform/win32/win32_signals.h"
#include "platform/win32/win32_window.h"

int main(int argc, char** argv)
{
    // First of all: from here on a close signal asks for the program's own shutdown.
    InstallCloseSignalHandler();
    // Before any engine object: the engine and the game read what differs from the flavour.
    LF50::TFlavour::Install(LF50::TFlavour::Game());
    return WinMain(nullptr, nullptr, CommandLineOf(argc, argv).c_str(), SW_SHOWNORMAL);
}
