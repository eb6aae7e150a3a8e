// The saving rows of the game's Lua API (game/rows/saverows.cpp): the script's own window-tree
// blocks, the registered variables, progress save, load and reset, and the variables dump. They
// take the bound game window first, as the other rows of game/rows/tgamerows.h.
#pragma once

#include "core/foundation/tstring.h"

class TGame;

// Appends the window-tree block of the window of that name (with its visible byte) to the save
// in progress; outside a save it logs and does nothing.
void RowSerializeWindow(TGame& game, LF50::TString name);
// Reads one such block into the window of that name during a load; a missing window's block is
// read and dropped. A refused block stops the load.
void RowDeserializeWindow(TGame& game, LF50::TString name);
// The registration rows: while the game saves, each appends the entry of its kind for the
// global of that name to the variables script; at any other time they do nothing.
void RowSerializeBool(TGame& game, LF50::TString name);
void RowSerializeNumber(TGame& game, LF50::TString name);
void RowSerializeString(TGame& game, LF50::TString name);
void RowSerializeBoolTable(TGame& game, LF50::TString name);
void RowSerializeNumberTable(TGame& game, LF50::TString name);
void RowSerializeStringTable(TGame& game, LF50::TString name);
void RowSerializeVectorTable(TGame& game, LF50::TString name);
// Restores the captured records as globals and forgets them.
void RowLoadVariables(TGame& game);
// Logs the globals holding a string, a number or a boolean.
void RowDumpVars(TGame& game);
// Loads the common record; false only when a damaged blob stopped the load.
bool RowLoadGameProgress(TGame& game);
// Rows handing over to the controller's own operations.
void RowSaveCommon(TGame& game);
// True once the save is committed (TGame::SaveGameProgress).
bool RowSaveGameProgress(TGame& game);
// The number of the refusal of saves under way, 0 while saves land (see TSettings::GetSaveRefusal).
int32_t RowGetSaveRefusal(TGame& game);
// The same at the end of this frame's update (TGame::SaveGameProgressAtFrameEnd).
void RowSaveGameProgressAtFrameEnd(TGame& game);
void RowResetGameProgress(TGame& game);
bool RowIsSceneSaved(TGame& game, LF50::TString name);
