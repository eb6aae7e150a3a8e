// The action rows of the game's Lua API (game/rows/actionrows.cpp): the quake, the scripted
// actions and the delayed Lua commands on the scenes' lists.
#pragma once

#include "core/foundation/tstring.h"

class TGame;

// The quake: a zoom, shaking steps, the move back and the fade out, all queued as delayed
// commands on the main scene's list. False when nothing could
// be queued. StartAniQuakeMove is one shaking step, which queues the next.
bool RowStartAniQuake(TGame& game, LF50::TString name, float amplitude, float rate, float duration);
void RowStartAniQuakeMove(TGame& game, LF50::TString name, float x0, float y0, float amplitude, float rate, float t,
                          float duration);
// Scripted actions, named by a global table of the window script: on the active scene's list,
// else the main scene's, or on the global list. A running action is not started again.
bool RowStartAction(TGame& game, LF50::TString name);
bool RowStartGlobalAction(TGame& game, LF50::TString name);
bool RowStopAction(TGame& game, LF50::TString name);
bool RowStopGlobalAction(TGame& game, LF50::TString name);
// The action jumps to the end of its current step.
bool RowSkipSection(TGame& game, LF50::TString name);
// Delayed Lua commands on the active scene's list, or removed from the main scene's or the
// active scene's: without the list nothing is queued and nothing is removed. Removal takes out
// every command of exactly that text at once.
void RowSceneDelayedCommand(TGame& game, float delay, LF50::TString command);
bool RowRemoveDelayedCommand(TGame& game, LF50::TString command);
bool RowRemoveSceneDelayedCommand(TGame& game, LF50::TString command);
// Rows handing over to the controller's own operations.
void RowDelayedCommand(TGame& game, float delay, LF50::TString command);
// Queued commands stay: scripts call it where they mean no more than a reset of their own.
void RowClearDelayedCommands(TGame& game);
