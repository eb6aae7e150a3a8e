// The game's functions that start, stop and ask animation actions: the generic family driven by a
// description table, the fixed starters that keep one transform per window in its scene's list,
// the function actions and the item effects that run inside the item itself.
#include "game/rows/anirows.h"

#include <cmath>
#include <memory>
#include <set>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/gui/twindowanim.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/anim/anifactory.h"
#include "game/anim/anitypes.h"
#include "game/base/windowlookup.h"
#include "game/core/gamescenes.h"
#include "game/anim/tanilua.h"
#include "game/base/twindowrgba.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/sceneanis.h"
#include "game/scene/tgameitemex.h"

using namespace LF50;

namespace {

// A description table's owner code, truncated; a value no int holds is no code.
int AniOwnerCode(const TLuaTable& table)
{
    // A table without "owner" gets code 0. The fraction is dropped, so 2.9 becomes 2.
    const double owner = table.GetNumber("owner", 0.0);
    // The range is tested on the double, before the cast, because converting a value outside int's
    // range is undefined in C++. NaN, infinities and 3000000000 all become -1.
    if (!std::isfinite(owner) || owner <= -2147483648.0 || owner >= 2147483648.0)
        return -1;
    return static_cast<int>(owner);
}

// The list a description table selects; null when the owner code needs a target it lacks.
TAniList* AniListOfTable(TGame& game, const TLuaTable& table)
{
    const int owner = AniOwnerCode(table);
    TWindow* target = FindAniTarget(table.GetString("target", TString()));
    // Only the parent-scene code is refused for lack of a target. With other codes the null target
    // is passed on.
    if (owner == TGame::kParentGameScene && target == nullptr)
        return nullptr;
    return GetAniListByOwner(owner, target, &game);
}

// The predicate of a description table's "type", read from the table; null for an unknown type.
std::unique_ptr<TAniPredicate> AniPredicateOfTable(TLuaTable& table)
{
    // The predicate factory is separate from the one RowStartAni uses, so a "type" must be known
    // to this one before such anis can be stopped, removed or asked about.
    std::unique_ptr<TAniPredicate> predicate = GetAniPredicateFactory().Create(table.GetString("type", TString()));
    if (predicate != nullptr)
        predicate->InitFromTable(table);
    return predicate;
}

// A move by (dx, dy) over seconds: guarded or replacing, then passed on to the attached items,
// each once however the "attach" lists loop. absolute makes (dx, dy) a place instead.
bool AniStartMove(TWindow* window, float dx, float dy, float seconds, bool acc, bool absolute, bool guarded,
                  std::set<const TWindow*>& moved)
{
    if (window == nullptr)
        return false;
    // Marked before the move is tried and before the attached items are visited, so a loop such as
    // A to B to A ends at the second A. A window whose move is refused is not tried again either.
    moved.insert(window);
    float offsetX = 0.0f, offsetY = 0.0f;
    const bool started = AniStartInSlot(window, guarded, [&] {
        auto move = std::make_unique<TAniMove>();
        move->Setup(window, dx, dy, seconds, acc, absolute);
        // The offsets are read back after Setup because the attached items need a distance, even
        // when the root was given a place. They are used only if the move started.
        offsetX = move->GetOffsetX();
        offsetY = move->GetOffsetY();
        return move;
    });
    if (!started)
        return false;
    if (const TGameItem* item = AsGameItem(window)) {
        // Both limits hold: the item's own count and the fixed maximum.
        for (int32_t i = 0; i < item->GetAttachCount() && i < TGameItem::kMaxAttached; ++i) {
            TWindow* attached = FindOnScreen(item->GetAttachName(i));
            // Attached items always get a relative, guarded move, so they keep their spacing to
            // the root, and one that is already busy is left alone even when the root's move
            // replaces another. A refused item does not pass the move on to its own attachments,
            // and its refusal does not change the root's answer.
            if (attached != nullptr && moved.count(attached) == 0)
                AniStartMove(attached, offsetX, offsetY, seconds, acc, false, true, moved);
        }
    }
    return true;
}

// Relative moves are guarded, while moves to a place replace what is running. Here acc is only a
// switch: 0.2 and 5 give the same move, and 0 or less gives the plain one. Each call starts with
// an empty set, so the loop protection covers one root move at a time.
bool AniStartMoveFromRoot(TWindow* window, float x, float y, float seconds, float acc, bool absolute)
{
    std::set<const TWindow*> moved;
    return AniStartMove(window, x, y, seconds, acc > 0.0f, absolute, !absolute, moved);
}

// A guarded turn of a scene item; other windows turn nothing and keep nothing.
bool AniStartRotate(TWindow* window, float degrees, float seconds, bool acc)
{
    // Tested before a slot is claimed, so a window that cannot turn takes no place in the list.
    if (AsGameItem(window) == nullptr)
        return false;
    return AniStartInSlot(window, true, [&] {
        auto rotate = std::make_unique<TAniRotate>();
        rotate->Setup(window, degrees, seconds);
        rotate->SetAcc(acc);
        return rotate;
    });
}

// A guarded zoom from the item's own zoom, or from *from when given; acc > 0 eases it.
bool AniStartZoom(TWindow* window, float zoom, float seconds, float acc, const float* from)
{
    // The builder reads from through the pointer during this call, so callers may pass the address
    // of their own parameter. The acceleration is handed on as a number here, not reduced to a
    // switch as in the moves.
    return AniStartInSlot(window, true, [&] {
        auto ani = std::make_unique<TAniZoom>();
        ani->Setup(window, zoom, seconds);
        ani->SetAcc(acc);
        // Must follow Setup, which takes the window's own zoom as the start. The given value then
        // replaces it.
        if (from != nullptr)
            ani->SetSourceZoom(*from);
        return ani;
    });
}

// The ani in the window's target slot, searched without appending; null when none.
TAni* AniInTargetSlot(TWindow* window)
{
    TAniList* list = window != nullptr ? GetOwningSceneAniList(window) : nullptr;
    return list != nullptr ? list->GetAt(list->FindByTarget(window, false)) : nullptr;
}

} // namespace

