// The game's item geometry and appearance functions: place, size, turn, flip, scale, zoom, skew,
// tint and fade an item, and read them back. A spline item stands where its spline position says,
// not where its rectangle is. Nothing here logs: a missing window, or one of a class a function
// does not handle, changes nothing and reads as 0.
#include "game/rows/geometryrows.h"

#include <algorithm>
#include <cmath>

#include <lua.hpp>

#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/windowas.h"
#include "core/render/ttexture.h"
#include "core/script/tluatable.h"
#include "game/base/gamemath.h"
#include "game/base/twindowrgba.h"
#include "game/base/windowlookup.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/ui/tgameitem3d.h"

using namespace LF50;

namespace {

// The fit's quotients, which a box of no or negative size can make infinite, held within the
// window limit (NaN as 0).
int32_t FitTruncate(double value)
{
    // Tested first because clamp lets NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(value))
        return 0;
    constexpr double kLimit = TWindow::kCoordinateLimit;
    // Clamping before the cast matters: an infinite quotient becomes the limit, where a direct
    // cast would be undefined.
    return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

// A spline item's float position, held within the window limit with its fraction; NaN as 0.
float SplinePixels(float value)
{
    constexpr float kLimit = TWindow::kCoordinateLimit;
    return std::isnan(value) ? 0.0f : std::clamp(value, -kLimit, kLimit);
}

float ToRadians(float degrees)
{
    return degrees * kPiF / 180.0f;
}

float ToDegrees(float radians)
{
    return radians * 180.0f / kPiF;
}

TWindow* GeometryScreen()
{
    TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr ? manager->GetScreen() : nullptr;
}

// x for axis 0, y for any other axis.
float GeometryPos(TWindow* window, int axis)
{
    if (window == nullptr)
        return 0.0f;
    // A spline item keeps a float position; dropping the fraction makes it read in whole pixels
    // like a rectangle's corner: 12.7 gives 12 and -3.2 gives -3.
    if (const TGameItemEx* item = AsGameItemEx(window))
        return std::trunc(axis == 0 ? item->GetX() : item->GetY());
    return static_cast<float>(axis == 0 ? window->GetRect().left : window->GetRect().top);
}

float GeometryCenter(TWindow* window, int axis)
{
    if (window == nullptr)
        return 0.0f;
    // A spline item's position already serves as its centre, so no half size is added and the
    // answer is truncated as in GeometryPos.
    if (AsGameItemEx(window) != nullptr)
        return GeometryPos(window, axis);
    // Uses the global rectangle, where GeometryPos uses GetRect, so the two answers should not be
    // mixed without care.
    const TRect rect = window->GetGlobalRect();
    // The half is taken in floats and keeps its fraction: edges 10 and 25 give 17.5.
    return axis == 0 ? static_cast<float>(rect.left) + static_cast<float>(rect.right - rect.left) * 0.5f
                     : static_cast<float>(rect.top) + static_cast<float>(rect.bottom - rect.top) * 0.5f;
}

void SetPoint(TLuaTable* table, float x, float y)
{
    // A script may pass something other than a table, which is then left alone.
    if (table == nullptr || table->GetType() != LUA_TTABLE)
        return;
    table->SetNumber("x", x);
    table->SetNumber("y", y);
}

// Places the window: a spline item by its spline position, others by their rectangle
// (truncated toward zero) with a scene item's stored centre following.
void MoveWindowTo(TWindow* window, float x, float y)
{
    if (window == nullptr)
        return;
    // The spline item returns early: its position keeps the fraction, and no rectangle or centre
    // is set here.
    if (TGameItemEx* itemEx = AsGameItemEx(window)) {
        itemEx->SetPosition(SplinePixels(x), SplinePixels(y));
        return;
    }
    window->SetPosition(TWindow::ToCoordinate(x), TWindow::ToCoordinate(y));
    // Has to follow SetPosition, because the centre is worked out from the moved rectangle. The
    // halves are whole numbers here: edges 10 and 25 give 17, where GeometryCenter answers 17.5.
    if (TGameItem* item = AsGameItem(window)) {
        const TRect& rect = item->GetRect();
        item->SetCenter(TPoint(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2));
    }
}

} // namespace

float RowGetItemPos(TGame& game, TString path, int axis)
{
    return GeometryPos(game.FindItemWindow(path), axis);
}

void RowGetItemPosPoint(TGame& game, TString path, TLuaTable* table)
{
    // One lookup serves both axes. A missing window still writes x and y, as 0.
    TWindow* window = game.FindItemWindow(path);
    SetPoint(table, GeometryPos(window, 0), GeometryPos(window, 1));
}

int RowGetItemSize(TGame& game, TString path, int axis)
{
    TWindow* window = game.FindItemWindow(path);
    if (window == nullptr)
        return 0;
    // Width and height come from the global rectangle; RowGetItemSizePoint asks GetWidth and
    // GetHeight instead.
    const TRect rect = window->GetGlobalRect();
    return axis == 0 ? rect.right - rect.left : rect.bottom - rect.top;
}

void RowGetItemSizePoint(TGame& game, TString path, TLuaTable* table)
{
    TWindow* window = game.FindItemWindow(path);
    SetPoint(table, window != nullptr ? static_cast<float>(window->GetWidth()) : 0.0f,
             window != nullptr ? static_cast<float>(window->GetHeight()) : 0.0f);
}

float RowGetItemCenter(TGame& game, TString path, int axis)
{
    return GeometryCenter(game.FindItemWindow(path), axis);
}

void RowGetItemCenterPoint(TGame& game, TString path, TLuaTable* table)
{
    TWindow* window = game.FindItemWindow(path);
    SetPoint(table, GeometryCenter(window, 0), GeometryCenter(window, 1));
}

void RowSetItemPos(TGame& game, TString path, float x, float y)
{
    MoveWindowTo(game.FindItemWindow(path), x, y);
}

void RowSetItemPosDelta(TGame& game, TString path, float dx, float dy)
{
    // For a window placed by its rectangle the sum is truncated on each call: left 10 plus 0.6
    // lands on 10 again, so fractions do not build up over several calls.
    if (TWindow* window = game.FindItemWindow(path))
        MoveWindowTo(window, static_cast<float>(window->GetRect().left) + dx,
                     static_cast<float>(window->GetRect().top) + dy);
}

void RowSetItemCenter(TGame& game, TString path, float x, float y)
{
    // Turns the centre into a top-left corner for a window placed by its rectangle: x 100 with
    // width 25 gives 87.5, which truncates to 87.
    if (TWindow* window = game.FindItemWindow(path))
        MoveWindowTo(window, x - static_cast<float>(window->GetWidth()) * 0.5f,
                     y - static_cast<float>(window->GetHeight()) * 0.5f);
}

void RowSetItemShift(TGame& game, TString path, float dx, float dy)
{
    if (TGameItem* item = game.FindItemAs<TGameItem>(path)) {
        // The shift counts from the stored base position and not from where the item stands now,
        // so a shift of 0, 0 puts it back on its base.
        const TPoint base = item->GetBasePosition();
        item->SetPosition(TWindow::ToCoordinate(static_cast<float>(base.x) + dx),
                          TWindow::ToCoordinate(static_cast<float>(base.y) + dy));
    }
}

void RowSetItemOrigin(TGame& game, TString name, float x, float y)
{
    if (TGameItem* item = AsGameItem(game.FindByName(name)))
        item->SetOrigin(x, y);
}

void RowMoveItemOrigin(TGame& game, TString name, float dx, float dy)
{
    if (TGameItem* item = AsGameItem(game.FindByName(name))) {
        // Adds to the present origin, so repeated calls build up, while RowSetItemOrigin replaces
        // it.
        const TVec2 origin = item->GetOrigin();
        item->SetOrigin(origin.x + dx, origin.y + dy);
    }
}

void RowBeginMoveCenterToEx(TGame&, TString name, float x, float y, float speed, bool accelerate, bool /*ignored*/)
{
    // The name is looked up on the screen, not through the game window.
    TGameItem* item = AsGameItem(FindOnScreen(name));
    if (item == nullptr)
        return;
    // The target is cut to whole pixels first, and the duration is computed from that same point,
    // so time and distance belong together.
    const TPoint target(TWindow::ToCoordinate(x), TWindow::ToCoordinate(y));
    item->BeginMoveCenterToEx(target, item->ComputeMoveDuration(target, speed), accelerate);
}

void RowSetItemAngle(TGame& game, TString path, float degrees)
{
    // The class decides which setter takes the angle. Scripts speak degrees and the items radians,
    // so each branch converts: 90 becomes about 1.571.
    TWindow* window = game.FindItemWindow(path);
    if (TGameItem* item = AsGameItem(window))
        item->SetAngle(ToRadians(degrees));
    else if (TGameItemEx* itemEx = AsGameItemEx(window))
        itemEx->SetAngle(ToRadians(degrees));
    else if (TGameItem3D* item3D = WindowAs<TGameItem3D>(window))
        item3D->SetRotationZ(ToRadians(degrees));
}

float RowGetItemAngle(TGame& game, TString path)
{
    // Only these two classes are read back; any other window answers 0, which is also the angle of
    // an unturned item.
    TWindow* window = game.FindItemWindow(path);
    if (const TGameItem* item = AsGameItem(window))
        return ToDegrees(item->GetAngle());
    if (const TGameItemEx* itemEx = AsGameItemEx(window))
        return ToDegrees(itemEx->GetAngle());
    return 0.0f;
}

void RowSetItemHFlip(TGame& game, TString path, bool flip)
{
    TWindow* window = game.FindItemWindow(path);
    if (TGameItemEx* itemEx = AsGameItemEx(window))
        itemEx->SetFlipH(flip);
    else if (TGameItem* item = AsGameItem(window))
        item->SetFlipH(flip);
}

void RowSetItemVFlip(TGame& game, TString path, bool flip)
{
    TWindow* window = game.FindItemWindow(path);
    if (TGameItemEx* itemEx = AsGameItemEx(window))
        itemEx->SetFlipV(flip);
    else if (TGameItem* item = AsGameItem(window))
        item->SetFlipV(flip);
}

void RowSetItemScale(TGame& game, TString path, float scale)
{
    // This scale resizes the item about its centre, unlike the zoom of RowSetItemZoom, which sets
    // a scene item's draw scale.
    if (TGameItem* item = game.FindItemAs<TGameItem>(path))
        item->ResizeAroundCenter(scale);
}

void RowSetItemScaleXY(TGame& game, TString path, float sx, float sy)
{
    if (TGameItem* item = game.FindItemAs<TGameItem>(path))
        item->SetScaleXY(sx, sy);
}

float RowGetItemScale(TGame& game, TString path)
{
    const TGameItem* item = game.FindItemAs<TGameItem>(path);
    return item != nullptr ? item->GetScale() : 0.0f;
}

void RowSetItemZoom(TGame& game, TString path, float zoom)
{
    TWindow* window = game.FindItemWindow(path);
    if (TGameItemEx* itemEx = AsGameItemEx(window))
        itemEx->SetScale(zoom);
    else if (TGameItem* item = AsGameItem(window))
        item->SetDrawScale(zoom);
}

void RowSetItemZoomXY(TGame& game, TString path, float zx, float zy)
{
    if (TGameItem* item = game.FindItemAs<TGameItem>(path))
        item->SetZoomXY(zx, zy);
}

void RowSetItemSkew(TGame& game, TString path, float x, float y)
{
    // Both skews arrive in degrees and are stored in radians.
    if (TGameItem* item = game.FindItemAs<TGameItem>(path))
        item->SetSkew(ToRadians(x), ToRadians(y));
}

void RowSetItemColor(TGame& game, TString path, float red, float green, float blue)
{
    // The present alpha is passed back in, so tinting an item does not undo a fade.
    if (TWindowRGBA* window = AsWindowRGBA(game.FindItemWindow(path)))
        window->SetColor(TColor(red, green, blue, window->GetColor().a));
}

void RowSetItemAlpha(TGame&, TString path, float alpha)
{
    TWindow* root = ResolveItemScope(path);
    // The screen is the root when the path yields no scope window; the game passed in plays no
    // part in this lookup.
    if (root == nullptr)
        root = GeometryScreen();
    TWindow* window = root != nullptr ? root->FindByName(path) : nullptr;
    // Only the two item classes and the 3D quad are faded, so other tinted windows are left out.
    // Both item classes have to be TWindowRGBA, since the cast result is used without a null test.
    // Items drop the sign, so -0.5 becomes 0.5, while the quad gets the value as given.
    if (AsGameItem(window) != nullptr || AsGameItemEx(window) != nullptr)
        AsWindowRGBA(window)->SetAlpha(std::fabs(alpha));
    else if (TWindow3D* quad = WindowAs<TWindow3D>(window))
        quad->SetAlpha(alpha);
}

float RowGetItemAlpha(TGame& game, TString path)
{
    const TGameItem* item = game.FindItemAs<TGameItem>(path);
    return item != nullptr ? item->GetAlpha() : 0.0f;
}

void RowSetItemMaxSize(TGame& game, TString path, int width, int height, int x, int y, bool useHudImage)
{
    TGameItem* item = game.FindItemAs<TGameItem>(path);
    if (item == nullptr)
        return;
    // Held within the window limit, so that the fit and the centring below stay in the int range.
    width = TWindow::ClampCoordinate(width);
    height = TWindow::ClampCoordinate(height);
    x = TWindow::ClampCoordinate(x);
    y = TWindow::ClampCoordinate(y);
    const std::shared_ptr<TTexture>& hud = item->GetHudTexture();
    // The HUD picture sets the starting size only when it is asked for and present; otherwise the
    // item's current size does, so an item shrunk by an earlier call starts from its smaller size.
    const bool hudSource = useHudImage && hud != nullptr;
    const int32_t w = hudSource ? hud->GetWidth() : item->GetWidth();
    const int32_t h = hudSource ? hud->GetHeight() : item->GetHeight();
    // Stays as it is when neither side is too large; the item is then only centred.
    int32_t fitW = w;
    int32_t fitH = h;
    // Keeps the aspect and never enlarges.
    if (w > width && h > height) {
        // With both sides too large, the tighter one decides. A 200 x 100 item in a 50 x 50 box
        // has ratio 2 against the box's 1, so the width becomes 50 and the height 50 / 2 = 25.
        const double ratio = static_cast<double>(w) / static_cast<double>(h);
        if (static_cast<double>(width) / static_cast<double>(height) < ratio) {
            fitW = width;
            fitH = FitTruncate(static_cast<double>(width) / ratio);
        } else {
            // The box is at least as wide in proportion as the item, so the height decides: 100 x
            // 200 in 50 x 50 has ratio 0.5 and gives 25 x 50.
            fitW = FitTruncate(static_cast<double>(height) * ratio);
            fitH = height;
        }
    } else if (w > width) {
        fitW = width;
        // The height already fits and can only shrink further: 200 x 40 in 100 x 50 gives 100 x
        // 20. Multiplying as double keeps the product from overflowing an int.
        fitH = FitTruncate(static_cast<double>(h) * width / w);
    } else if (h > height) {
        // The same for the height alone: 40 x 200 in 50 x 100 gives 20 x 100.
        fitW = FitTruncate(static_cast<double>(w) * height / h);
        fitH = height;
    }
    // The HUD picture is resized only when it was the source, and the item then takes the same
    // size.
    if (hudSource)
        item->SetHudImageSize(fitW, fitH);
    item->SetSize(fitW, fitH);
    // x and y name the centre of the box, not its corner. The half is a whole number: x 300 with
    // width 25 puts the left edge at 300 - 12 = 288.
    item->SetPosition(x - fitW / 2, y - fitH / 2);
}

void RowSetItemHudFactor(TGame& game, TString path, float factor)
{
    TGameItem* item = game.FindItemAs<TGameItem>(path);
    // The factor applies to the HUD picture, so an item without one is left unchanged.
    if (item != nullptr && item->GetHudTexture() != nullptr)
        item->SetHudImageFactor(factor);
}
