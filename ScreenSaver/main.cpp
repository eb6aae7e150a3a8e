// WispvaleSaver: the screen saver program.
#include "core/foundation/tlog.h"
#include "game/core/rungameapplication.h"

int main(int argc, char** argv)
{
    // Until the saver's modes, display set-up and input filter exist, it runs the game as is.
    LF50::LogLine("[WispvaleSaver] Not built yet: no screen-saver modes, display set-up or input filter; "
                  "running the game.");
    return RunGameApplication(argc, argv);
}
