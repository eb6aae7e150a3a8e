// The game windows' services until their windows are built.
#include "game/ui/gameuiservices.h"
