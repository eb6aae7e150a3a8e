// The scene rows of the game's Lua API (game/rows/scenerows.cpp): showing windows, the scenes'
// content, their trigger flags and their skip windows.
#pragma once

#include "core/foundation/tstring.h"

class TGame;

// Shows or hides the window of that name: a dialog with its content and fade, an item by a
// fade, another window by its flag.
void RowShowWindow(TGame& game, LF50::TString name, bool show);
// Saves the scene and gives the game window a fresh animation task on the game clock.
void RowSaveBeforeSwitchingScenes(TGame& game, LF50::TString name);
// Builds or removes the content of the image window of that name (under the game window,
// or under the screen for RemoveSceneChildren).
void RowLoadGameSceneChildren(TGame& game, LF50::TString name);
void RowRemoveGameSceneChildren(TGame& game, LF50::TString name);
void RowRemoveSceneChildren(TGame& game, LF50::TString name);
bool RowGetSwitchScenesTriggerAvailibility(TGame& game, LF50::TString scene, LF50::TString trigger);
void RowSetSwitchScenesTriggerAvailibility(TGame& game, LF50::TString scene, LF50::TString trigger, bool available);
void RowAddSwitchScenesTriggerAvailibility(TGame& game, LF50::TString scene, LF50::TString trigger, bool available);
void RowDisableRenderScene(TGame& game, LF50::TString name);
LF50::TString RowGetScenesNames(TGame& game);
// The skip windows of a scene: showing and hiding hold the skip timer, enabling releases it.
void RowShowSkipButton(TGame& game, LF50::TString name);
void RowHideSkipButton(TGame& game, LF50::TString name);
void RowRemoveSkipButton(TGame& game, LF50::TString name);
void RowEnableSkipButton(TGame& game, LF50::TString name, bool on);
