// The saver's revision of the game window's Lua function table (ReviseGameLuaRows): the rows it
// leaves out (the description-table action family, the action-owner constants, the 3D item
// rows), the rows only it has, and the rows it binds to its own functions below. Each function
// takes the saver's game window, which alone registers the table.
#pragma once

#include <cstdint>
#include <span>

#include "core/foundation/tstring.h"

class TGame;
struct TGameLuaRow;

namespace Saver {

// The revision table, in registration order of the added rows.
std::span<const TGameLuaRow> SaverLuaRowRevisions();

// Window switching and the asset map (savergame.cpp).
void RowShowWindow(::TGame& game, LF50::TString name, bool show, LF50::TString luaText);
void RowPurgeResources(::TGame& game);
void RowReleaseResources(::TGame& game);

// Sounds through the game window's asset map (saversoundrows.cpp). Each turns a name that is
// not empty into its key, the name with the group suffix of PlaySoundType (which resets it),
// and asks the map for the sound; an empty name or a sound the map cannot load does nothing
// more. Plays take "PlaySoundVolume" as PlaySoundWithOverride does; seconds are fade times.
void RowPlaySound(::TGame& game, LF50::TString name, bool loop);
void RowPlaySoundFaded(::TGame& game, LF50::TString name, bool loop, float seconds);
void RowStopSound(::TGame& game, LF50::TString name);
void RowStopSoundFaded(::TGame& game, LF50::TString name, float seconds);
// The pattern filled with a whole number from 1 to count drawn from the game window's
// generator; an empty pattern draws nothing.
void RowPlayRandomSound(::TGame& game, LF50::TString pattern, int count);
// Ducks the other sounds to "VolumeFactorOnVoiceOver" for the voice's length.
void RowPlayVoiceOver(::TGame& game, LF50::TString name);
// Stops the voice and brings the other sounds back over 0.4 s.
void RowStopVoiceOver(::TGame& game, LF50::TString name);

// Items (saveritemrows.cpp). A missing window, or one of another class, changes nothing.
// A Lua function stepped as an action of a scene or spline item; other windows take none.
bool RowStartAniFunction(::TGame& game, LF50::TString name, LF50::TString function);
// Zooms start from 1, whatever the item shows.
bool RowStartAniZoom(::TGame& game, LF50::TString name, float zoom, float seconds);
bool RowStartAniZoomAcc(::TGame& game, LF50::TString name, float zoom, float seconds, float acc);
// Scene items fade; other windows are left as they are.
void RowStartAniAlpha(::TGame& game, LF50::TString name, float alpha, float seconds);
// A scene item's model animation: flags bit 0 second half, bit 1 loop, bit 2 do-not-start.
void RowStart3DAnimation(::TGame& game, LF50::TString name, LF50::TString animation, int32_t flags);
void RowSetItemAngle(::TGame& game, LF50::TString path, float degrees);
// A scene item plays animation as its single ("main") animation with the morph time and loop
// flag; a spline item takes it with the morph time.
void RowSetItemAnimation(::TGame& game, LF50::TString path, LF50::TString animation, unsigned int morphTime,
                         bool looped);
// The hidden-object window's restart, then its list built a second time.
void RowRestartISpy(::TGame& game, LF50::TString name);
// The union name of the scene item of that name; empty for any other window or none.
LF50::TString RowGetItemUnionName(::TGame& game, LF50::TString name);
// The centre (x, or y when vertical) of the first available item among the direct children of
// the window of that name, in screen pixels, halves truncated; -1000 without window or item.
int32_t RowGetNextAvailableItem(::TGame& game, LF50::TString sceneName, bool vertical);

// Progress in the saver's own storage (saverprogressrows.cpp). LoadGameProgress answers true
// whatever the load found; the window-tree hooks write and read the saver's record form, only
// while a save or a load runs; DoOnLoadActiveGameScene does nothing.
bool RowLoadGameProgress(::TGame& game);
void RowSerializeString(::TGame& game, LF50::TString name);
void RowSerializeWindow(::TGame& game, LF50::TString name);
void RowDeserializeWindow(::TGame& game, LF50::TString name);
void RowApplyGameScenesProgress(::TGame& game);
void RowDoOnLoadActiveGameScene(::TGame& game);

} // namespace Saver