namespace {

// The list a query table names and the predicate it describes; no predicate when either is missing.
struct TAniQuery {
    // Borrowed from its scene or the game; the query never frees it.
    TAniList* mList = nullptr;
    // Set only when mList is set too, so callers test this one pointer and may then use the list.
    std::unique_ptr<TAniPredicate> mPredicate;
};

TAniQuery AniQueryOfTable(TGame& game, TLuaTable* table)
{
    // Each early exit returns the query with a null predicate, which the callers turn into false.
    TAniQuery query;
    if (table == nullptr || table->GetType() != LUA_TTABLE)
        return query;
    query.mList = AniListOfTable(game, *table);
    if (query.mList != nullptr)
        query.mPredicate = AniPredicateOfTable(*table);
    return query;
}

} // namespace

// The ani is always appended, with no search for a running one, so calling this twice with the
// same table asks for two anis.
bool RowStartAni(TGame& game, TLuaTable* table)
{
    if (table == nullptr || table->GetType() != LUA_TTABLE)
        return false;
    TAniList* list = AniListOfTable(game, *table);
    if (list == nullptr)
        return false;
    std::unique_ptr<TAni> ani = GetAniFactory().Create(table->GetString("type", TString()));
    // An ani that cannot read its table is freed here and never reaches the list.
    if (ani == nullptr || !ani->InitFromTable(*table))
        return false;
    // Started before it is handed over, because the move leaves this pointer empty.
    ani->Start();
    list->Add(std::move(ani));
    return true;
}

bool RowStopAni(TGame& game, TLuaTable* table)
{
    const TAniQuery query = AniQueryOfTable(game, table);
    // False can mean a bad table, an unknown type or no list as well as the list's own answer that
    // nothing was stopped.
    return query.mPredicate != nullptr && query.mList->StopMatching(*query.mPredicate);
}

bool RowRemoveAni(TGame& game, TLuaTable* table)
{
    const TAniQuery query = AniQueryOfTable(game, table);
    return query.mPredicate != nullptr && query.mList->RemoveMatching(*query.mPredicate);
}

