// The scenes' animation lists that the game's frame steps: the active scene's and the main
// scene's. The scene windows come later; until then there are none.
#pragma once

#include <memory>

class TAniList;

namespace LF50 {
class TLuaFunction;
class TWindow;
} // namespace LF50

// The ani list of the active scene; null when there is none.
TAniList* GetActiveSceneAniList();
// The ani list of the window "MainGameScene"; null when there is none.
TAniList* GetMainSceneAniList();
// Starts a function ani calling function for window every frame in its scene's ani list.
void StartAniFuncOn(LF50::TWindow* window, std::unique_ptr<LF50::TLuaFunction> function);
