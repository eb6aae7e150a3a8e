// The scenes' animation lists: which window is a scene, the list of a scene and of the scene that
// owns a window, the target slot a window's ani takes there, and the function ani an item's
// OnAnimation starts. Main thread only.
#pragma once

#include <memory>

#include "game/anim/tanilist.h"

namespace LF50 {
class TLuaFunction;
class TWindow;
} // namespace LF50

// The scene list of a scene window (an image window or a seek scene); null for any other window.
TAniList* GetSceneAniList(LF50::TWindow* window);
// The nearest ancestor (never the window itself) that is a scene window; null when none.
LF50::TWindow* FindOwningScene(LF50::TWindow* window);
TAniList* GetOwningSceneAniList(LF50::TWindow* window);

// The target slot of a fixed start: -1 when the window holds a running ani there (guarded) and
// nothing may start; otherwise the slot, emptied.
int AniClaimSlot(TAniList& list, const LF50::TWindow* window, bool guarded, bool append);
// Starts the ani and stores it in the slot.
void AniStoreStarted(TAniList& list, int slot, std::unique_ptr<TAni> ani);

// Starts the ani that make() sets up, in the window's target slot of its scene's list; guarded,
// nothing starts while one runs there. The slot is claimed first, so the set-up sees the window
// as the claim left it.
template <typename TMake>
bool AniStartInSlot(LF50::TWindow* window, bool guarded, TMake&& make)
{
    TAniList* list = window != nullptr ? GetOwningSceneAniList(window) : nullptr;
    if (list == nullptr)
        return false;
    const int slot = AniClaimSlot(*list, window, guarded, true);
    if (slot < 0)
        return false;
    AniStoreStarted(*list, slot, make());
    return true;
}

// Starts a function ani calling function for window every frame in its owning scene's list, in
// the window's target slot; false without a window or a list, or while an ani runs in the slot.
bool StartAniFuncOn(LF50::TWindow* window, std::unique_ptr<LF50::TLuaFunction> function);
// The saver's form: only a scene item or a spline item takes a function ani (false for any
// other window); bound with SetAniTarget, endless.
bool StartAniFunctionOn(LF50::TWindow* item, std::unique_ptr<LF50::TLuaFunction> function);