bool RowIsAniActive(TGame& game, TLuaTable* table)
{
    const TAniQuery query = AniQueryOfTable(game, table);
    const TAni* found = query.mPredicate != nullptr ? query.mList->FindMatching(*query.mPredicate) : nullptr;
    // A stopped ani can still be in the list, so finding one is not enough.
    return found != nullptr && !found->IsStopped();
}

bool RowStartAniMove(TGame&, TString name, float dx, float dy, float seconds)
{
    // A missing window comes through as null, which AniStartMove answers with false.
    return AniStartMoveFromRoot(FindOnScreen(name), dx, dy, seconds, 0.0f, false);
}

void RowStartAniMoveTo(TGame&, TString name, float x, float y, float seconds)
{
    // Replaces a running transform, and the script is not told whether the move started.
    AniStartMoveFromRoot(FindOnScreen(name), x, y, seconds, 0.0f, true);
}

bool RowStartAniAccMove(TGame&, TString name, float dx, float dy, float seconds, float acc)
{
    return AniStartMoveFromRoot(FindOnScreen(name), dx, dy, seconds, acc, false);
}

void RowStartAniAccMoveTo(TGame&, TString name, float x, float y, float seconds, float acc)
{
    AniStartMoveFromRoot(FindOnScreen(name), x, y, seconds, acc, true);
}

bool RowStartAniRotate(TGame&, TString name, float degrees, float seconds)
{
    return AniStartRotate(FindOnScreen(name), degrees, seconds, false);
}

bool RowStartAniAccRotate(TGame&, TString name, float degrees, float seconds)
{
    return AniStartRotate(FindOnScreen(name), degrees, seconds, true);
}

bool RowStartAniZoom(TGame&, TString name, float zoom, float seconds)
{
    return AniStartZoom(FindOnScreen(name), zoom, seconds, 0.0f, nullptr);
}

bool RowStartAniZoomAcc(TGame&, TString name, float zoom, float seconds, float acc)
{
    return AniStartZoom(FindOnScreen(name), zoom, seconds, acc, nullptr);
}

bool RowStartAniZoomFrom(TGame&, TString name, float from, float to, float seconds)
{
    // The address of the parameter is enough, since the ani takes the value before this function
    // returns.
    return AniStartZoom(FindOnScreen(name), to, seconds, 0.0f, &from);
}

// Mind the order: acc comes before seconds here, but after seconds in RowStartAniZoomAcc.
bool RowStartAniZoomFromAcc(TGame&, TString name, float from, float to, float acc, float seconds)
{
    return AniStartZoom(FindOnScreen(name), to, seconds, acc, &from);
}

bool RowStartAniShake(TGame&, TString name, float rx, float ry, float speed)
{
    TWindow* window = FindOnScreen(name);
    TAniList* list = window != nullptr ? GetOwningSceneAniList(window) : nullptr;
    if (list == nullptr)
        return false;
    // The slot is claimed before the shake is built, and a negative one means the window has no
    // place for it.
    const int slot = AniClaimSlot(*list, window, true, true);
    if (slot < 0)
        return false;
    auto shake = std::make_unique<TAniShake>();
    shake->Setup(window, rx, ry, speed);
    AniStoreStarted(*list, slot, std::move(shake));
    return true;
}

bool RowStartAniPathMove(TGame& game, TString name, TLuaTable* path)
{
    // Looked up through the game's FindItemWindow, not FindOnScreen as for the other transforms.
    TWindow* window = game.FindItemWindow(name);
    TAniList* list = window != nullptr ? GetOwningSceneAniList(window) : nullptr;
    if (list == nullptr || path == nullptr)
        return false;
    // The guard is written out here: a path is refused while the window's transform still runs,
    // and a stopped one may be replaced.
    const TAni* current = list->GetAt(list->FindByTarget(window, false));
    if (current != nullptr && !current->IsStopped())
        return false;
    auto ani = std::make_unique<TAniPathMove>();
    ani->SetPath(window, *path);
    ani->Start();
    // Claimed only once the ani is ready. A negative slot is no failure here: the ani is appended
    // instead, and only a full list drops it.
    const int slot = AniClaimSlot(*list, window, false, false);
    if (slot >= 0) {
        list->SetAt(slot, std::move(ani));
        return true;
    }
    if (!list->Add(std::move(ani))) {
        LogLine(TString::Format("[StartAniPathMove] The action list is full; the path of %s is dropped.", name));
        return false;
    }
    return true;
}

