// The standard system cursors by the game's cursor types: one cursor handle for the whole
// program, loaded by type and then made current by the game's cursor change.
#pragma once

#include "platform/win32/win32_cursor.h"

// Loads the standard cursor of type 0 to 6 (arrow, north-south sizing, hand, help, not allowed,
// help, west-east sizing) into the program's cursor handle; any other type leaves the handle as
// it was. Answers whether the handle is set.
bool LoadSystemCursor(int type);
// The handle LoadSystemCursor filled last; null before the first load.
HCURSOR GetLoadedSystemCursor();
