// The game's plain global Lua functions and their companions: edition queries, messages to the
// game, running files and texts, string tables, file copies, the welcome line, trace lines, the
// names the save leaves out and the screen-saver installer. They need no game window.
#pragma once

#include "core/foundation/tstring.h"

struct lua_State;

// Registers the 25 global Lua functions of the start-up on the window script.
void RegisterGameGlobalFunctions();
// The developer tools' functions among them come from the floor above, which installs this as
// the program starts: it pushes the function of a name and answers true, or false for a name it
// does not have (that global is then left nil).
using TToolGlobalPusher = bool (*)(lua_State* L, const char* name);
void SetToolGlobalPusher(TToolGlobalPusher pusher);
// Loads every string table under "strings/" whose name ends in ".xml" (case-sensitive), in index
// order.
void LoadAllStringTables();
// Copies one file between logical names through a temporary name; false on any failure.
bool CopyGameFile(const LF50::TString& destination, const LF50::TString& source);
// Copies every indexed file below source; true only when each one was copied.
bool CopyGameFolder(const LF50::TString& destination, const LF50::TString& source);
