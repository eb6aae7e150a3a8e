// The game controller's item lookups (paths, the enabled child, a child of a named parent) and the
// Lua functions that set, clear and ask item state bits, show, hide and fade items, and answer
// whether an item exists, is enabled, overlaps another or has a given parent. A closed scene takes
// the changes into its item-state log and answers the questions from it.
#include <vector>

#include "core/gui/windowas.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/timagewindow.h"
#include "game/base/twindowrgba.h"

using namespace LF50;

namespace {

constexpr uint32_t kItemAvailable = 0x1;
constexpr uint32_t kItemHidden = 0x4;
constexpr uint32_t kItemGoInventory = 0x10;
constexpr uint32_t kItemTrigger = 0x100;
constexpr uint32_t kItemDisabled = 0x800;

// The scope of the path when one names a window, else the game window; name keeps the item name.
TWindow* LookupRoot(TGame* game, TString& name)
{
    TWindow* scope = ResolveItemScope(name);
    return scope != nullptr ? scope : game;
}

// Every window of that name below root (root excluded), children before their window, first
// child first: the order the state walk visits them.
void CollectChildrenFirst(TWindow* parent, const TString& name, std::vector<TItemLink>& found)
{
    for (TWindow* child : parent->GetChildren()) {
        CollectChildrenFirst(child, name, found);
        if (child->GetName() == name)
            found.emplace_back(child);
    }
}

// Windows of that name in the fade walk's order: a window before its children, and below a
// faded window nothing.
void CollectForFade(TWindow* parent, const TString& name, std::vector<TItemLink>& found)
{
    for (TWindow* child : parent->GetChildren()) {
        const bool match = child->GetName() == name;
        if (match)
            found.emplace_back(child);
        if (!match || AsWindowRGBA(child) == nullptr)
            CollectForFade(child, name, found);
    }
}

// The windows of that name below root for either walk. The name index finds them at once; the
// tree is walked for its order only when more than one bears the name.
void CollectNamed(TWindow* root, const TString& name, bool forFade, std::vector<TItemLink>& found)
{
    std::vector<TWindow*> matches;
    root->FindAllByName(matches, name);
    std::erase(matches, root);
    if (matches.size() > 1) {
        if (forFade)
            CollectForFade(root, name, found);
        else
            CollectChildrenFirst(root, name, found);
        return;
    }
    for (TWindow* window : matches)
        found.emplace_back(window);
}

// The state walk: setting a bit may run Lua (an item sent to the inventory), so the walk goes
// over a list taken first and skips windows destroyed or moved out from under root meanwhile.
void ApplyStateBelow(TWindow* root, const TString& name, uint32_t bits, int32_t mode)
{
    std::vector<TItemLink> found;
    CollectNamed(root, name, false, found);
    for (const TItemLink& link : found) {
        TWindow* window = link.Get();
        if (window == nullptr || !window->IsDescendantOf(root))
            continue;
        if (TGameItem* item = AsGameItem(window)) {
            item->SetState(bits, mode);
        } else if (TGameItemEx* spline = AsGameItemEx(window)) {
            // The spline item's word has no side effects to run.
            if (mode == 1)
                spline->AddState(bits);
            else
                spline->ClearState(bits);
        } else if (TWindow3D* quad = WindowAs<TWindow3D>(window); quad != nullptr && (bits & kItemHidden) != 0) {
            // A quad has no state word: hiding it is its alpha.
            quad->SetAlpha(mode == 1 ? 0.0f : 1.0f);
        }
    }
}

// mode 0 fades out, 1 in, 2 to alpha; the fades run the windows' hooks, hence the list.
void FadeBelow(TWindow* root, const TString& name, float seconds, float alpha, int mode)
{
    std::vector<TItemLink> found;
    CollectNamed(root, name, true, found);
    for (const TItemLink& link : found) {
        TWindow* window = link.Get();
        if (window == nullptr || !window->IsDescendantOf(root))
            continue;
        const float target = mode == 1 ? 1.0f : mode == 0 ? 0.0f : alpha;
        if (TWindowRGBA* rgba = AsWindowRGBA(window))
            rgba->FadeTo(target, seconds);
        else
            window->ModifyFlags(TWindow::kFlagVisible, target > 0.0f);
    }
}

void FindEnabledChild(TWindow* parent, const TString& name, int level, TWindow*& best, int& bestLevel)
{
    const TWindow::TChildList& children = parent->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TWindow* child = *it;
        if (!child->IsActive())
            continue;
        if ((best == nullptr || level >= bestLevel) && child->GetName() == name) {
            best = child;
            bestLevel = level;
            continue;
        }
        FindEnabledChild(child, name, level + 1, best, bestLevel);
    }
}

} // namespace

