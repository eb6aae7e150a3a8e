// The game window's rows of the 3D items.
#include "game/rows/item3drows.h"

#include "core/script/luautils.h"
#include "core/script/tluatable.h"
#include "game/core/tgame.h"
#include "game/ui/tgameitem3d.h"

using namespace LF50;

namespace {

// Single-precision pi, as every angle of the game's functions converts.
float Item3DRadians(float degrees)
{
    // For example, 90 degrees become about 1.5708.
    return degrees * 3.1415927f / 180.0f;
}

} // namespace

TVec3 RowItem3DGetModelPosition(TGame& game, TString path)
{
    TGameItem3D* item = game.FindItemAs<TGameItem3D>(path);
    return item != nullptr ? item->ModelPosition() : TVec3(0.0f, 0.0f, 0.0f);
}

void RowItem3DSetModelPosition(TGame& game, TString path, TLuaTable* table)
{
    TGameItem3D* item = game.FindItemAs<TGameItem3D>(path);
    // The item's own position is handed over and changed in place: a table {x = 5} turns (1, 2, 3)
    // into (5, 2, 3). A null table leaves it alone.
    if (item != nullptr && table != nullptr)
        ReadVec3Fields(item->ModelPosition(), *table);
}

TVec3 RowItem3DGetScale(TGame& game, TString path)
{
    TGameItem3D* item = game.FindItemAs<TGameItem3D>(path);
    return item != nullptr ? item->ModelScale() : TVec3(0.0f, 0.0f, 0.0f);
}

void RowItem3DSetScale(TGame& game, TString path, float scale)
{
    // Replaces the scale instead of multiplying it: 2 followed by 3 leaves 3 on each axis.
    if (TGameItem3D* item = game.FindItemAs<TGameItem3D>(path))
        item->ModelScale() = TVec3(scale, scale, scale);
}

void RowItem3DSetScaleVector(TGame& game, TString path, TVec3 scale)
{
    if (TGameItem3D* item = game.FindItemAs<TGameItem3D>(path))
        item->ModelScale() = scale;
}

void RowItem3DRotateAxis(TGame& game, TString path, TVec3 axis, float degrees)
{
    // The conversion to radians happens here, once, for the X, Y and Z variants too; they must
    // pass their degrees on unconverted.
    if (TGameItem3D* item = game.FindItemAs<TGameItem3D>(path))
        item->RotateAxis(axis, Item3DRadians(degrees));
}

void RowItem3DRotateX(TGame& game, TString path, float degrees)
{
    // Turns accumulate: two calls with 90 add up to 180 degrees about x.
    RowItem3DRotateAxis(game, path, TVec3(1.0f, 0.0f, 0.0f), degrees);
}

void RowItem3DRotateY(TGame& game, TString path, float degrees)
{
    RowItem3DRotateAxis(game, path, TVec3(0.0f, 1.0f, 0.0f), degrees);
}

void RowItem3DRotateZ(TGame& game, TString path, float degrees)
{
    RowItem3DRotateAxis(game, path, TVec3(0.0f, 0.0f, 1.0f), degrees);
}

void RowItem3DSetRotationAxis(TGame& game, TString path, TVec3 axis, float degrees)
{
    // The earlier rotation is discarded, so two calls with 90 still leave 90 degrees.
    if (TGameItem3D* item = game.FindItemAs<TGameItem3D>(path))
        item->SetRotationAxis(axis, Item3DRadians(degrees));
}

void RowItem3DSetRotationX(TGame& game, TString path, float degrees)
{
    // The X, Y and Z setters do not combine: setting Y after X leaves only the turn about y. To
    // compose turns, set the first and apply the others with the RowItem3DRotate functions.
    RowItem3DSetRotationAxis(game, path, TVec3(1.0f, 0.0f, 0.0f), degrees);
}

void RowItem3DSetRotationY(TGame& game, TString path, float degrees)
{
    RowItem3DSetRotationAxis(game, path, TVec3(0.0f, 1.0f, 0.0f), degrees);
}

void RowItem3DSetRotationZ(TGame& game, TString path, float degrees)
{
    RowItem3DSetRotationAxis(game, path, TVec3(0.0f, 0.0f, 1.0f), degrees);
}
