// The services of the mini-games and physics that the start-up, the scene items and the 3D
// scene editor call without knowing the mini-game classes.
#pragma once

// Creates the Lua table box2d (box2dlua.cpp).
void RegisterBox2dLua();

namespace LF50 {
class TWindow;
}

// The scale of a 3D item window, which the 3D scene editor shows and changes; 1 for a window
// that is no 3D item.
float GetItem3DScale(const LF50::TWindow* item);
void SetItem3DScale(LF50::TWindow* item, float scale);

// Installs the query the scene items ask when a drag-only item they carry is let go over its
// puzzle. Called once at start-up.
void InstallDragMiniGameQuery();
