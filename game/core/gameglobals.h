// The game's plain global Lua functions and their companions: messages to the game, the string
// tables, the welcome line. They are built later; until then each call says so in the log once.
#pragma once

#include "core/foundation/tstring.h"

// Registers the global Lua functions of the start-up on the window script.
void RegisterGameGlobalFunctions();
// Loads every string table under "strings/".
void LoadAllStringTables();
// Publishes the current player's name for the welcome line.
void SetWelcomeName();
// Sends a message ("quit", ...) to the game.
void SendGameMessage(const LF50::TString& message);
