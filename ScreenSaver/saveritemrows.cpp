// The saver's item functions: zooms from 1, fades of scene items only, angles and animations
// without the 3D item, the hidden-object restart, union names and the next available item.
#include "ScreenSaver/savergameitem.h"
#include "ScreenSaver/saverluarows.h"
#include "core/script/tluafunction.h"
#include "core/script/tscript.h"
#include "game/base/gamemath.h"
#include "game/base/windowlookup.h"
#include "game/core/tgame.h"
#include "game/rows/anirows.h"
#include "game/scene/sceneanis.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

namespace Saver {

namespace {

constexpr int32_t kNoAvailableItem = -1000;

} // namespace

bool RowStartAniZoom(::TGame& game, TString name, float zoom, float seconds)
{
    return ::RowStartAniZoomFrom(game, name, 1.0f, zoom, seconds);
}

bool RowStartAniZoomAcc(::TGame& game, TString name, float zoom, float seconds, float acc)
{
    return ::RowStartAniZoomFromAcc(game, name, 1.0f, zoom, acc, seconds);
}

bool RowStartAniFunction(::TGame& game, TString name, TString function)
{
    // Only scene and spline items take a function (StartAniFunctionOn refuses other windows).
    TWindow* item = game.FindItemWindow(name);
    if (item == nullptr || function.IsEmpty() || game.GetScript() == nullptr)
        return false;
    return StartAniFunctionOn(item, game.GetScript()->GetGlobalFunction(function));
}

void RowStartAniAlpha(::TGame&, TString name, float alpha, float seconds)
{
    if (::TGameItem* item = AsGameItem(FindOnScreen(name)))
        item->FadeTo(alpha, seconds);
}

void RowStart3DAnimation(::TGame&, TString name, TString animation, int32_t flags)
{
    // Bits 0 to 2: the second take, looping, and selecting without starting.
    if (auto* item = dynamic_cast<Saver::TGameItem*>(FindOnScreen(name)))
        item->SetModelAnimation(animation, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0);
}

void RowSetItemAngle(::TGame& game, TString path, float degrees)
{
    TWindow* window = game.FindItemWindow(path);
    const float radians = degrees * kPiF / 180.0f;
    if (::TGameItem* item = AsGameItem(window))
        item->SetAngle(radians);
    else if (::TGameItemEx* itemEx = AsGameItemEx(window))
        itemEx->SetAngle(radians);
}

void RowSetItemAnimation(::TGame& game, TString path, TString animation, unsigned int morphTime, bool looped)
{
    TWindow* window = game.FindItemWindow(path);
    if (::TGameItem* item = AsGameItem(window))
        item->SetAnimation(animation, static_cast<int32_t>(morphTime), looped, "main");
    else if (::TGameItemEx* itemEx = AsGameItemEx(window))
        itemEx->SetAnimationMain(animation, static_cast<int32_t>(morphTime));
}

void RowRestartISpy(::TGame&, TString name)
{
    // Neither the local item nor the list text is reset first, and the restart is not marked:
    // the list is built by the restart and once more.
    ::TISpyWindow* window = AsISpyWindow(FindOnScreen(name));
    if (window == nullptr)
        return;
    window->Restart();
    window->RebuildList(TString());
}

TString RowGetItemUnionName(::TGame& game, TString name)
{
    const auto* item = dynamic_cast<const TGameItem*>(game.FindItemWindow(name));
    return item != nullptr ? item->GetUnionName() : TString();
}

int32_t RowGetNextAvailableItem(::TGame&, TString sceneName, bool vertical)
{
    TWindow* scene = FindOnScreen(sceneName);
    if (scene == nullptr)
        return kNoAvailableItem;
    for (TWindow* child : scene->GetChildren()) {
        if (!IsAvailableSceneItem(child, false))
            continue;
        const TRect rect = child->GetGlobalRect();
        return vertical ? rect.top + (rect.bottom - rect.top) / 2 : rect.left + (rect.right - rect.left) / 2;
    }
    return kNoAvailableItem;
}

} // namespace Saver
