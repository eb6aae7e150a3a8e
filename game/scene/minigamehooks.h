// The calls that scene items and dialogs make into the mini-games above them. game/minigames
// installs each from a static initialiser; without the mini-games each does nothing.
#pragma once

namespace LF50 {
class TWindow;
}

// Runs on a dialog once its content is built, so that the 3D scenes in it collect their objects
// (game/minigames/tscene3d.cpp installs it). Null uninstalls.
using TDialogContentHook = void (*)(LF50::TWindow* dialog);
void SetDialogContentHook(TDialogContentHook hook);
// Hands the dialog to the installed hook; nothing without one.
void RunDialogContentHook(LF50::TWindow* dialog);

// Whether a window is a mini-game that takes the mouse-up of a drag-only item it holds (the
// join-the-pieces and wheels games; game/minigames/minigameservices.cpp installs it). Null
// uninstalls.
using TDragMiniGameQuery = bool (*)(const LF50::TWindow* window);
void SetDragMiniGameQuery(TDragMiniGameQuery query);
// The installed query's answer; false without one.
bool IsDragMiniGameWindow(const LF50::TWindow* window);
