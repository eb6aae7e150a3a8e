// The game's scenes as the game core sees them: the main scene, the scene and close-up the
// scripts name active (read from the window script's globals at each use), the scene that owns a
// window, and which animation list belongs where. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/tstring.h"

class TAni;
class TAniList;
class TGame;

namespace LF50 {
class TClock;
class TLuaFunction;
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
// The scene list of a scene window; null for any other window.
TAniList* GetSceneAniList(LF50::TWindow* window);
// The nearest ancestor (never the window itself) that is a scene window; null when none.
LF50::TWindow* FindOwningScene(LF50::TWindow* window);
TAniList* GetOwningSceneAniList(LF50::TWindow* window);
// The list an owner code names: 0 the target's owning scene, 1 the active scene, 2 the main
// scene, 3 the game task's global list; null for another code or a place without a list.
TAniList* GetAniListByOwner(int owner, LF50::TWindow* target, TGame* game);
// The target slot of a fixed start in list: -1 when the window holds a running ani there
// (guarded) and nothing may start; otherwise the slot, emptied. append adds a slot when none.
int ClaimAniSlot(TAniList& list, const LF50::TWindow* window, bool guarded, bool append);
// Starts the ani and stores it in the slot.
void StoreStartedAni(TAniList& list, int slot, std::unique_ptr<TAni> ani);
// Starts a function ani calling function for window every frame in its owning scene's list, in
// the window's target slot; false without a window or a list, or while an ani runs in the slot.
bool StartAniFuncOn(LF50::TWindow* window, std::unique_ptr<LF50::TLuaFunction> function);
// The clock of the window's animation task (made when the window has none), shared; null without
// a task or when the task runs on the engine's elapsed time.
std::shared_ptr<LF50::TClock> GetWindowAnimPtr(LF50::TWindow* window);
// A started command ani running command after delay seconds, at the end of the list; nothing
// without a list.
void QueueDelayedCommand(TAniList* list, float delay, const LF50::TString& command);
