// The game controller's Lua functions for the spline items' paths and frames, and the frame
// animations of scene items ("GameItem") and spline items.
#include "game/rows/itemanimrows.h"
#include "core/render/tanimatedsprite.h"
#include "core/script/tluatable.h"
#include "game/base/windowlookup.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"

using namespace LF50;

namespace {

// Spline states carry their angle in radians and Lua receives degrees: 1.5708 becomes about 90.
constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;

} // namespace

void RowSetItemSpline(TGame& game, TString path, TString spline)
{
    // The lookup result goes straight into the cast; when no spline item comes back, the call does
    // nothing.
    if (TGameItemEx* item = AsGameItemEx(game.FindItemWindow(path)))
        item->SetSpline(spline);
}

void RowStartSplineMove(TGame& game, TString path)
{
    if (TGameItemEx* item = AsGameItemEx(game.FindItemWindow(path)))
        item->StartSplineMotion();
}

float RowGetSplineMaxTime(TGame& game, TString path)
{
    TGameItemEx* item = AsGameItemEx(game.FindItemWindow(path));
    return item != nullptr ? item->GetSplineDuration() : 0.0f;
}

bool RowGetItemSplineState(TGame& game, TString path, float time, TLuaTable* out)
{
    TGameItemEx* item = AsGameItemEx(game.FindItemWindow(path));
    if (item == nullptr)
        return false;
    TSplineState state;
    // On failure the table is left untouched, so a script must check the result before it reads
    // the fields.
    if (!item->EvaluateSpline(state, time))
        return false;
    // Without a table the call still tells whether the spline can be evaluated at that time.
    if (out != nullptr) {
        out->SetNumber("x", state.mX);
        out->SetNumber("y", state.mY);
        out->SetNumber("angle", state.mAngle * kRadiansToDegrees);
    }
    return true;
}

int RowGetItemCurrentFrame(TGame&, TString name)
{
    // Only a spline item answers its frame; a scene item reads as none.
    TGameItemEx* item = AsGameItemEx(FindOnScreen(name));
    // -1 stands for no spline item of that name, which keeps it apart from frame 0.
    return item != nullptr ? item->GetFrame() : -1;
}

void RowSetItemCurrentFrame(TGame&, TString name, int frame)
{
    // Looked up by name with FindOnScreen, not through the game's FindItemWindow as the path
    // functions do, so the two kinds of argument are not interchangeable.
    TWindow* window = FindOnScreen(name);
    if (TGameItemEx* item = AsGameItemEx(window)) {
        item->SetFrame(frame);
    } else if (TGameItem* scene = AsGameItem(window)) {
        // A scene item may have no sprite, in which case the frame is dropped.
        if (TAnimatedSprite* sprite = scene->GetSprite())
            sprite->SetFrame(frame);
    }
}

void RowSetItemAnimation(TGame& game, TString path, TString animation, unsigned int morphTime, bool looped)
{
    TWindow* window = game.FindItemWindow(path);
    // An empty name means "main" for a spline item only; a scene item receives the name as given.
    // The looped flag reaches scene items alone, so it has no effect on a spline item.
    if (TGameItemEx* item = AsGameItemEx(window))
        item->SetAnimationMain(animation.IsEmpty() ? TString("main") : animation, static_cast<int32_t>(morphTime));
    else if (TGameItem* scene = AsGameItem(window))
        scene->SetAnimation(animation, static_cast<int32_t>(morphTime), looped, "main");
}

void RowStartItemAnimation(TGame& game, TString path)
{
    // Starting without a name is the same as starting the timeline "main".
    RowStartItemAnimationName(game, path, "main");
}

void RowStartItemAnimationName(TGame& game, TString path, TString timeline)
{
    TWindow* window = game.FindItemWindow(path);
    // The kind of item decides the call: spline items are tried first, then scene items, and any
    // other window is left alone.
    if (TGameItemEx* item = AsGameItemEx(window))
        item->StartAnimation(timeline);
    else if (TGameItem* scene = AsGameItem(window))
        scene->StartAnimation(timeline);
}

void RowStopItemAnimation(TGame&, TString name)
{
    // Stopping finds its item by name with FindOnScreen, whereas starting resolves a path through
    // the game.
    TWindow* window = FindOnScreen(name);
    if (TGameItemEx* item = AsGameItemEx(window))
        item->StopAnimation();
    else if (TGameItem* scene = AsGameItem(window))
        scene->StopItemAnimation();
}