bool RowIsItemAniTransform(TGame&, TString name)
{
    const TAni* ani = AniInTargetSlot(FindOnScreen(name));
    // Stopped anis may stay in the slot, so an occupied slot alone does not count as a running
    // transform.
    return ani != nullptr && !ani->IsStopped();
}

void RowStopAniTransform(TGame&, TString name)
{
    // The ani is stopped but left in its slot, where the next transform of this window can take
    // its place.
    if (TAni* ani = AniInTargetSlot(FindOnScreen(name)))
        ani->Stop();
}

bool RowStartAniFunction(TGame& game, TString name, TString function)
{
    TWindow* window = game.FindItemWindow(name);
    if (window == nullptr || game.GetScript() == nullptr)
        return false;
    // A name that is no global function gives no handle, so nothing is started. The handle then
    // passes to StartAniFuncOn, which owns it from there.
    std::unique_ptr<TLuaFunction> handle = game.GetScript()->GetGlobalFunction(function);
    return handle != nullptr && StartAniFuncOn(window, std::move(handle));
}

bool RowStopAniFunction(TGame& game, TString name)
{
    TWindow* window = game.FindItemWindow(name);
    if (window == nullptr)
        return false;
    // Takes the window's entry out of the list instead of stopping it. The answer is true whenever
    // the window exists, even if nothing was removed.
    if (TAniList* list = GetOwningSceneAniList(window))
        list->RemoveByTarget(window);
    return true;
}

void RowStartAniAlpha(TGame&, TString name, float alpha, float seconds)
{
    TWindow* window = FindOnScreen(name);
    // FadeTo is virtual, so the window's class decides how the fade runs. TWindow3D on a
    // colour-only base, for one, ignores a timed fade while another is running.
    if (TWindowRGBA* faded = AsWindowRGBA(window)) {
        faded->FadeTo(alpha, seconds);
        return;
    }
    // Engine widgets (texts, buttons) have no alpha of their own: a script that fades one sees
    // nothing happen, so say why.
    if (window != nullptr)
        LogLine(TString::Format("[StartAniAlpha] %s is a %s, not a game window: it cannot fade.", name.CStr(),
                                window->GetClassName()));
}

void RowStartAniColor(TGame&, TString name, TLuaTable* colours, float seconds)
{
    TWindow* window = FindOnScreen(name);
    if (window == nullptr || colours == nullptr)
        return;
    // Fallback for a missing colour: black with alpha 0. The table holds the start colour at index
    // 1 and the end colour at index 2.
    const TVec4 none(0.0f, 0.0f, 0.0f, 0.0f);
    const TVec4 a = colours->GetFloat4(1, none);
    const TVec4 b = colours->GetFloat4(2, none);
    const TColor from(a.x, a.y, a.z, a.w);
    const TColor to(b.x, b.y, b.z, b.w);
    // Both item classes run the colour change themselves, so no list is involved. Other windows
    // are skipped without a log line.
    if (TGameItem* item = AsGameItem(window))
        item->StartColorMorph(seconds, from, to);
    else if (TGameItemEx* itemEx = AsGameItemEx(window))
        itemEx->StartColorMorph(seconds, from, to);
}

bool RowStartAniSize(TGame&, TString name, float scale, float seconds)
{
    TGameItem* item = AsGameItem(FindOnScreen(name));
    // False when the name is no scene item or when the item itself declines the morph.
    return item != nullptr && item->BeginScaleMorph(scale, seconds);
}

bool RowStartAniItemFound(TGame&, TString name, float seconds)
{
    TGameItem* item = AsGameItem(FindOnScreen(name));
    if (item == nullptr)
        return false;
    const TRect& rect = item->GetRect();
    // The centre is set to the middle of the rectangle before the pulse begins: left 10 and right
    // 30 give 20.
    item->SetCenter(TPoint(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2));
    item->BeginPulse(seconds);
    return true;
}
