// The game controller's Lua functions for the spline items' paths and frames. A scene item
// ("GameItem") takes the frame functions once it plays frame animations.
#include "core/script/tluatable.h"
#include "game/core/notbuilt.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"

using namespace LF50;

namespace {

// Spline angles are held in radians while scripts get degrees: an angle of 1.5707964 comes out as
// about 90.
constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;

// Shared by the frame functions that change something, for a path that names a plain scene item;
// the item itself is left as it was.
void LogSceneItemFrames()
{
    LogNotBuiltOnce("TGameItem::SetAnimation", "items play no frame animations");
}

} // namespace

void TGame::SetItemSpline(TString path, TString spline)
{
    // The lookup takes the scope from the path when it names one, else searches below the game
    // window; when no spline item is found, the call does nothing.
    if (TGameItemEx* item = AsGameItemEx(FindItemWindow(path)))
        item->SetSpline(spline);
}

void TGame::StartSplineMove(TString path)
{
    if (TGameItemEx* item = AsGameItemEx(FindItemWindow(path)))
        item->StartSplineMotion();
}

// Answers 0 when the path leads to no spline item, so a script cannot tell that case from a spline
// lasting no time.
float TGame::GetSplineMaxTime(TString path)
{
    TGameItemEx* item = AsGameItemEx(FindItemWindow(path));
    return item != nullptr ? item->GetSplineDuration() : 0.0f;
}

// On false the table is left untouched, so values from an earlier call stay in it. A null table is
// allowed and only asks whether the spline can be evaluated at that time.
bool TGame::GetItemSplineState(TString path, float time, TLuaTable* out)
{
    TGameItemEx* item = AsGameItemEx(FindItemWindow(path));
    if (item == nullptr)
        return false;
    TSplineState state;
    if (!item->EvaluateSpline(state, time))
        return false;
    if (out != nullptr) {
        out->SetNumber("x", state.mX);
        out->SetNumber("y", state.mY);
        out->SetNumber("angle", state.mAngle * kRadiansToDegrees);
    }
    return true;
}

// Unlike the setter, this answers 0 for a plain scene item without logging.
int TGame::GetItemCurrentFrame(TString path)
{
    TGameItemEx* item = AsGameItemEx(FindItemWindow(path));
    return item != nullptr ? item->GetFrame() : 0;
}

void TGame::SetItemCurrentFrame(TString path, int frame)
{
    TWindow* window = FindItemWindow(path);
    // One lookup serves both tests, and a path that finds neither kind of item is ignored
    // silently.
    if (TGameItemEx* item = AsGameItemEx(window))
        item->SetFrame(frame);
    else if (AsGameItem(window) != nullptr)
        LogSceneItemFrames();
}

void TGame::SetItemAnimation(TString path, TString animation, unsigned int morphTime, bool /*start*/)
{
    TWindow* window = FindItemWindow(path);
    // An empty name selects "main", the same timeline StartItemAnimation plays.
    if (TGameItemEx* item = AsGameItemEx(window))
        item->SetAnimationMain(animation.IsEmpty() ? TString("main") : animation, static_cast<int32_t>(morphTime));
    else if (AsGameItem(window) != nullptr)
        LogSceneItemFrames();
}

void TGame::StartItemAnimation(TString path)
{
    StartItemAnimationName(path, "main");
}

void TGame::StartItemAnimationName(TString path, TString timeline)
{
    TWindow* window = FindItemWindow(path);
    if (TGameItemEx* item = AsGameItemEx(window))
        item->StartAnimation(timeline);
    else if (AsGameItem(window) != nullptr)
        LogSceneItemFrames();
}

void TGame::StopItemAnimation(TString path)
{
    TWindow* window = FindItemWindow(path);
    if (TGameItemEx* item = AsGameItemEx(window))
        item->StopAnimation();
    else if (AsGameItem(window) != nullptr)
        LogSceneItemFrames();
}
