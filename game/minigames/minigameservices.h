// The services of the mini-games and physics that the game's start-up calls. They are built
// with the mini-games; until then each call says so in the log once.
#pragma once

// Creates the Lua table box2d.
void RegisterBox2dLua();
