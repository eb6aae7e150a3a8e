// The game's scenes as the game core sees them: the main scene, the scene and close-up the
// scripts name active (read from the window script's globals at each use), and which animation
// list an owner code names. The scene floor's lookups (the scene that owns a window, its list,
// the slots) come with it. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/tstring.h"
#include "game/scene/sceneanis.h"

class TAniList;
class TGame;

namespace LF50 {
class TClock;
class TWindow;
} // namespace LF50

// The image window "MainGameScene" under the screen; null when missing or of another class.
LF50::TWindow* GetMainGameScene();
// The scene list of the image window "MainGameScene" below root; null when there is none.
TAniList* GetMainSceneAniList(LF50::TWindow* root);
// The window the global ActiveGameScene names, under the screen; null when the name is empty.
LF50::TWindow* GetActiveScene();
// The same for ActiveGameEnlarge.
LF50::TWindow* GetActiveEnlarge();
// The active scene's own list; null without one or for a window that has no scene list.
TAniList* GetActiveSceneAniList();
// The list an owner code names: 0 the target's owning scene, 1 the active scene, 2 the main
// scene, 3 the game task's global list; null for another code or a place without a list.
TAniList* GetAniListByOwner(int owner, LF50::TWindow* target, TGame* game);
// The clock of the window's animation task (made when the window has none), shared; null without
// a task or when the task runs on the engine's elapsed time.
std::shared_ptr<LF50::TClock> GetWindowAnimPtr(LF50::TWindow* window);
// A started command ani running command after delay seconds, at the end of the list; nothing
// without a list.
void QueueDelayedCommand(TAniList* list, float delay, const LF50::TString& command);
