// The item lookup and item state rows.
#include "game/rows/itemlookuprows.h"

#include <vector>
#include "game/base/twindowrgba.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/timagewindow.h"

using namespace LF50;

namespace {

// Answers script questions about items and passes state changes on to the game window. Items are
// found either by FindItemWindow or FindByName on the game, or through ItemRowRoot, which splits
// the scope from the path so that the rest is searched under that scope alone. The hidden and
// shown queries ask the live window first and turn to the scene's item state records when there is
// no live item of either item class. The rows from RowSetItemState down add nothing of their own
// to the game's operations.
bool EndsWithCodePoints(const TString& text, const TString& suffix)
{
    const int32_t length = text.Length();
    const int32_t count = suffix.Length();
    // Keeps the start below from going negative: a 3-letter name with a 5-letter suffix would give
    // -2. With "box_zoom" and "_zoom" the start is 8 - 5 = 3.
    if (count > length)
        return false;
    return count == 0 || text.Substr(length - count) == suffix;
}

// The scope of the path when one names a window, else the game window; name keeps the item name.
TWindow* ItemRowRoot(TGame& game, TString& name)
{
    TWindow* scope = ResolveItemScope(name);
    return scope != nullptr ? scope : &game;
}

} // namespace

bool RowItemExists(TGame& game, TString path)
{
    return game.FindItemWindow(path) != nullptr;
}

bool RowIsItemEnabled(TGame& game, TString path)
{
    // ItemRowRoot must run before path is used, because it changes path in place to the bare item
    // name.
    TWindow* root = ItemRowRoot(game, path);
    return game.GetEnabledChild(root, path) != nullptr;
}

bool RowIsItemsOverlap(TGame& game, TString a, TString b)
{
    TWindow* first = game.FindItemWindow(a);
    TWindow* second = game.FindItemWindow(b);
    // A missing item overlaps nothing, so the script gets false rather than an error.
    if (first == nullptr || second == nullptr)
        return false;
    // Global rectangles let items under different parents be compared. Spans 0 to 10 and 10 to 20
    // overlap, since 10 <= 10; spans 0 to 10 and 11 to 20 do not.
    const TRect ra = first->GetGlobalRect();
    const TRect rb = second->GetGlobalRect();
    // Touching edges count as overlapping.
    return ra.left <= rb.right && ra.top <= rb.bottom && rb.left <= ra.right && rb.top <= ra.bottom;
}

TString RowGetItemParentName(TGame& game, TString name)
{
    TGameItem* item = AsGameItem(game.FindByName(name));
    // The named window must be a scene item, but its parent may be a window of another class.
    return item != nullptr && item->GetParent() != nullptr ? item->GetParent()->GetName() : TString();
}

TString RowGetItemParentNameWithSuffix(TGame& game, TString name, TString suffix)
{
    TWindow* window = game.FindByName(name);
    // The climb starts at the parent, so the window itself is not a candidate, and the nearest
    // match wins. A missing window skips the loop and gives the empty name.
    for (TWindow* up = window != nullptr ? window->GetParent() : nullptr; up != nullptr; up = up->GetParent()) {
        if (AsGameItem(up) != nullptr && EndsWithCodePoints(up->GetName(), suffix))
            return up->GetName();
    }
    return TString();
}

bool RowIsItemHidden(TGame& game, TString path)
{
    TWindow* root = ItemRowRoot(game, path);
    TWindow* window = root->FindByName(path);
    // A live item's own state decides; the scene's record is not consulted for it.
    if (const TGameItem* item = AsGameItem(window))
        return item->HasState(itHidden);
    if (const TGameItemEx* spline = AsGameItemEx(window))
        return spline->HasState(itHidden);
    const TBaseDialog* scene = AsImageWindow(root);
    return scene != nullptr &&
        scene->QueryItemState(path, TItemStateRecord::kState, static_cast<int32_t>(itHidden), true);
}

bool RowIsItemShown(TGame& game, TString path)
{
    TWindow* root = ItemRowRoot(game, path);
    TWindow* window = root->FindByName(path);
    if (const TGameItem* item = AsGameItem(window))
        return item->IsShown();
    if (const TGameItemEx* spline = AsGameItemEx(window))
        return spline->IsShown();
    // Without an image window as root there is no record to ask and the answer is false.
    // RowIsItemHidden does the same, so both rows can be false for one path: "not hidden" does not
    // mean "shown".
    const TBaseDialog* scene = AsImageWindow(root);
    return scene != nullptr &&
        (scene->QueryItemState(path, TItemStateRecord::kState, static_cast<int32_t>(itHidden), false) ||
         scene->QueryItemState(path, TItemStateRecord::kAppear, 0, true));
}

void RowSetItemState(TGame& game, TString path, int state)
{
    game.SetItemState(path, state);
}

void RowResetItemState(TGame& game, TString path, int state)
{
    game.ResetItemState(path, state);
}

bool RowIsItemState(TGame& game, TString path, int state)
{
    return game.IsItemState(path, state);
}

void RowShowItem(TGame& game, TString path, bool show)
{
    game.ShowItem(path, show);
}

void RowAppearItem(TGame& game, TString path, float seconds)
{
    game.AppearItem(path, seconds);
}

void RowDisappearItem(TGame& game, TString path, float seconds)
{
    game.DisappearItem(path, seconds);
}

void RowMorphAlpha(TGame& game, TString path, float alpha, float seconds)
{
    game.MorphAlpha(path, alpha, seconds);
}
