// Wispvale: the game program.
#include "game/core/rungameapplication.h"

int main(int argc, char** argv)
{
    return RunGameApplication(argc, argv);
}
