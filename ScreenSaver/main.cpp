// WispvaleSaver: the screen saver program.
#include "game/core/rungameapplication.h"

int main(int argc, char** argv)
{
    return RunGameApplication(argc, argv);
}
