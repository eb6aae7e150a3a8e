// The scenes' animation lists and the slots the fixed starts take in them.
#include "game/scene/sceneanis.h"

#include "core/gui/twindow.h"
#include "core/script/tluafunction.h"
#include "game/anim/anitypes.h"
#include "game/anim/tanilua.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

namespace {

bool IsSceneWindow(TWindow* window)
{
    return AsImageWindow(window) != nullptr || AsISpyWindow(window) != nullptr;
}

} // namespace

TAniList* GetSceneAniList(TWindow* window)
{
    if (TImageWindow* image = AsImageWindow(window))
        return &image->GetSceneAnis();
    if (TISpyWindow* ispy = AsISpyWindow(window))
        return &ispy->GetSceneAnis();
    return nullptr;
}

TWindow* FindOwningScene(TWindow* window)
{
    // The walk begins at the parent, so a scene window nested in another scene yields the outer
    // one.
    for (TWindow* up = window != nullptr ? window->GetParent() : nullptr; up != nullptr; up = up->GetParent()) {
        if (IsSceneWindow(up))
            return up;
    }
    return nullptr;
}

TAniList* GetOwningSceneAniList(TWindow* window)
{
    return GetSceneAniList(FindOwningScene(window));
}

int AniClaimSlot(TAniList& list, const TWindow* window, bool guarded, bool append)
{
    const int slot = list.FindByTarget(window, append);
    if (slot < 0)
        return slot;
    // An empty slot counts as free, and so does one whose ani has stopped; without guarded, a
    // running ani is replaced as well.
    const TAni* current = list.GetAt(slot);
    if (guarded && current != nullptr && !current->IsStopped())
        return -1;
    // Emptied before AniStartInSlot calls make(), so the old ani is out of the list while the new
    // one is set up.
    list.SetAt(slot, nullptr);
    return slot;
}

void AniStoreStarted(TAniList& list, int slot, std::unique_ptr<TAni> ani)
{
    // Start has to come before the move, which leaves ani null.
    ani->Start();
    list.SetAt(slot, std::move(ani));
}

bool StartAniFuncOn(TWindow* window, std::unique_ptr<TLuaFunction> function)
{
    // The lambda runs only once a slot is claimed; if none is, function is destroyed unused on
    // return.
    return AniStartInSlot(window, true, [&] {
        auto ani = std::make_unique<TAniFunc>();
        ani->Setup(window, std::move(function));
        return ani;
    });
}

bool StartAniFunctionOn(TWindow* item, std::unique_ptr<TLuaFunction> function)
{
    // Refused before the slot is claimed, so a wrong window or a null function leaves an ani
    // already in the slot alone.
    if (AsAniItem(item) == nullptr || function == nullptr)
        return false;
    return AniStartInSlot(item, true, [&] {
        auto ani = std::make_unique<TAniFunc>();
        SetAniTarget(item, *ani);
        ani->Setup(item, std::move(function));
        ani->SetDuration(-1.0f);
        return ani;
    });
}
