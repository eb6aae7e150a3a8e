// The game-wide calls of the start-up and the controller: the welcome line with the current
// player's name and the messages to the game.
#pragma once

#include "core/foundation/tstring.h"

// Shows the welcome line with the current player's name, or hides it without players.
void SetWelcomeName();
// Sends a message to the game; only "quit" (exact case) does anything.
void SendGameMessage(const LF50::TString& message);