TWindow* TGame::FindItemWindow(const TString& name)
{
    TString path = name;
    return LookupRoot(this, path)->FindByName(path);
}

TWindow* TGame::FindChildWindow(TWindow* root, const TString& parent, const TString& child)
{
    TWindow* holder = root != nullptr ? root->FindByName(parent) : nullptr;
    return holder != nullptr ? holder->FindByName(child) : nullptr;
}

TWindow* TGame::GetEnabledChild(TWindow* root, const TString& name)
{
    TWindow* best = nullptr;
    int bestLevel = 0;
    if (root != nullptr)
        FindEnabledChild(root, name, 0, best, bestLevel);
    return best;
}

void TGame::SetItemState(TString path, int state)
{
    TWindow* root = LookupRoot(this, path);
    uint32_t bits = static_cast<uint32_t>(state);
    // Making a takeable item clickable opens its trigger in its scene.
    if ((bits & kItemAvailable) != 0) {
        TWindow* window = root->FindByName(path);
        if (window == nullptr) {
            SetImageWindowTrigger(root, path, true);
        } else if (TGameItem* item = AsGameItem(window); item != nullptr && item->HasState(kItemTrigger)) {
            SetImageWindowTrigger(FindOwningScene(item), path, true);
        }
    }
    if (TImageWindow* scene = AsImageWindow(root);
        scene != nullptr && scene->RecordItemState(path, TItemStateRecord::kState, state, true))
        return;
    if (bits == kItemGoInventory) {
        TGameItem* item = AsGameItem(GetEnabledChild(root, path));
        if (item != nullptr && item->HasState(kItemAvailable) && !item->HasState(kItemTrigger)) {
            item->SetState(kItemGoInventory, 1);
            bits = kItemDisabled;
        }
    }
    ApplyStateBelow(root, path, bits, 1);
}

void TGame::ResetItemState(TString path, int state)
{
    TWindow* root = LookupRoot(this, path);
    if (TImageWindow* scene = AsImageWindow(root);
        scene != nullptr && scene->RecordItemState(path, TItemStateRecord::kState, state, false))
        return;
    ApplyStateBelow(root, path, static_cast<uint32_t>(state), 0);
}

bool TGame::IsItemState(TString path, int state)
{
    TWindow* root = LookupRoot(this, path);
    if (const TGameItem* item = AsGameItem(root->FindByName(path)))
        return state == 0 ? item->GetState() == 0 : (item->GetState() & static_cast<uint32_t>(state)) != 0;
    const TBaseDialog* scene = AsImageWindow(root);
    return scene != nullptr && scene->QueryItemState(path, TItemStateRecord::kState, state, true);
}

void TGame::ShowItem(TString path, bool show)
{
    TWindow* root = LookupRoot(this, path);
    if (TImageWindow* scene = AsImageWindow(root);
        scene != nullptr && scene->RecordItemState(path, TItemStateRecord::kShown, 0, show) &&
        scene->RecordItemState(path, TItemStateRecord::kState, static_cast<int32_t>(kItemHidden), !show))
        return;
    ApplyStateBelow(root, path, kItemHidden, show ? 0 : 1);
}

void TGame::AppearItem(TString path, float seconds)
{
    TWindow* root = LookupRoot(this, path);
    if (TImageWindow* scene = AsImageWindow(root);
        scene != nullptr && scene->RecordItemState(path, TItemStateRecord::kAppear, 0, true))
        return;
    FadeNamedWindows(root, path, seconds, 0.0f, 1);
}

void TGame::DisappearItem(TString path, float seconds)
{
    TWindow* root = LookupRoot(this, path);
    if (TImageWindow* scene = AsImageWindow(root);
        scene != nullptr && scene->RecordItemState(path, TItemStateRecord::kAppear, 0, false))
        return;
    FadeNamedWindows(root, path, seconds, 0.0f, 0);
}

void TGame::MorphAlpha(TString path, float alpha, float seconds)
{
    TWindow* root = LookupRoot(this, path);
    FadeNamedWindows(root, path, seconds, alpha, 2);
}

void TGame::FadeNamedWindows(TWindow* root, const TString& name, float seconds, float alpha, int mode)
{
    FadeBelow(root, name, seconds, alpha, mode);
}

